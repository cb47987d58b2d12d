/*
 * Implements the derive command. It reads a scenario's water users from an exchange file, applies
 * the factors given as options, writes the result to the --export file and prints the needs table
 * of the changed users. Every option is parsed and checked before the input file is opened, so a
 * bad factor or category fails without reading or writing any file. The table is built as one text
 * after the export is written, so nothing is printed when the export fails.
 */
#include "cli/Commands.h"
#include "cli/ExchangeRead.h"
#include "cli/NeedsTable.h"
#include "cli/Options.h"

#include "core/DataTables.h"
#include "core/Derive.h"
#include "core/Errors.h"
#include "core/ExchangeFile.h"

#include <charconv>
#include <utility>

namespace velnor::cli {
namespace {

const char* const DeriveUsage =
    "Usage: velnor-cli derive IN.bin [--population F] [--consumption F] [--animals F] [--units F] [--area F] "
    "[--temperature +-D] [--humidity F] [--sunshine F] [--wind F] [--category C] [--unit hm3|m3] "
    "[--code-page NAME] --export OUT.bin";

// The value of option `name` as a number, or `fallback` when it is not given.
double NumberOption(const Options& options, const std::string& name, double fallback)
{
    const auto text = options.value(name);
    if (!text)
        return fallback;
    // from_chars accepts a leading '-' but not a '+', so "+2" is read as 2. A lone "+" keeps its
    // sign and is refused below.
    std::string_view digits = *text;
    if (digits.size() > 1 && digits[0] == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Empty text, text that is not a number, a value out of range and trailing characters are all
    // refused. For example, "1.5x" parses 1.5, but `end` stops before the 'x'.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw InputError("--" + name + ": a number is expected, not \"" + *text + "\"");
    return value;
}

// --category by name (as the needs table writes it) or number (1 to 4).
DeriveScope ScopeOf(const Options& options)
{
    const auto text = options.value("category");
    // Without --category the scope is value-initialised.
    if (!text)
        return {};
    // The group entry is skipped, so only the other entries of WatUsTypRec match. The id is
    // compared as text, so "3" selects the entry whose id is 3.
    for (const TStrInt& t : WatUsTypRec)
        if (t.id != CatGroup && (*text == t.Name || *text == std::to_string(t.id)))
            return {DeriveScope::Category, {}, t.id};
    throw InputError("--category: Water Supply, Farming, Industry or Irrigation (or 1 to 4) is expected, not \"" +
                     *text + "\"");
}

} // namespace

void DeriveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const Options options(args,
                          {"population", "consumption", "animals", "units", "area", "temperature", "humidity",
                           "sunshine", "wind", "category", "unit", "code-page", "export"},
                          {});
    const auto exportPath = options.value("export");
    // Exactly one input file and an --export path are required; otherwise the usage itself is the
    // error message.
    if (options.positional().size() != 1 || !exportPath)
        throw InputError(DeriveUsage);
    const VolumeUnit unit = ParseUnit(options);
    ApplyCodePage(options);
    TScenarioChanges changes;
    // Every factor defaults to 1; only --temperature, a signed offset in the usage, defaults to 0.
    changes.Population = NumberOption(options, "population", 1);
    changes.Consumption = NumberOption(options, "consumption", 1);
    changes.Animals = NumberOption(options, "animals", 1);
    changes.Units = NumberOption(options, "units", 1);
    changes.Area = NumberOption(options, "area", 1);
    changes.Temperature = NumberOption(options, "temperature", 0);
    changes.Humidity = NumberOption(options, "humidity", 1);
    changes.Sunshine = NumberOption(options, "sunshine", 1);
    changes.Wind = NumberOption(options, "wind", 1);
    const DeriveScope scope = ScopeOf(options);
    // CheckChanges returns a message for the first refused value, and it runs before the input
    // file is read.
    if (auto bad = CheckChanges(changes))
        throw InputError(*bad);

    WaterUserList users = ReadExchangeFileReporting(options.positional()[0], err);
    ApplyChanges(users, changes, scope);
    WriteExchangeFile(*exportPath, users);
    out << NeedsTableText(users, unit);
}

int RunDerive(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Guarded turns any exception thrown by the command into a message on `err` and an exit
    // status.
    return Guarded(err, [&] {
        DeriveCommand(args, out, err);
        return static_cast<int>(ExitOk);
    });
}

} // namespace velnor::cli

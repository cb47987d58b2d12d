/*
 * Implements the compare command. Each of the two names is read either as an exchange file or,
 * with the prefix db:, as a stored scenario; CompareScenarios and ViewTable then build the table
 * that CompareTableCsv prints. The view, unit and code page are parsed and checked before either
 * scenario is read, and A is read before B. ScenarioSource opens the database connection on the
 * first stored name and reuses it for the second. Without VELNOR_WITH_DB a db: name is refused.
 */
#include "cli/Commands.h"
#include "cli/ExchangeRead.h"
#include "cli/NeedsTable.h"
#include "cli/Options.h"
#include "core/Compare.h"
#include "core/Errors.h"
#include "core/Text.h"

#ifdef VELNOR_WITH_DB
#include "db/Connection.h"
#include "db/WnScenario.h"
#endif

#include <cstddef>
#include <memory>

namespace velnor::cli {

namespace {

constexpr const char* CompareUsage =
    "Usage: velnor-cli compare A B [--by total|category|user] [--unit hm3|m3] [--code-page NAME]\n"
    "  A, B: exchange files (FILE.bin) or stored scenarios (db:ID; connection options\n"
    "  --host H --port P --dbname D --user U --client-encoding E, default the PG* variables)";

// Names starting with this are stored scenarios, and the rest of the name is the id.
constexpr std::string_view StoredPrefix = "db:";

CompareView ParseView(const Options& options)
{
    // Without --by the totals view is shown; any word other than the three below is refused.
    const std::string by = options.value("by").value_or("total");
    if (by == "total")
        return CompareView::Totals;
    if (by == "category")
        return CompareView::Categories;
    if (by == "user")
        return CompareView::Users;
    throw InputError("--by must be total, category or user");
}

#ifdef VELNOR_WITH_DB
// std::stoi must succeed and consume the whole text: "12" gives 12, "12x" stops at 2 of 3
// characters, and "" or "abc" throw. All but the first are refused. An id beyond int throws
// out_of_range, which is caught here too.
int StoredId(const std::string& text)
{
    std::size_t pos = 0;
    int id = 0;
    try {
        id = std::stoi(text, &pos);
    } catch (const std::exception&) {
        pos = 0;
    }
    if (pos == 0 || pos != text.size())
        throw InputError("a stored scenario is db:ID, with an integer ID: 'db:" + text + "'");
    return id;
}

db::ConnectParams ConnectParamsOf(const Options& options)
{
    db::ConnectParams c;
    // Options that are not given stay empty strings.
    c.host = options.value("host").value_or("");
    c.port = options.value("port").value_or("");
    c.dbname = options.value("dbname").value_or("");
    c.user = options.value("user").value_or("");
    c.clientEncoding = options.value("client-encoding").value_or("UTF8");
    db::CodePageOfEncoding(c.clientEncoding); // refuse an unknown one before connecting
    return c;
}
#endif

// The water users of an exchange file or of a stored scenario; one connection
// serves both sides.
class ScenarioSource {
public:
    // Holds the options by reference, so it must not outlive them.
    explicit ScenarioSource(const Options& options) : options_(options) {}

    WaterUserList read(const std::string& name, std::ostream& err)
    {
        // Any name not starting with db: is taken as a file path, including names shorter than the
        // prefix.
        if (name.compare(0, StoredPrefix.size(), StoredPrefix) != 0)
            return ReadExchangeFileReporting(name, err);
#ifdef VELNOR_WITH_DB
        const int id = StoredId(name.substr(StoredPrefix.size()));
        // The connection opens lazily on the first stored name; a second stored name reuses it.
        if (!conn_)
            conn_ = std::make_unique<db::Connection>(ConnectParamsOf(options_));
        return db::ReadScenario(*conn_, id).users;
#else
        throw InputError("this velnor-cli was built without the database: " + name);
#endif
    }

private:
    const Options& options_;
#ifdef VELNOR_WITH_DB
    std::unique_ptr<db::Connection> conn_;
#endif
};

void AppendCell(std::string& text, const CompareCell& cell)
{
    // A cell holds a label, a volume or a percent change. Labels are CSV-quoted, and volumes and
    // percents are written in general format.
    if (const auto* label = std::get_if<std::string>(&cell))
        text += CsvField(*label);
    else if (const auto* volume = std::get_if<double>(&cell))
        AppendGeneral(text, *volume);
    else
        text += PercentChangeText(std::get<PercentChange>(cell), [](double p) { return FormatGeneral(p); });
}

} // namespace

std::string CompareTableCsv(const CompareTable& table)
{
    std::string text;
    // Reserves about 12 bytes per cell: 100 rows of 5 columns reserve 101 × 5 × 12 = 6060 bytes.
    text.reserve((table.rows.size() + 1) * table.columns.size() * 12);
    for (std::size_t k = 0; k < table.columns.size(); ++k) {
        if (k)
            text += ',';
        text += CsvField(table.columns[k].title);
    }
    text += '\n';
    for (const auto& row : table.rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k)
                text += ',';
            AppendCell(text, row[k]);
        }
        text += '\n';
    }
    return text;
}

int RunCompare(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return Guarded(err, [&] {
        const Options options(args,
                              {"by", "unit", "code-page", "host", "port", "dbname", "user", "client-encoding"}, {});
        // Exactly two positional names are needed; otherwise the usage text is the error.
        if (options.positional().size() != 2)
            throw InputError(CompareUsage);
        const CompareView view = ParseView(options);
        const VolumeUnit unit = ParseUnit(options);
        // The code page is applied before either side is read.
        ApplyCodePage(options);
        ScenarioSource source(options);
        const WaterUserList a = source.read(options.positional()[0], err);
        const WaterUserList b = source.read(options.positional()[1], err);
        // Both scenarios are held whole in memory while they are compared.
        out << CompareTableCsv(ViewTable(CompareScenarios(a, b), view, unit));
        return static_cast<int>(ExitOk);
    });
}

} // namespace velnor::cli

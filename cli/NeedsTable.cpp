/*
 * Formats each water user's monthly and yearly needs as CSV. The table is either streamed to an
 * output in blocks or returned as one string. Both ways share AppendNeedsTable and differ only in
 * the flush callback it calls after each row.
 */
#include "cli/NeedsTable.h"

#include "core/DataTables.h"
#include "core/Text.h"

#include <string>

namespace velnor::cli {

std::string CsvField(std::string_view text)
{
    // Only text holding a comma, a quote or a line break is quoted, and inner quotes are doubled:
    // a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace {

// Appends the table to `text`, handing it to `flush` whenever a block is full.
template <typename Flush>
void AppendNeedsTable(std::string& text, const WaterUserList& users, VolumeUnit unit, Flush&& flush)
{
    text += "id,category,toponym,units";
    for (const std::string& month : TblDataMonths)
        text += "," + month;
    text += ",year\n";
    for (const TWaterUser& user : users) {
        const int type = FindWatUsTypeIndxId(user.Category);
        text += std::to_string(user.Geo_id);
        text += ',';
        // A category missing from WatUsTypRec is written as its number instead of a name.
        text += type == NotFound ? std::to_string(user.Category)
                                 : CsvField(WatUsTypRec[static_cast<std::size_t>(type)].Name);
        text += ',';
        text += CsvField(user.Toponym.str());
        text += ',';
        text += std::to_string(user.UnitsNum);
        for (const double v : user.TblMonthNeeds) {
            text += ',';
            AppendGeneral(text, InVolumeUnit(v, unit));
        }
        text += ',';
        AppendGeneral(text, InVolumeUnit(user.YearNeeds, unit));
        text += '\n';
        flush(text);
    }
}

} // namespace

void WriteNeedsTable(std::ostream& out, const WaterUserList& users, VolumeUnit unit)
{
    constexpr std::size_t Block = 1 << 20;
    std::string text;
    text.reserve(Block);
    AppendNeedsTable(text, users, unit, [&out](std::string& t) {
        // The buffer is written out once it comes within 4096 bytes of the reserved 1 MiB, which
        // leaves room for the next row before the string would regrow.
        if (t.size() > Block - 4096) {
            out << t;
            t.clear();
        }
    });
    out << text;
}

std::string NeedsTableText(const WaterUserList& users, VolumeUnit unit)
{
    std::string text;
    // About 160 bytes per row plus the header is an estimate only; longer rows just let the string
    // grow.
    text.reserve(users.size() * 160 + 200);
    AppendNeedsTable(text, users, unit, [](std::string&) {});
    return text;
}

} // namespace velnor::cli

/*
 * Turns pasted meteorological text into cells and checks them. ReadMeteoRows splits each line
 * holding data with SplitMeteoLine, which parses each cell with ParseMeteoCell. CheckMeteoData
 * then runs the core checks before building the method's input. Besides its value, a cell records
 * whether it was empty, out of range or written as a whole number, so a refusal can say why.
 */
#include "cli/Meteo.h"

#include "core/Errors.h"
#include "core/RcrdFuncs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velnor::cli {
namespace {

std::string Trimmed(const std::string& text)
{
    // Spaces, tabs, CR and LF count as blanks, and an all-blank text trims to empty.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

int ParseMethod(const std::string& name)
{
    if (name == "penman-monteith")
        return MethPenmanMonteith;
    if (name == "mod-blaney-criddle")
        return MethModBlaneyCriddle;
    if (name == "blaney-criddle")
        return MethBlaneyCriddle;
    if (name == "empirical")
        return MethEmpirical;
    throw InputError("Unknown method \"" + name +
                     "\": penman-monteith, mod-blaney-criddle, blaney-criddle or empirical expected");
}

MeteoCell ParseMeteoCell(const std::string& text)
{
    const std::string t = Trimmed(text);
    MeteoCell cell;
    if (t.empty()) {
        cell.empty = true;
        return cell;
    }
    double v = 0;
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, v);
    // A well-formed number too large for a double, such as "1e400", is marked out of range rather
    // than not a number.
    if (r.ec == std::errc::result_out_of_range && r.ptr == end) {
        cell.outOfRange = true;
        return cell;
    }
    // Trailing text, text that is no number at all, and "inf" or "nan" keep no value, so the
    // checks refuse the cell.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return cell;
    cell.value = v;
    // Only a number written without a point or exponent is integral: "2" is, "2.0" is not.
    cell.integral = t.find_first_of(".eE") == std::string::npos;
    return cell;
}

std::vector<MeteoCell> SplitMeteoLine(const std::string& line)
{
    std::vector<MeteoCell> cells;
    const auto splitBlanks = [&cells](const std::string& text) {
        std::size_t at = 0;
        // Runs of spaces, CR and LF separate cells here; tabs and commas never reach this split.
        while ((at = text.find_first_not_of(" \r\n", at)) != std::string::npos) {
            const std::size_t end = std::min(text.find_first_of(" \r\n", at), text.size());
            cells.push_back(ParseMeteoCell(text.substr(at, end - at)));
            at = end;
        }
    };
    if (line.find_first_of("\t,") == std::string::npos) {
        splitBlanks(line);
        return cells;
    }
    // Each tab or comma ends a field, and a field holding blanks is split further. "1 2\t3" gives
    // the cells 1, 2 and 3, and "1,,2" gives 1, an empty cell and 2.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(line.find_first_of("\t,", start), line.size());
        const std::string field = line.substr(start, end - start);
        // A blank field still yields one empty cell, which keeps the column positions.
        if (Trimmed(field).empty())
            cells.push_back(ParseMeteoCell(field));
        else
            splitBlanks(field);
        // The loop ends only after the field that reaches the line end, so a trailing separator,
        // as in "1,2,", adds a final empty cell.
        if (end == line.size())
            return cells;
        start = end + 1;
    }
}

std::vector<std::vector<MeteoCell>> ReadMeteoRows(std::istream& in)
{
    std::vector<std::vector<MeteoCell>> rows;
    std::string line;
    for (bool first = true; std::getline(in, line); first = false) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3); // spreadsheets start their UTF-8 text with a byte-order mark
        if (line.find_first_not_of(" \t\r,") == std::string::npos)
            continue; // blank lines carry no month
        rows.push_back(SplitMeteoLine(line));
    }
    // Only bad() counts as a failure; end of file ends the loop normally.
    if (in.bad())
        throw IoError("Unable to read the meteorological data");
    return rows;
}

MeteoInput CheckMeteoData(int method, const std::vector<std::vector<MeteoCell>>& rows,
                          std::optional<double> latitude, std::optional<int> zone)
{
    // A failure's detail, when present, goes on a second line of the message.
    if (const auto failure = CheckMeteoEntry(method, rows, latitude, zone))
        throw InputError(MessageText(*failure) + (failure->detail.empty() ? "" : "\n" + failure->detail));
    // A missing latitude or zone becomes 0 here. The checks refuse a missing latitude for every
    // method except the empirical one and a missing zone for the empirical one, so the 0 only
    // fills the value the method does not use.
    return MeteoInputOf(method, rows, latitude.value_or(0), zone.value_or(0));
}

} // namespace velnor::cli

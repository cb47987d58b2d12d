/*
 * Turns a JSON scenario description into a list of water users through the editors' checks and add
 * operations, and serves the compute and report commands. A file is read whole and refused if it
 * nests beyond MaxNesting. ScenarioSax then parses it, handing each entry of "water_users" to
 * ScenarioBuilder as the entry closes; BuildScenario feeds an already parsed tree to the same
 * builder. AddEntry checks an entry's category, name and id and dispatches to one Add function per
 * category, each reserving its record with AppendRecord. Built tracks ids so that later groups can
 * refer to earlier users, and finish ends the group batch and refuses any need that is not finite.
 */
#include "cli/Commands.h"
#include "cli/ExchangeRead.h"
#include "cli/Meteo.h"
#include "cli/NeedsTable.h"
#include "cli/Options.h"

#include "core/DataTables.h"
#include "core/Checks.h"
#include "core/Errors.h"
#include "core/ExchangeFile.h"
#include "core/RcrdFuncs.h"
#include "core/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <string_view>

namespace velnor::cli {
namespace {

using nlohmann::json;

// Descriptions nest a few levels; far deeper ones are refused before anything
// walks them.
constexpr int MaxNesting = 64;

// What a JSON value is, in the words of the messages.
std::string KindOf(const json& value)
{
    // Every number kind falls to the default and reads "a number".
    switch (value.type()) {
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "a list";
    case json::value_t::string:
        return "a text";
    case json::value_t::boolean:
        return "true or false";
    case json::value_t::null:
        return "null";
    default:
        return "a number";
    }
}

// The text under `key`, `fallback` when there is none; any other value is refused.
std::string TextField(const json& entry, const char* key, const std::string& fallback, const std::string& expected)
{
    // A present key with a non-text value is an error, never the fallback: {"category": 3} gives
    // "\"category\" must be a text (...), not a number".
    if (!entry.contains(key))
        return fallback;
    const json& value = entry[key];
    if (!value.is_string())
        throw InputError(std::string("\"") + key + "\" must be a text (" + expected + "), not " + KindOf(value));
    return value.get<std::string>();
}

// Item n of a list of consumptors, which must be an object.
const json& ItemOf(const json& list, std::size_t n, const char* what, const char* example)
{
    // Items are numbered from 1 in the message, so a bad item at n = 0 is reported as, e.g.,
    // "Animal 1".
    const json& item = list[n];
    if (!item.is_object())
        throw InputError(std::string(what) + " " + std::to_string(n + 1) + " must be an object such as " + example +
                         ", not " + KindOf(item));
    return item;
}

// The identifiers and positions of the water users built so far.
struct Built {
    // Maps each built id to its index in the list. Groups look their members up here, so only
    // users added earlier can be members.
    std::unordered_map<int, int> position;
    // Largest id seen so far; an entry without "id" gets NewWUIdAfter(largest).
    int largest = 0;
};

// The messages of one consumptor data dialog, reported together.
void ThrowIfAny(const std::vector<CheckMessage>& messages)
{
    if (messages.empty())
        return;
    // All the messages go out as one error, one per line after ErrorReportTitle, so every problem
    // of the dialog is reported at once.
    std::string text = ErrorReportTitle;
    for (const CheckMessage& message : messages)
        text += "\n" + MessageText(message);
    throw InputError(text);
}

// Only JSON integers qualify: 2.0 or "2" give nothing, as do values outside int.
std::optional<int> WholeNumber(const json& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    // Beyond 2^63 an unsigned number would turn negative as a signed one.
    if (value.is_number_unsigned() && value.get<unsigned long long>() > std::numeric_limits<int>::max())
        return std::nullopt;
    // Now within long long; the range check keeps out values such as 3000000000, which exceeds the
    // int maximum of 2147483647.
    const auto v = value.get<long long>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

// A whole number of 0 or more under `key`, or nothing.
std::optional<int> Count(const json& entry, const char* key)
{
    // Missing, non-integer (2.5), out of int or negative all give nothing, and that nothing is
    // passed on to the entry's check.
    if (!entry.contains(key))
        return std::nullopt;
    const auto v = WholeNumber(entry[key]);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

// Twelve reals under `key`; a value that is missing, not a number or negative is empty.
std::vector<std::optional<double>> MonthValues(const json& entry, const char* key)
{
    // Callers read this only where the key is present. Each month is kept only if it is a
    // non-negative number: [5, -1, "x"] gives 5 for January and leaves the other eleven months
    // empty. A list longer than twelve is read for its first twelve values.
    std::vector<std::optional<double>> values(12);
    const json& list = entry[key];
    for (std::size_t m = 0; m < 12; ++m) {
        if (list.is_array() && m < list.size() && list[m].is_number() && list[m].get<double>() >= 0)
            values[m] = list[m].get<double>();
    }
    return values;
}

bool IsMonthList(const json& entry, const char* key)
{
    // Any length other than exactly twelve fails here, even though MonthValues pads a short list
    // or ignores the extra values.
    return entry[key].is_array() && entry[key].size() == 12;
}

Months AsMonths(const std::vector<std::optional<double>>& values)
{
    // Empty months become 0.
    Months months{};
    for (std::size_t m = 0; m < 12; ++m)
        months[m] = values[m].value_or(0);
    return months;
}

// Position of a reference row named or numbered by `value`, NotFound if none.
template <typename Table>
int ReferenceIndex(const json& value, const Table& table, int (*byName)(std::string_view))
{
    // A text is looked up by name, and a whole number is a 1-based row. With a table of 10 rows, 3
    // gives index 2, while 0 or 11 give NotFound, as does any other kind of value.
    if (value.is_string())
        return byName(value.get<std::string>());
    const auto id = WholeNumber(value);
    if (id && *id >= 1 && static_cast<std::size_t>(*id) <= table.size())
        return *id - 1;
    return NotFound;
}

const json& ListOf(const json& entry, const char* key)
{
    // A missing list reads as this shared empty array, so callers can iterate without a check;
    // RequireSomething then refuses it where a list is needed.
    static const json empty = json::array();
    if (!entry.contains(key))
        return empty;
    if (!entry[key].is_array())
        throw InputError(std::string("\"") + key + "\" must be a list");
    return entry[key];
}

int AppendRecord(WaterUserList& users)
{
    // The new record is the last one, so its index is size - 1; the Add functions pass that index
    // to the operation that fills the record.
    users.append();
    return static_cast<int>(users.size()) - 1;
}

void RequireSomething(const json& list)
{
    if (list.empty())
        throw InputError(NothingToAddMessage);
}

void AddWaterSupply(WaterUserList& users, const json& entry, int id, const std::string& toponym)
{
    const auto population = Count(entry, "population");
    // Consumption starts as the default table TblWatSupCons, which is used when the entry gives
    // none.
    Months consumption = TblWatSupCons;
    std::vector<std::optional<double>> values(consumption.begin(), consumption.end());
    if (entry.contains("consumption")) {
        values = MonthValues(entry, "consumption");
        // A consumption that is not a list of exactly twelve is cleared, so the check sees no
        // months at all rather than a padded list.
        if (!IsMonthList(entry, "consumption"))
            values.clear();
    }
    // The population is dereferenced only after this check has passed.
    if (const auto failure = CheckWaterSupply(population, values))
        throw InputError(MessageText(*failure));
    consumption = AsMonths(values);
    AddRecordSup(users, id, toponym, *population, consumption, AppendRecord(users));
}

void AddFarming(WaterUserList& users, const json& entry, int id, const std::string& toponym)
{
    // Animals are checked one at a time in list order, and the first animal with messages stops
    // the whole user.
    const json& animals = ListOf(entry, "animals");
    RequireSomething(animals);
    ConsumptorList cons;
    for (std::size_t n = 0; n < animals.size(); ++n) {
        const json& animal = ItemOf(animals, n, "Animal", R"({"animal": "Cattles", "count": 100})");
        // A missing "animal" key becomes null, which ReferenceIndex maps to NotFound.
        const int row = ReferenceIndex(animal.value("animal", json()), AnimalsRec, FindAnimIndxName);
        const auto count = Count(animal, "count");
        std::optional<Months> consumption;
        std::vector<std::optional<double>> values;
        if (animal.contains("consumption")) {
            values = MonthValues(animal, "consumption");
            // The months are kept to override the record after it is added, while values, with its
            // empty months, goes to the check.
            consumption = AsMonths(values);
        }
        ThrowIfAny(CheckFarmEntry(row != NotFound, count, values));

        // irec is the position the new consumptor takes, which is the current size of cons.
        const int irec = static_cast<int>(cons.size());
        AddExRecFarm(cons, AnimalsRec[static_cast<std::size_t>(row)].Id, *count, irec);
        // A given consumption replaces whatever AddExRecFarm put in TblConsp.
        if (consumption)
            cons[static_cast<std::size_t>(irec)].TblConsp = *consumption;
    }
    // Consumptor totals are recomputed once all the consumptors are in, before they move into the
    // new water user record.
    RecomputeConsumptors(CatFarming, cons);
    ExToIntRec(users, std::move(cons), CatFarming, toponym, id, AppendRecord(users));
}

void AddIndustry(WaterUserList& users, const json& entry, int id, const std::string& toponym)
{
    const json& branches = ListOf(entry, "branches");
    RequireSomething(branches);
    ConsumptorList cons;
    for (std::size_t n = 0; n < branches.size(); ++n) {
        const json& branch = ItemOf(branches, n, "Branch", R"({"branch": "Food", "units": 2})");
        const int row = ReferenceIndex(branch.value("branch", json()), IndustRec, FindIndIndxName);
        const auto units = Count(branch, "units");
        // Left out, intake and discharge are the branch's ("Default").
        std::vector<std::optional<double>> intake(12), discharge(12);
        // Defaults are copied from the branch row only when the row is found. For an unknown
        // branch they stay empty, and the check is told the branch was not found.
        if (row != NotFound) {
            const TStr12R12R12R& reference = IndustRec[static_cast<std::size_t>(row)];
            for (std::size_t m = 0; m < 12; ++m) {
                intake[m] = reference.Intake[m];
                discharge[m] = reference.Disch[m];
            }
        }
        // A given intake or discharge replaces the defaults month by month, and a month stays
        // empty where its value is invalid.
        if (branch.contains("intake"))
            intake = MonthValues(branch, "intake");
        if (branch.contains("discharge"))
            discharge = MonthValues(branch, "discharge");
        ThrowIfAny(CheckIndustryEntry(row != NotFound, units, intake, discharge));

        const int irec = static_cast<int>(cons.size());
        AddExRecInd(cons, IndustRec[static_cast<std::size_t>(row)].Id, *units, irec);
        // Flows are set from the checked months, with any empty month as 0.
        SetBranchFlows(cons[static_cast<std::size_t>(irec)], AsMonths(intake), AsMonths(discharge));
    }
    RecomputeConsumptors(CatIndustry, cons);
    ExToIntRec(users, std::move(cons), CatIndustry, toponym, id, AppendRecord(users));
}

MeteoInput IrrigationMeteo(const json& entry)
{
    // An irrigation user needs its weather before anything else is read.
    if (!entry.contains("meteo"))
        throw InputError(MeteoFirstMessage);
    // The method is a text; a missing one reaches ParseMethod as an empty name.
    const int method = ParseMethod(
        TextField(entry, "method", "", "penman-monteith, mod-blaney-criddle, blaney-criddle or empirical"));
    // A non-number leaves the cell default-constructed; integral records whether the number was
    // written as an integer.
    const auto cellOf = [](const json& value) {
        MeteoCell cell;
        if (value.is_number()) {
            cell.value = value.get<double>();
            cell.integral = value.is_number_integer();
        }
        return cell;
    };
    std::vector<std::vector<MeteoCell>> rows;
    const json& meteo = ListOf(entry, "meteo");
    rows.reserve(meteo.size());
    for (const json& row : meteo) {
        // A month of one value may be given without its brackets.
        std::vector<MeteoCell>& cells = rows.emplace_back();
        // A scalar row, such as 12.5, becomes a one-cell row.
        if (!row.is_array()) {
            cells.push_back(cellOf(row));
            continue;
        }
        cells.reserve(row.size());
        for (const json& value : row)
            cells.push_back(cellOf(value));
    }
    std::optional<double> latitude;
    // A latitude that is not a number is treated as absent, and a zone that is not a whole number
    // within int becomes absent too.
    if (entry.contains("latitude") && entry["latitude"].is_number())
        latitude = entry["latitude"].get<double>();
    std::optional<int> zone;
    if (entry.contains("zone"))
        zone = WholeNumber(entry["zone"]);
    // CheckMeteoData validates the rows and options and produces the MeteoInput that is returned.
    return CheckMeteoData(method, rows, latitude, zone);
}

void AddIrrigation(WaterUserList& users, const json& entry, int id, const std::string& toponym)
{
    const MeteoInput meteo = IrrigationMeteo(entry);
    const json& crops = ListOf(entry, "crops");
    RequireSomething(crops);
    // One evapotranspiration for all the crops, each crop's needs worked out once.
    Months eto{};
    WrapPotEvap(meteo, eto, true);
    ConsumptorList cons;
    cons.reserve(crops.size());
    for (std::size_t n = 0; n < crops.size(); ++n) {
        const json& crop = ItemOf(crops, n, "Crop", R"({"crop": "Cereals: Wheat", "area": 10, "sowing_day": 300})");
        const int row = ReferenceIndex(crop.value("crop", json()), CropsRec, FindCropIndxName);
        const auto area = Count(crop, "area");
        // A sowing_day that is missing or not a whole number becomes 0, and CheckCropEntry sees
        // that 0.
        const int sowing = crop.contains("sowing_day") ? WholeNumber(crop["sowing_day"]).value_or(0) : 0;
        std::optional<std::array<double, 7>> kc;
        std::vector<std::optional<double>> kcValues;
        // Up to seven kc values are read. An invalid one stays 0 in values and empty in kcValues,
        // so the check sees the gap while the stored curve would hold 0.
        if (crop.contains("kc")) {
            const json& list = crop["kc"];
            std::array<double, 7> values{};
            kcValues.resize(values.size());
            for (std::size_t k = 0; k < values.size(); ++k)
                if (list.is_array() && k < list.size() && list[k].is_number() && list[k].get<double>() >= 0)
                    kcValues[k] = values[k] = list[k].get<double>();
            kc = values;
        }
        ThrowIfAny(CheckCropEntry(row != NotFound, area, sowing, kcValues));

        const int irec = static_cast<int>(cons.size());
        // A crop that is already there keeps its curve; a new one takes the crop's default.
        if (kc)
            std::copy(kc->begin(), kc->end(), cons.emplace_back().TblKc.begin());
        // The crop's needs come from the single eto worked out above and from its sowing day.
        AddExRecIrigEto(cons, eto, sowing, CropsRec[static_cast<std::size_t>(row)].Id, *area, irec);
    }
    // The record is reserved first, so the weather can be stored on it before ExToIntRec fills it
    // with the crops.
    const int irec = AppendRecord(users);
    AddMeteoData(users, meteo, irec);
    ExToIntRec(users, std::move(cons), CatIrrigation, toponym, id, irec);
}

// A member as the description gives it, shortened for a message.
std::string Shown(const json& member)
{
    // Containers are abbreviated. Scalars are dumped with invalid UTF-8 replaced, so the message
    // stays valid text.
    if (member.is_structured())
        return member.is_object() ? "{...}" : "[...]";
    std::string text = member.dump(-1, ' ', false, json::error_handler_t::replace);
    // A text longer than 40 characters, such as a 60-character name, shows its first 40 followed
    // by "...".
    if (CharCount(text) > 40)
        text = CutToChars(text, 40) + "...";
    return text;
}

void AddGroup(WaterUserList& users, const json& entry, int id, const std::string& toponym, const Built& built)
{
    const json& members = ListOf(entry, "members");
    // Unlike the other lists, an empty member list has its own message.
    if (members.empty())
        throw InputError("A group needs at least one member");
    ConsumptorList cons;
    std::unordered_set<int> listed;
    listed.reserve(members.size());
    for (const json& member : members) {
        // A member that is not a whole number and an id not yet built both fail this lookup and
        // get the same message.
        const auto memberId = WholeNumber(member);
        const auto found = memberId ? built.position.find(*memberId) : built.position.end();
        if (found == built.position.end())
            throw InputError("Group member " + Shown(member) + " is not a water user defined before the group");
        const int index = found->second;
        // The member's stored record must pass the group rule, and the rule's text completes the
        // message.
        if (const char* rule = CheckGroupMember(users[static_cast<std::size_t>(index)]))
            throw InputError("Group member " + Shown(member) + " " + rule);
        // This is checked after the rule, so a member listed twice that also breaks the rule
        // reports the rule.
        if (!listed.insert(*memberId).second)
            throw InputError("Group member " + Shown(member) + " is listed twice");
        // Each member goes into the group at the next consumptor position.
        AddExRecGrpAt(cons, users, *memberId, index, static_cast<int>(cons.size()));
    }
    ExToIntRec(users, std::move(cons), CatGroup, toponym, id, AppendRecord(users));
}

void AddEntry(WaterUserList& users, const json& entry, Built& built)
{
    // Entries that are not objects, such as a bare number in the list, are refused here.
    if (!entry.is_object())
        throw InputError("A water user must be an object, not " + KindOf(entry));
    const std::string category =
        TextField(entry, "category", "", "Water Supply, Farming, Industry, Irrigation or Group");
    const int type = FindWatUsTypeIndxName(category);
    if (type == NotFound)
        throw InputError("Unknown category \"" + category +
                         "\": Water Supply, Farming, Industry, Irrigation or Group expected");
    // The category's id, not its table position, decides the default name and the dispatch below.
    const int categoryId = WatUsTypRec[static_cast<std::size_t>(type)].id;
    // The group panel offers "new Group" as the name; the other editors start empty.
    std::string toponym = categoryId == CatGroup ? "new Group" : "";
    toponym = TextField(entry, "toponym", toponym, "the water user's name");
    if (const auto bad = CheckToponym(ShortString<120>(toponym).str()))
        throw InputError("\"toponym\": " + *bad);
    int id = 0;
    // A given id must be a whole number within int; without one, the next id after the largest so
    // far is taken.
    if (entry.contains("id")) {
        const auto given = WholeNumber(entry["id"]);
        if (!given)
            throw InputError("The id must be a whole number, not " + KindOf(entry["id"]));
        id = *given;
    } else {
        id = NewWUIdAfter(built.largest);
    }
    // An id clashes with any user already built, whether the id was given or generated.
    if (built.position.count(id))
        throw InputError("The id " + std::to_string(id) + " is used twice");
    switch (categoryId) {
    case CatWaterSupply:
        AddWaterSupply(users, entry, id, toponym);
        break;
    case CatFarming:
        AddFarming(users, entry, id, toponym);
        break;
    case CatIndustry:
        AddIndustry(users, entry, id, toponym);
        break;
    case CatIrrigation:
        AddIrrigation(users, entry, id, toponym);
        break;
    // Every category id other than the four above is treated as a group.
    default:
        AddGroup(users, entry, id, toponym, built);
        break;
    }
    // The id maps to the last record, the one its Add function appended. largest moves up so that
    // generated ids stay after it.
    built.position.emplace(id, static_cast<int>(users.size()) - 1);
    built.largest = std::max(built.largest, id);
}

// A parse error in our words: the library's text without its tag.
std::string ParseErrorText(const json::exception& e)
{
    std::string text = e.what();
    // Strips a leading "[json.exception.…] " tag when one is present.
    if (const auto tag = text.find("] "); text.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
        text.erase(0, tag + 2);
    const auto quote = text.find('\'');
    // For an overflow message that ends in a quoted number, e.g. "...'1e999'", the text between
    // the first quote and the final one is cut out, giving "the number 1e999 is out of range".
    if (e.id == 406 && quote != std::string::npos && text.back() == '\'') // out_of_range.406, number overflow
        return "the number " + text.substr(quote + 1, text.size() - quote - 2) + " is out of range";
    return "not a valid description: " + text;
}

// Whether a JSON text nests arrays and objects more than `limit` deep. Exact for
// valid JSON; anything else the parser refuses anyway.
bool NestedDeeperThan(std::string_view text, int limit)
{
    // Counts brackets outside strings, and tracks escapes so that a \" inside a string does not
    // end it. With limit 1, [[1]] reaches depth 2 at the second bracket and returns true, while
    // brackets inside quotes never count.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Declared ahead so that EntryName can use it.
std::string UserName(std::size_t n, const std::string* toponym);

std::string EntryName(const json& entry, std::size_t n)
{
    // Only a text toponym is named; otherwise the message carries the number alone.
    if (entry.is_object() && entry.contains("toponym") && entry["toponym"].is_string())
        return UserName(n, &entry["toponym"].get_ref<const std::string&>());
    return UserName(n, nullptr);
}

// "Water user N" and its name, for messages.
std::string UserName(std::size_t n, const std::string* toponym)
{
    std::string name = "Water user " + std::to_string(n);
    if (toponym) {
        std::string text = *toponym;
        // A NUL character would end the message where it stands.
        for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2))
            text.replace(at, 1, "\\0");
        name += " (\"" + text + "\")";
    }
    return name;
}

// Builds the scenario one described water user at a time, through the editors'
// operations; group totals are summed once at the end.
class ScenarioBuilder {
public:
    // The batch lives for the whole build and is ended in finish, so every add runs inside it.
    ScenarioBuilder() { batch_.emplace(users_); }

    void add(const json& entry)
    {
        // n_ counts every entry handed in, valid or not, so messages number entries from 1 as they
        // are listed.
        ++n_;
        const bool named = entry.is_object() && entry.contains("toponym") && entry["toponym"].is_string();
        // Recorded now so that finish can name a user only when its entry gave a text toponym.
        named_.push_back(named);
        try {
            // Model errors and JSON access errors alike come back as one InputError prefixed with
            // the entry's name.
            AddEntry(users_, entry, built_);
        } catch (const VelnorError& e) {
            throw InputError(EntryName(entry, n_) + ": " + e.what());
        } catch (const json::exception& e) {
            throw InputError(EntryName(entry, n_) + ": " + e.what());
        }
    }

    WaterUserList finish()
    {
        // Ending the batch comes first, so the group totals it defers are in place before the
        // check below.
        batch_.reset();
        // Values too large for a double overflow to infinity: a failure, not a need.
        for (std::size_t i = 0; i < users_.size(); ++i) {
            const TWaterUser& user = users_[i];
            if (!std::isfinite(user.YearNeeds) || !std::all_of(user.TblMonthNeeds.begin(), user.TblMonthNeeds.end(),
                                                                [](double v) { return std::isfinite(v); }))
                throw InputError(UserName(i + 1, named_[i] ? &user.Toponym.str() : nullptr) +
                                 ": Floating point overflow");
        }
        // The list is moved out, which leaves the builder spent.
        return std::move(users_);
    }

private:
    WaterUserList users_;
    std::optional<GroupRefreshBatch> batch_;
    Built built_;
    std::size_t n_ = 0;
    std::vector<bool> named_;
};

const char* const NotAScenario = "The scenario must be an object with a list \"water_users\"";

// Reads a description as the parser meets it: each entry of "water_users" is
// built as a small tree of its own, handed to the builder and freed, so the
// tree of the whole description never exists. Whatever else the description
// holds is parsed and left aside.
class ScenarioSax : public nlohmann::json_sax<json> {
public:
    ScenarioSax(ScenarioBuilder& builder, const std::string& path) : builder_(builder), path_(path) {}

    // Every scalar is turned into a json value and routed by value().
    bool null() override { return value(json(nullptr)); }
    bool boolean(bool v) override { return value(json(v)); }
    bool number_integer(number_integer_t v) override { return value(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
    bool string(string_t& v) override { return value(json(std::move(v))); }
    bool binary(binary_t& v) override { return value(json::binary(std::move(v))); }
    // Containers are routed by open() and close(), which keep depth_ in step.
    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override
    {
        // Inside an entry, the key names the next member. At the top level of the root object, it
        // says whether the value that follows is the users list. Keys anywhere else are ignored.
        if (!stack_.empty()) {
            key_ = std::move(k);
        } else if (depth_ == 1 && rootObject_) {
            usersKey_ = k == "water_users";
            // A second "water_users" is refused even if the first was not a list.
            if (usersKey_ && usersSeen_)
                throw InputError(path_ + ": \"water_users\" is given twice");
            usersSeen_ = usersSeen_ || usersKey_;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        // Any syntax error ends the parse with the file's path and the message in ParseErrorText's
        // words.
        throw InputError(path_ + ": " + ParseErrorText(e));
    }

    // Whether the description was an object with a list "water_users".
    bool complete() const { return rootObject_ && usersSeen_ && usersList_; }

private:
    bool value(json v)
    {
        // A scalar inside an open entry goes into it. A scalar directly in the users list is an
        // entry of its own, which AddEntry refuses. A scalar root means the root is no object, and
        // a scalar after "water_users" means that value is not a list.
        if (!stack_.empty())
            attach(std::move(v));
        else if (inUsers_ && depth_ == 2)
            builder_.add(v);
        else if (depth_ == 0)
            rootObject_ = false;
        else if (depth_ == 1 && rootObject_ && usersKey_)
            usersList_ = false;
        return true;
    }

    bool open(json::value_t type)
    {
        if (!stack_.empty()) {
            // Only the top container of stack_ ever grows, so the pointers held below it stay
            // valid while the new container is filled.
            json* opened = attach(json(type));
            // Most lists are twelve months, or a month's few values.
            if (type == json::value_t::array)
                opened->get_ref<json::array_t&>().reserve(12);
            stack_.push_back(opened);
        } else if (inUsers_ && depth_ == 2) {
            // An entry that is a container is built in entry_, which sits at the bottom of the
            // stack.
            entry_ = json(type);
            stack_.push_back(&entry_);
        } else if (depth_ == 0) {
            // Only the root decides rootObject_, but depth_ is counted for every container,
            // whether kept or skipped.
            rootObject_ = type == json::value_t::object;
        } else if (depth_ == 1 && rootObject_ && usersKey_) {
            // inUsers_ turns on only when "water_users" holds a list.
            usersList_ = type == json::value_t::array;
            inUsers_ = usersList_;
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (!stack_.empty()) {
            // When the entry's own container closes, the whole entry is handed to the builder and
            // entry_ is reset, freeing its tree before the next entry.
            stack_.pop_back();
            if (stack_.empty()) {
                builder_.add(entry_);
                entry_ = json();
            }
        } else if (inUsers_ && depth_ == 1) {
            // This closes the users list itself, so later containers at the same depth no longer
            // count as entries.
            inUsers_ = false;
        }
        return true;
    }

    // Puts a value into the open container of the entry; returns where it went.
    json* attach(json v)
    {
        // Arrays append, and objects set the member named by the last key; the slot's address is
        // returned for open() to push.
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        json& slot = top[key_];
        slot = std::move(v);
        return &slot;
    }

    ScenarioBuilder& builder_;
    const std::string& path_;
    int depth_ = 0;          // containers open
    bool rootObject_ = false;
    bool usersKey_ = false;  // the key just read at the top is "water_users"
    bool usersSeen_ = false;
    bool usersList_ = false;
    bool inUsers_ = false;   // within the list "water_users"
    json entry_;             // the entry being read, and its open containers
    std::vector<json*> stack_;
    string_t key_;
};

WaterUserList ReadAndBuildScenario(const std::string& path)
{
    // Opened in binary mode so that the text reaches the parser byte for byte.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw IoError("Unable to read file " + path);
    std::string text;
    // Reads in 1 MiB blocks until a read comes up short; the gcount bytes of that short final
    // block are still appended before the loop ends.
    for (std::string block(1 << 20, '\0');;) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        text.append(block.data(), static_cast<std::size_t>(file.gcount()));
        if (!file)
            break;
    }
    // End of file ends the loop with failbit set; only badbit means the read itself failed.
    if (file.bad())
        throw IoError("Unable to read file " + path);
    // Refused before anything walks a value nested without end.
    if (NestedDeeperThan(text, MaxNesting))
        throw InputError(path + ": values are nested more than " + std::to_string(MaxNesting) + " levels deep");
    ScenarioBuilder builder;
    ScenarioSax sax(builder, path);
    // Errors the builder throws inside the callbacks propagate out of sax_parse.
    json::sax_parse(text, &sax);
    // A syntactically valid text that is not an object with a list "water_users", such as [] or
    // {"water_users": 5}, is refused after parsing.
    if (!sax.complete())
        throw InputError(NotAScenario);
    return builder.finish();
}

} // namespace

WaterUserList BuildScenario(const nlohmann::json& scenario)
{
    // Applies the same shape rule as complete() to a tree that is already parsed.
    if (!scenario.is_object() || !scenario.contains("water_users") || !scenario["water_users"].is_array())
        throw InputError(NotAScenario);
    ScenarioBuilder builder;
    for (const json& entry : scenario["water_users"])
        builder.add(entry);
    return builder.finish();
}

void ComputeCommand(const std::vector<std::string>& args, std::ostream& out)
{
    // unit, export and code-page take values, while cut is a flag.
    const Options options(args, {"unit", "export", "code-page"}, {"cut"});
    if (options.positional().size() != 1)
        throw InputError("Usage: velnor-cli compute SCENARIO.json [--unit hm3|m3] [--export FILE.bin [--cut]] "
                         "[--code-page NAME]");
    const VolumeUnit unit = ParseUnit(options);
    ApplyCodePage(options);
    const auto exportPath = options.value("export");
    // --cut without --export is refused before the file is read.
    if (options.flag("cut") && !exportPath)
        throw InputError("--cut is for --export only");
    // The whole scenario is built and checked before anything is written.
    const WaterUserList users = ReadAndBuildScenario(options.positional()[0]);
    if (exportPath) {
        const bool cut = options.flag("cut");
        // Water users that do not fit the exchange file stop the export unless --cut is given;
        // with --cut they are written with what fits.
        if (const std::vector<std::string> misfits = ExchangeFileMisfits(users); !misfits.empty() && !cut)
            throw InputError("The exchange file cannot hold these water users whole; nothing was written "
                             "(--cut writes them with what fits):\n" + MisfitsText(misfits));
        WriteExchangeFile(*exportPath, users, cut ? CutUsers::Cut : CutUsers::Refuse);
    }
    // The needs table is printed only after any export has succeeded.
    out << NeedsTableText(users, unit);
}

int RunCompute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return Guarded(err, [&] {
        ComputeCommand(args, out);
        return static_cast<int>(ExitOk);
    });
}

int RunReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return Guarded(err, [&] {
        const Options options(args, {"unit", "code-page"}, {});
        if (options.positional().size() != 1)
            throw InputError("Usage: velnor-cli report FILE.bin [--unit hm3|m3] [--code-page NAME]");
        const VolumeUnit unit = ParseUnit(options);
        ApplyCodePage(options);
        // Unlike compute, the report starts from an exchange file, and ReadExchangeFileReporting
        // is given err for its messages.
        const WaterUserList users = ReadExchangeFileReporting(options.positional()[0], err);
        out << NeedsTableText(users, unit);
        return static_cast<int>(ExitOk);
    });
}

} // namespace velnor::cli

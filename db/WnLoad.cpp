// Reading a stored scenario and the reference tables.
#include "db/WnScenario.h"

#include "core/RcrdFuncs.h"

#include <pqxx/pqxx>

#include <charconv>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace velnor::db {

namespace {

std::string Name(const Connection& conn, const pqxx::field& f)
{
    return f.is_null() ? std::string() : conn.FromClient(f.c_str());
}

// A number of a result column. A stored scenario holds millions of values;
// reading them with from_chars rather than pqxx's stream conversions makes the
// load several times faster, with the same exact values.
template <typename Number>
Number Read(const pqxx::field& f)
{
    Number v{};
    const char* text = f.c_str();
    const char* end = text + f.size();
    const auto [stop, ec] = std::from_chars(text, end, v);
    if (f.is_null() || ec != std::errc() || stop != end)
        throw VelnorError(std::string("Column ") + f.name() + " holds \"" + (f.is_null() ? "NULL" : text) +
                          "\", not a number");
    return v;
}

double Real(const pqxx::field& f)
{
    return Read<double>(f);
}

int Whole(const pqxx::field& f)
{
    return Read<int>(f);
}

// Rows of a reference query taken in blocks of `blockSize` rows per identifier;
// identifiers must run 1, 2, 3 ... in the order returned.
template <typename OnBlock>
void ReadBlocks(const pqxx::result& r, const char* idColumn, std::size_t blockSize, const char* what,
                OnBlock onBlock)
{
    if (r.size() % blockSize != 0)
        throw VelnorError(std::string("Reference table of ") + what + ": " + std::to_string(r.size()) +
                          " rows are not blocks of " + std::to_string(blockSize));
    for (std::size_t first = 0; first < r.size(); first += blockSize) {
        const int id = r[static_cast<pqxx::result::size_type>(first)][idColumn].as<int>();
        const int expected = static_cast<int>(first / blockSize) + 1;
        for (std::size_t k = 0; k < blockSize; ++k)
            if (r[static_cast<pqxx::result::size_type>(first + k)][idColumn].as<int>() != id)
                throw VelnorError(std::string("Reference table of ") + what + ": entry " + std::to_string(id) +
                                  " does not have " + std::to_string(blockSize) + " rows");
        if (id != expected)
            throw VelnorError(std::string("Reference table of ") + what + ": identifier " + std::to_string(id) +
                              " found where " + std::to_string(expected) + " was expected");
        onBlock(first, id);
    }
}

// The 7 curve values of five points: stage ends x2..x5, Kc y2, y3, y5.
template <typename Array>
void PointsToCurve(const double (&x)[5], const double (&y)[5], Array& kc)
{
    kc[0] = x[1];
    kc[1] = x[2];
    kc[2] = x[3];
    kc[3] = x[4];
    kc[4] = y[1];
    kc[5] = y[2];
    kc[6] = y[4];
}

// Value rows of every owner of one scenario: owner -> values, `width` values per
// row, rows in the query's order. The query selects the owner, then the `width`
// values; it orders by the row number without selecting it, which spares the
// transfer and parsing of a column in millions of rows.
using SeriesMap = std::unordered_map<int, std::vector<double>>;

SeriesMap ReadSeries(Connection& conn, const std::string& sql, int idscen, int width)
{
    SeriesMap out;
    const pqxx::result r = conn.Tx().exec_params(sql, idscen);
    out.reserve(r.size() / 12 + 1);
    for (const auto& row : r) {
        std::vector<double>& v = out[Whole(row[0])];
        for (int c = 0; c < width; ++c)
            v.push_back(Real(row[1 + c]));
    }
    return out;
}

const std::vector<double>& Series(const SeriesMap& map, int owner, std::size_t rows, std::size_t width,
                                  const char* what)
{
    const auto it = map.find(owner);
    const std::size_t found = it == map.end() ? 0 : it->second.size() / width;
    if (found != rows)
        throw VelnorError(std::string(what) + " " + std::to_string(owner) + " has " + std::to_string(found) +
                          " value rows, " + std::to_string(rows) + " expected");
    return it->second;
}

void FillMonths(const std::vector<double>& v, std::size_t width, std::size_t column, Months& out)
{
    for (std::size_t m = 0; m < 12; ++m)
        out[m] = v[m * width + column];
}

template <typename Table>
const auto& RefEntry(const Table& table, int id, const char* what)
{
    if (id < 1 || static_cast<std::size_t>(id) > table.size())
        throw VelnorError(std::string("Unknown ") + what + " " + std::to_string(id));
    return table[static_cast<std::size_t>(id - 1)];
}

// Finds the record this loader appended for `id` (its `index`), or appends a new one.
TWaterUser& Merge(WaterUserList& users, std::unordered_map<int, std::size_t>& index, int id, bool& isNew)
{
    const auto it = index.find(id);
    isNew = it == index.end();
    if (!isNew)
        return users[it->second];
    index.emplace(id, users.size());
    TWaterUser& u = users.append();
    u.Geo_id = id;
    return u;
}

// Appends a consumptor to its water user: units, monthly needs (units x value,
// in litres a day when `litresPerDay`) and yearly needs grow.
void AddLoadedConsumptor(TWaterUser& u, TWaterConsumptor c, bool litresPerDay)
{
    u.UnitsNum += c.UnitsNum;
    for (int m = 0; m < 12; ++m) {
        double need = c.UnitsNum * c.TblConsp[m];
        if (litresPerDay)
            need = LitresPerDayToHm3(need);
        u.TblMonthNeeds[m] += need;
        c.yearneeds += need;
    }
    u.YearNeeds += c.yearneeds;
    u.WatConsRec.push_back(std::move(c));
}

void LoadWaterSupply(Connection& conn, int idscen, WaterUserList& users)
{
    const SeriesMap needs = ReadSeries(
        conn,
        "SELECT n.urban_area, n.value FROM wn_urban_area_water_needs n"
        " INNER JOIN wn_urban_areas a ON n.urban_area = a.id"
        " INNER JOIN wn_water_users w ON a.water_user = w.id"
        " WHERE w.scenario = $1 ORDER BY n.urban_area, n.num",
        idscen, 1);
    const pqxx::result r = conn.Tx().exec_params(
        "SELECT a.id, a.water_user, a.population, g.name FROM wn_urban_areas a"
        " INNER JOIN wn_water_users w ON a.water_user = w.id INNER JOIN gentities g ON g.id = w.id"
        " WHERE w.scenario = $1 ORDER BY a.water_user, a.id",
        idscen);
    for (const auto& row : r) {
        TWaterUser& u = users.append();
        u.Category = CatWaterSupply;
        u.Geo_id = Whole(row[1]);
        u.UnitsNum = Whole(row[2]);
        FillMonths(Series(needs, Whole(row[0]), 12, 1, "Urban area"), 1, 0, u.TblConsumpt);
        u.YearNeeds = 0;
        for (int m = 0; m < 12; ++m) {
            u.TblMonthNeeds[m] = LitresPerDayToHm3(u.UnitsNum * u.TblConsumpt[m]);
            u.YearNeeds += u.TblMonthNeeds[m];
        }
        u.Toponym = Name(conn, row[3]);
    }
}

void LoadIndustry(Connection& conn, int idscen, const LookupTables& tables, WaterUserList& users)
{
    const SeriesMap needs = ReadSeries(
        conn,
        "SELECT n.industry, n.water_infl_value, n.water_cons_value, n.water_outfl_value"
        " FROM wn_industry_water_needs n INNER JOIN wn_industries i ON n.industry = i.id"
        " INNER JOIN wn_water_users w ON i.water_user = w.id"
        " WHERE w.scenario = $1 ORDER BY n.industry, n.num",
        idscen, 3);
    const pqxx::result r = conn.Tx().exec_params(
        "SELECT i.id, i.water_user, i.ind_branch, i.units, g.name FROM wn_industries i"
        " INNER JOIN wn_water_users w ON i.water_user = w.id INNER JOIN gentities g ON g.id = w.id"
        " WHERE w.scenario = $1 ORDER BY i.water_user, i.id",
        idscen);
    std::unordered_map<int, std::size_t> index;
    for (const auto& row : r) {
        bool isNew = false;
        TWaterUser& u = Merge(users, index, Whole(row[1]), isNew);
        if (isNew) {
            u.Category = CatIndustry;
            u.Toponym = Name(conn, row[4]);
        }
        TWaterConsumptor c;
        const std::vector<double>& v = Series(needs, Whole(row[0]), 12, 3, "Industry");
        FillMonths(v, 3, 0, c.TblIntake);
        FillMonths(v, 3, 1, c.TblConsp);
        FillMonths(v, 3, 2, c.TblDisch);
        c.CnsmpId = Whole(row[2]);
        c.CnsmpType = RefEntry(tables.IndustRec, c.CnsmpId, "industrial branch").Name;
        c.UnitsNum = Whole(row[3]);
        AddLoadedConsumptor(u, std::move(c), false);
    }
}

void LoadFarm(Connection& conn, int idscen, const LookupTables& tables, WaterUserList& users)
{
    const SeriesMap needs = ReadSeries(
        conn,
        "SELECT n.animal, n.value FROM wn_farm_animal_water_needs n"
        " INNER JOIN wn_farms_animals f ON n.animal = f.id"
        " INNER JOIN wn_water_users w ON f.water_user = w.id"
        " WHERE w.scenario = $1 ORDER BY n.animal, n.num",
        idscen, 1);
    const pqxx::result r = conn.Tx().exec_params(
        "SELECT f.id, f.water_user, f.animal, f.population, g.name FROM wn_farms_animals f"
        " INNER JOIN wn_water_users w ON f.water_user = w.id INNER JOIN gentities g ON g.id = w.id"
        " WHERE w.scenario = $1 ORDER BY f.water_user, f.id",
        idscen);
    std::unordered_map<int, std::size_t> index;
    for (const auto& row : r) {
        bool isNew = false;
        TWaterUser& u = Merge(users, index, Whole(row[1]), isNew);
        if (isNew)
            u.Category = CatFarming;
        u.Toponym = Name(conn, row[4]);
        TWaterConsumptor c;
        FillMonths(Series(needs, Whole(row[0]), 12, 1, "Farm animal"), 1, 0, c.TblConsp);
        c.CnsmpId = Whole(row[2]);
        c.CnsmpType = RefEntry(tables.AnimalsRec, c.CnsmpId, "kind of animal").Name;
        c.UnitsNum = Whole(row[3]);
        AddLoadedConsumptor(u, std::move(c), true);
    }
}

void LoadIrrig(Connection& conn, int idscen, const LookupTables& tables, WaterUserList& users)
{
    const SeriesMap curves = ReadSeries(
        conn,
        "SELECT n.crop, n.x, n.y FROM wn_irrig_area_crop_water_needs n"
        " INNER JOIN wn_irrig_areas_crops c ON n.crop = c.id"
        " INNER JOIN wn_water_users w ON c.water_user = w.id"
        " WHERE w.scenario = $1 ORDER BY n.crop, n.num_val",
        idscen, 2);
    std::map<std::pair<int, int>, std::vector<double>> meteo;
    std::pair<int, int> key{};
    std::vector<double>* values = nullptr;
    for (const auto& row : conn.Tx().exec_params(
             "SELECT d.irrig_area, d.data_type, d.value FROM wn_irrig_data d"
             " INNER JOIN wn_water_users w ON d.irrig_area = w.id"
             " WHERE w.scenario = $1 ORDER BY d.irrig_area, d.data_type, d.num",
             idscen)) {
        const std::pair<int, int> rowKey{Whole(row[0]), Whole(row[1])};
        if (!values || rowKey != key) { // rows come series by series
            key = rowKey;
            values = &meteo[key];
        }
        values->push_back(Real(row[2]));
    }

    auto loadMeteoData = [&](Months& data, int irrigArea, int storedType) {
        const int dataType = RefEntry(tables.MetDataRec, storedType, "kind of meteorological data").id;
        const auto it = meteo.find({irrigArea, dataType});
        if (it == meteo.end() || it->second.size() != 12)
            throw VelnorError("Irrigation water user " + std::to_string(irrigArea) +
                              " lacks the 12 meteorological values of data type " + std::to_string(dataType));
        FillMonths(it->second, 1, 0, data);
    };

    const pqxx::result r = conn.Tx().exec_params(
        "SELECT c.id, c.water_user, c.crop, c.area, c.semination_day, c.calc_method, c.latitude, g.name"
        " FROM wn_irrig_areas_crops c INNER JOIN wn_water_users w ON c.water_user = w.id"
        " INNER JOIN gentities g ON g.id = w.id WHERE w.scenario = $1 ORDER BY c.water_user, c.id",
        idscen);
    std::unordered_map<int, std::size_t> index;
    for (const auto& row : r) {
        bool isNew = false;
        TWaterUser& u = Merge(users, index, Whole(row[1]), isNew);
        if (isNew) {
            u.Category = CatIrrigation;
            u.MethId = Whole(row[5]);
            u.Latitude = Real(row[6]);
            u.Toponym = Name(conn, row[7]);
            for (const MeteoSeries& series : MethodStoredSeries(u.MethId))
                loadMeteoData(u.*series.field, u.Geo_id, series.dataType);
        }
        TWaterConsumptor c;
        const std::vector<double>& pts = Series(curves, Whole(row[0]), 5, 2, "Irrigated crop");
        double x[5], y[5];
        for (int p = 0; p < 5; ++p) {
            x[p] = pts[static_cast<std::size_t>(p) * 2];
            y[p] = pts[static_cast<std::size_t>(p) * 2 + 1];
        }
        PointsToCurve(x, y, c.TblKc);
        c.CnsmpId = Whole(row[2]);
        c.CnsmpType = RefEntry(tables.CropsRec, c.CnsmpId, "crop").Name;
        c.UnitsNum = Whole(row[3]);
        c.Sem_day = Whole(row[4]);
        u.UnitsNum += c.UnitsNum;
        u.WatConsRec.push_back(std::move(c));
    }
}

void LoadGroup(Connection& conn, int idscen, WaterUserList& users)
{
    const pqxx::result r = conn.Tx().exec_params(
        "SELECT m.wn_group, m.water_user, g.descr FROM (wn_users_groups m LEFT JOIN wn_water_users w"
        " ON m.water_user = w.id) LEFT JOIN wn_groups g ON m.wn_group = g.id"
        " WHERE w.scenario = $1 ORDER BY m.wn_group, m.id",
        idscen);
    std::unordered_map<int, std::size_t> index;
    for (const auto& row : r) {
        bool isNew = false;
        TWaterUser& g = Merge(users, index, Whole(row[0]), isNew);
        if (isNew) {
            g.Category = CatGroup;
            g.UnitsNum = 0;
            g.Toponym = Name(conn, row[2]);
        }
        TWaterConsumptor member;
        member.CnsmpId = Whole(row[1]);
        member.UnitsNum = 1;
        g.WatConsRec.push_back(std::move(member));
        g.UnitsNum += 1;
    }
}

// Irrigation needs are not stored: recompute every crop from the meteorological
// data, then the group totals from their members.
void RecomputeNeeds(WaterUserList& users, const LookupTables& tables)
{
    // Group totals are summed once, when the batch closes.
    const GroupRefreshBatch batch(users);
    for (std::size_t j = 0; j < users.size(); ++j)
        if (users[j].Category == CatIrrigation)
            RecomputeIrrigationUser(users, static_cast<int>(j), tables.CropsRec);
    // Each member's copy of its water user's needs; the last water user of
    // an identifier counts, and a member that names none keeps zeros.
    std::unordered_map<int, std::size_t> lastOfId;
    for (std::size_t j = 0; j < users.size(); ++j)
        lastOfId[users[j].Geo_id] = j;
    ConsumptorList members;
    for (std::size_t j = 0; j < users.size(); ++j) {
        const TWaterUser& g = users[j];
        if (g.Category != CatGroup)
            continue;
        members = g.WatConsRec;
        for (TWaterConsumptor& member : members) {
            const auto k = lastOfId.find(member.CnsmpId);
            if (k == lastOfId.end())
                continue;
            member.TblConsp = users[k->second].TblMonthNeeds;
            member.yearneeds = users[k->second].YearNeeds;
        }
        const std::string toponym = g.Toponym.str();
        ExToIntRec(users, members, CatGroup, toponym, g.Geo_id, static_cast<int>(j));
    }
}

} // namespace

LookupTables LoadLookupTbls(Connection& conn)
{
    LookupTables t;
    auto& tx = conn.Tx();

    const pqxx::result ind = tx.exec(
        "SELECT water_needs_industrial_branch.ind_branch, industrial_branch.short_descr, "
        "water_needs_industrial_branch.num, water_needs_industrial_branch.water_infl, "
        "water_needs_industrial_branch.water_cons, water_needs_industrial_branch.water_outfl FROM "
        "water_needs_industrial_branch INNER JOIN industrial_branch ON water_needs_industrial_branch.ind_branch = "
        "industrial_branch.id INNER JOIN wn_industrial_branch ON wn_industrial_branch.id = industrial_branch.id  "
        "ORDER BY water_needs_industrial_branch.ind_branch, water_needs_industrial_branch.num");
    ReadBlocks(ind, "ind_branch", 12, "industrial branches", [&](std::size_t first, int id) {
        TStr12R12R12R e;
        e.Id = id;
        e.Name = Name(conn, ind[static_cast<pqxx::result::size_type>(first)]["short_descr"]);
        for (std::size_t m = 0; m < 12; ++m) {
            const auto row = ind[static_cast<pqxx::result::size_type>(first + m)];
            e.Intake[m] = row["water_infl"].as<double>();
            e.Disch[m] = row["water_outfl"].as<double>();
            e.Cons[m] = row["water_cons"].as<double>();
        }
        t.IndustRec.push_back(std::move(e));
    });

    const pqxx::result anim = tx.exec(
        "SELECT animals.id, animals.name, water_needs_animals.num, water_needs_animals.water_cons FROM "
        "water_needs_animals LEFT JOIN animals ON water_needs_animals.animal = animals.id ORDER BY animals.id, "
        "water_needs_animals.num");
    ReadBlocks(anim, "id", 12, "animals", [&](std::size_t first, int id) {
        TStrInt12R e;
        e.Id = id;
        e.Name = Name(conn, anim[static_cast<pqxx::result::size_type>(first)]["name"]);
        for (std::size_t m = 0; m < 12; ++m)
            e.Consumpt[m] = anim[static_cast<pqxx::result::size_type>(first + m)]["water_cons"].as<double>();
        t.AnimalsRec.push_back(std::move(e));
    });

    const pqxx::result crops = tx.exec(
        "SELECT crops.id, crops.name, crop_coefficients.num_val, crop_coefficients.x, crop_coefficients.y FROM "
        "crops LEFT JOIN crop_coefficients ON crops.id = crop_coefficients.crop ORDER BY crops.id, "
        "crop_coefficients.num_val");
    ReadBlocks(crops, "id", 5, "crops", [&](std::size_t first, int id) {
        TStrInt7R e;
        e.Id = id;
        e.Name = Name(conn, crops[static_cast<pqxx::result::size_type>(first)]["name"]);
        double x[5], y[5];
        for (std::size_t p = 0; p < 5; ++p) {
            const auto row = crops[static_cast<pqxx::result::size_type>(first + p)];
            x[p] = row["x"].as<double>();
            y[p] = row["y"].as<double>();
        }
        PointsToCurve(x, y, e.Consumpt);
        t.CropsRec.push_back(std::move(e));
    });

    for (const auto& row : tx.exec("SELECT wn_irrig_data_types.id, wn_irrig_data_types.descr FROM wn_irrig_data_types"
                                   " ORDER BY wn_irrig_data_types.id"))
        t.MetDataRec.push_back(TStrInt{Name(conn, row["descr"]), row["id"].as<int>()});
    return t;
}

void InstallLookupTables(LookupTables tables) noexcept
{
    IndustRec = std::move(tables.IndustRec);
    AnimalsRec = std::move(tables.AnimalsRec);
    CropsRec = std::move(tables.CropsRec);
    MetDataRec = std::move(tables.MetDataRec);
}

WaterUserList LoadWnWaterUsers(Connection& conn, int idscen, const LookupTables& tables)
{
    WaterUserList users;
    conn.Progress("Reading water supply users");
    LoadWaterSupply(conn, idscen, users);
    conn.Progress("Reading industries");
    LoadIndustry(conn, idscen, tables, users);
    conn.Progress("Reading farms");
    LoadFarm(conn, idscen, tables, users);
    conn.Progress("Reading irrigation users");
    LoadIrrig(conn, idscen, tables, users);
    conn.Progress("Reading groups");
    LoadGroup(conn, idscen, users);
    // Before any lookup by identifier: groups must not share one with a water user.
    RenumberGroups(users);
    conn.Progress("Computing irrigation needs of " + std::to_string(users.size()) + " water users");
    RecomputeNeeds(users, tables);
    return users;
}

bool HoldsModelData(Connection& conn, int scenarioID)
{
    return !conn.Tx().exec_params("SELECT id FROM wn_scenarios WHERE id = $1", scenarioID).empty();
}

void TKyWnScenario::LoadScenario(Connection& conn, int scenarioID, WaterUserList& users)
{
    TKyWnScenario loaded;
    LookupTables tables;
    WaterUserList list;
    try {
        loaded.id = scenarioID;
        loaded.KyLoadScenario(conn);
        conn.Progress("Reading reference tables");
        tables = LoadLookupTbls(conn);
        list = LoadWnWaterUsers(conn, scenarioID, tables);
    } catch (const pqxx::failure&) {
        // A failed statement leaves the transaction unusable; the load wrote
        // nothing, so rolling back only makes the connection usable again.
        conn.RollbackAndRethrow();
    }
    // Everything has been read: replace the working data.
    *this = std::move(loaded);
    users = std::move(list);
    InstallLookupTables(std::move(tables));
}

} // namespace velnor::db

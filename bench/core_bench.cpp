// Computes generated scenarios of 10,000 and 100,000 water users through
// velnor-cli's compute command, with and without identifiers, confirms one edit
// and deletes half of the larger one a user at a time, printing the times next
// to their targets and the growth from 10,000 to 100,000; the peak memory of the
// velnor-cli program itself on the larger scenario; and, each beside its floor
// measured in the same run, compute of 100,000 users from JSON (floors: parsing
// the text alone, and the same arithmetic without JSON) and the import of their
// exchange file (floor: reading the file alone).
#include "cli/Commands.h"

#include "core/DataTables.h"
#include "core/ExchangeFile.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <sstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velnor;
using nlohmann::json;

namespace {

json Months12(double v)
{
    return json::array({v, v, v, v, v, v, v, v, v, v, v, v});
}

json Meteo(int method, std::mt19937& rng)
{
    std::uniform_real_distribution<double> t(5, 25);
    json rows = json::array();
    for (int m = 0; m < 12; ++m) {
        const double tmin = t(rng);
        switch (method) {
        case 0: rows.push_back({tmin, tmin + 10, 65, 60, 2}); break;
        case 1: rows.push_back({tmin, 60, 70, 2}); break;
        case 2: rows.push_back({tmin}); break;
        default: rows.push_back({1 + m % 3}); break;
        }
    }
    return rows;
}

// Blocks of 50 of every category, each followed by a group of the block.
json GenerateScenario(int total, int groupSize, bool withIds)
{
    static const char* const methods[] = {"penman-monteith", "mod-blaney-criddle", "blaney-criddle", "empirical"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> count(1, 5000);
    json users = json::array();
    int id = 0;
    std::vector<int> block;
    while (static_cast<int>(users.size()) < total) {
        if (static_cast<int>(block.size()) == groupSize) {
            json g = {{"category", "Group"}, {"id", ++id}, {"toponym", "Group"}, {"members", block}};
            if (!withIds)
                g.erase("id");
            users.push_back(g);
            block.clear();
            continue;
        }
        json u = {{"id", ++id}, {"toponym", "User " + std::to_string(id)}};
        if (!withIds)
            u.erase("id"); // handed out in order by NewWUId, as the members expect
        switch (id % 4) {
        case 0:
            u["category"] = "Water Supply";
            u["population"] = count(rng);
            break;
        case 1:
            u["category"] = "Farming";
            u["animals"] = {{{"animal", 1 + id % 7}, {"count", count(rng)}},
                            {{"animal", 1 + (id + 3) % 7}, {"count", count(rng)}, {"consumption", Months12(40)}}};
            break;
        case 2:
            u["category"] = "Industry";
            u["branches"] = {{{"branch", 1 + id % 15}, {"units", 1 + id % 9}}};
            break;
        default: {
            const int method = (id / 4) % 4;
            u["category"] = "Irrigation";
            u["method"] = methods[method];
            u["latitude"] = 38.5;
            u["zone"] = 2;
            u["meteo"] = Meteo(method, rng);
            json crops = json::array();
            for (int k = 0; k < 5; ++k)
                crops.push_back({{"crop", 1 + (id + 11 * k) % 50}, {"area", count(rng)}, {"sowing_day", 1 + (id * 37 + k * 71) % 365}});
            u["crops"] = crops;
        }
        }
        users.push_back(u);
        block.push_back(id);
    }
    return {{"water_users", users}};
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Seconds compute takes for `members` towns and one group of them all.
double TimeLargeGroup(int members)
{
    json users = json::array();
    json ids = json::array();
    for (int id = 1; id <= members; ++id) {
        users.push_back({{"category", "Water Supply"}, {"id", id}, {"population", 100}});
        ids.push_back(id);
    }
    users.push_back({{"category", "Group"}, {"members", ids}});
    const auto path = std::filesystem::temp_directory_path() /
                      ("velnor-bench-group-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << json{{"water_users", users}}.dump();
    std::ostringstream out, err;
    const auto t0 = std::chrono::steady_clock::now();
    const int status = cli::RunCompute({path.string()}, out, err);
    const auto t1 = std::chrono::steady_clock::now();
    std::filesystem::remove(path);
    if (status != 0)
        std::cerr << err.str();
    return Seconds(t1 - t0);
}

// Seconds of one compute of a generated scenario. The command keeps nothing, so the
// same scenario is built again, untimed, into `working` for what follows.
double Compute(WaterUserList& working, int total, bool withIds)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("velnor-bench-scenario-" + std::to_string(::getpid()) + ".json");
    const json scenario = GenerateScenario(total, 50, withIds);
    std::ofstream(path) << scenario.dump();
    std::ostringstream out, err;
    const auto t0 = std::chrono::steady_clock::now();
    const int status = cli::RunCompute({path.string()}, out, err);
    const auto t1 = std::chrono::steady_clock::now();
    std::filesystem::remove(path);
    if (status == 0)
        working = cli::BuildScenario(scenario);
    if (status != 0 || working.size() != static_cast<std::size_t>(total)) {
        std::cerr << err.str();
        std::exit(1);
    }
    return Seconds(t1 - t0);
}

// Peak resident memory, in MiB, of the velnor-cli program computing a generated
// scenario of `total` water users and exporting it.
double CliPeakMiB(int total)
{
    const auto dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    const auto scenario = dir / ("velnor-bench-memory-" + tag + ".json");
    const auto exported = dir / ("velnor-bench-memory-" + tag + ".bin");
    std::ofstream(scenario) << GenerateScenario(total, 50, true).dump();
    const std::string cli = VELNOR_CLI;
    std::vector<std::string> args = {cli, "compute", scenario.string(), "--export", exported.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::filesystem::remove(scenario);
    std::filesystem::remove(exported);
    if (status != 0) {
        std::fprintf(stderr, "%s compute failed\n", cli.c_str());
        std::exit(1);
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
}

const char* Verdict(double value, double target)
{
    return value < target ? "ok" : "SLOW";
}

double MedianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median seconds of `runs` runs of f.
template <typename F>
double Timed(int runs, F&& f)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        times.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    }
    return MedianOf(times);
}

// A SAX handler that keeps nothing: the parser's own cost.
struct Discard : nlohmann::json_sax<json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every user's needs worked out again through the core's operations, as compute
// works them out, from the stored inputs: each irrigation user's ETo once and each
// crop once, each consumptor once, groups summed at the end.
void Recompute(WaterUserList& users)
{
    const GroupRefreshBatch batch(users);
    for (std::size_t i = 0; i < users.size(); ++i) {
        const TWaterUser& u = std::as_const(users)[i];
        const int irec = static_cast<int>(i);
        switch (u.Category) {
        case CatWaterSupply:
            AddRecordSup(users, u.Geo_id, u.Toponym.str(), u.UnitsNum, u.TblConsumpt, irec);
            break;
        case CatIrrigation:
            RecomputeIrrigationUser(users, irec, CropsRec);
            break;
        case CatFarming:
        case CatIndustry: {
            ConsumptorList cons = u.WatConsRec;
            RecomputeConsumptors(u.Category, cons);
            ExToIntRec(users, cons, u.Category, u.Toponym.str(), u.Geo_id, irec);
            break;
        }
        default:
            break;
        }
    }
}

bool SameNeeds(const WaterUserList& a, const WaterUserList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].YearNeeds != b[i].YearNeeds || a[i].TblMonthNeeds != b[i].TblMonthNeeds)
            return false;
    return true;
}

// compute of 100,000 users from JSON beside its floors, then the import of their
// exchange file beside reading it.
void ComputeAndImportAgainstFloors()
{
    const auto dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    const auto scenario = dir / ("velnor-bench-floor-" + tag + ".json");
    std::ofstream(scenario) << GenerateScenario(100000, 50, true).dump();

    const double compute = Timed(3, [&] {
        std::ostringstream out, err;
        if (cli::RunCompute({scenario.string()}, out, err) != 0) {
            std::cerr << err.str();
            std::exit(1);
        }
    });
    const double parse = Timed(3, [&] {
        const std::string text = ReadText(scenario);
        Discard discard;
        json::sax_parse(text, &discard);
    });
    const WaterUserList built = cli::BuildScenario(json::parse(ReadText(scenario)));
    WaterUserList again = built;
    const double arithmetic = Timed(3, [&] { Recompute(again); });
    std::filesystem::remove(scenario);
    std::printf("compute 100,000 users from JSON (median of 3): %.3f s   target < 1.5 s  %s\n"
                "  floors in this run: reading and parsing the text alone %.3f s; the same arithmetic without"
                " JSON %.3f s (same needs: %s)\n",
                compute, Verdict(compute, 1.5), parse, arithmetic, SameNeeds(built, again) ? "yes" : "NO");

    const auto file = dir / ("velnor-bench-import-" + tag + ".bin");
    WriteExchangeFile(file.string(), built);
    std::size_t bytes = 0;
    const double read = Timed(3, [&] {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        bytes = 0;
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            bytes += static_cast<std::size_t>(in.gcount());
    });
    std::size_t imported = 0;
    const double import = Timed(3, [&] { imported = ReadExchangeFile(file.string()).size(); });
    std::filesystem::remove(file);
    std::printf("import of the exchange file of %zu users, %.2f GB, every user checked (median of 3): %.3f s\n"
                "  floor in this run: reading the file alone %.3f s   import / read %.2f   target < 2  %s\n",
                imported, static_cast<double>(bytes) / 1e9, import, read, import / read, Verdict(import / read, 2));
}

} // namespace

int main()
{
    StaticToDynamic();
    // First, while this process is small: a child started from it counts this
    // process's memory as its own until it runs the program.
    const double peak = CliPeakMiB(100000);
    WaterUserList working;
    std::printf("compute (velnor-cli compute, groups of 50)      10,000      100,000   growth  target at 100,000\n");
    for (const bool withIds : {true, false}) {
        const double small = Compute(working, 10000, withIds);
        const double large = Compute(working, 100000, withIds);
        std::printf("  %-45s %7.3f s  %9.3f s  %6.1fx  < 2 s, ~10x  %s\n",
                    withIds ? "identifiers given" : "no identifiers (NewWUId)", small, large, large / small,
                    Verdict(large, 2));
    }

    ComputeAndImportAgainstFloors();

    std::printf("peak memory of velnor-cli compute --export, 100,000 users: %.0f MiB   target < 1024 MiB  %s\n", peak,
                Verdict(peak, 1024));

    // One edit confirmed: a town's population changes and its groups follow.
    int town = -1;
    for (std::size_t i = working.size() / 2; i < working.size() && town < 0; ++i)
        if (working[i].Category == CatWaterSupply)
            town = static_cast<int>(i);
    std::vector<double> edits;
    for (int run = 0; run < 5; ++run) {
        const TWaterUser& u = working[static_cast<std::size_t>(town)];
        const auto t0 = std::chrono::steady_clock::now();
        AddRecordSup(working, u.Geo_id, u.Toponym.str(), u.UnitsNum + 1, u.TblConsumpt, town);
        edits.push_back(Seconds(std::chrono::steady_clock::now() - t0) * 1000);
    }
    std::sort(edits.begin(), edits.end());
    std::printf("one edit confirmed in %zu users (AddRecordSup + group totals), median of 5: %.2f ms"
                "   target < 100 ms  %s\n",
                working.size(), edits[2], Verdict(edits[2], 100));

    // What deleting from a contiguous list would cost: erasing pointers at the
    // same positions from a plain vector, each erase moving the pointers after it.
    std::vector<std::unique_ptr<int>> plain;
    for (std::size_t i = 0; i < working.size(); ++i)
        plain.push_back(std::make_unique<int>(0));
    std::mt19937 rngPlain(11);
    const auto tp = std::chrono::steady_clock::now();
    for (std::size_t k = 0, n = plain.size() / 2; k < n; ++k)
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(
                                        std::uniform_int_distribution<std::size_t>(0, plain.size() - 1)(rngPlain)));
    const double floor = Seconds(std::chrono::steady_clock::now() - tp);

    std::mt19937 rng(11);
    const std::size_t toDelete = working.size() / 2;
    std::size_t deleted = 0;
    const auto t2 = std::chrono::steady_clock::now();
    while (deleted < toDelete && !working.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, working.size() - 1);
        DelRecordData(working, static_cast<int>(pick(rng)));
        DelEmptyGrp(working);
        ++deleted;
    }
    const double del = Seconds(std::chrono::steady_clock::now() - t2);
    std::printf("delete %zu users one by one (DelRecordData + DelEmptyGrp): %.3f s, %zu left   target < 1 s  %s\n"
                "  the same erasures from a contiguous vector of pointers: %.3f s (list / vector %.2f)\n",
                deleted, del, working.size(), Verdict(del, 1), floor, del / floor);

    // Deleting by identifier, as the main window deletes a selection.
    std::vector<int> ids;
    for (std::size_t i = 0; i < working.size() && ids.size() < 20000; i += 2)
        ids.push_back(working[i].Geo_id);
    const auto t4 = std::chrono::steady_clock::now();
    for (const int id : ids) {
        const int at = FindWatUsIndxId(working, id);
        if (at == NotFound)
            continue;
        DelRecordData(working, at);
        DelEmptyGrp(working);
    }
    const double sel = Seconds(std::chrono::steady_clock::now() - t4);
    std::printf("delete %zu selected users by identifier (FindWatUsIndxId + DelRecordData + DelEmptyGrp): %.3f s,"
                " %zu left\n", ids.size(), sel, working.size());
    // Linear in the number of members: four times the members, about four times the time.
    const double small = TimeLargeGroup(10000), large = TimeLargeGroup(40000);
    std::printf("group: 10000 members in %.3f s, 40000 in %.3f s, ratio %.1f (linear 4, quadratic 16)\n", small,
                large, large / small);
    return 0;
}

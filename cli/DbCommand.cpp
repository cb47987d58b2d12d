/*
 * Runs the "db" subcommands of velnor-cli. RunDbCommand picks a handler by the first argument, and
 * Parse splits the remaining arguments into positional arguments, valued options and flags. Each
 * handler checks its own arguments, opens its own connection from the connection options and calls
 * the db layer. Results go to out, and the handler returns 0. Failures travel as exceptions that
 * RunDbCommand turns into a message on err and an exit code.
 */
#include "cli/DbCommand.h"

#include "cli/ExchangeRead.h"
#include "cli/NeedsTable.h"
#include "core/Errors.h"
#include "core/ExchangeFile.h"
#include "core/VolumeUnit.h"
#include "core/WaterUser.h"
#include "db/Connection.h"
#include "db/Scenarios.h"
#include "db/WnScenario.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace velnor::cli {

namespace {

// Printed for help and after every usage error, so it must list every command and option that
// RunDbCommand and Parse accept.
constexpr const char* Usage =
    "usage: velnor-cli db COMMAND [connection options]\n"
    "  init                                     create the schema and reference data if absent,\n"
    "                                           and the role velnor_user with the program's rights\n"
    "  grant ROLE                               let the login ROLE in: grant it velnor_user\n"
    "  projects                                 list the projects (CSV, newest first)\n"
    "  scenarios [--project NAME]               list the scenarios (CSV, newest first)\n"
    "  save FILE.bin --project NAME --scenario NAME [--description TEXT]\n"
    "                                           save an exchange file as a new scenario\n"
    "  save FILE.bin --replace ID               save an exchange file as a new version of ID\n"
    "  load ID [--export FILE.bin [--cut]] [--unit hm3|m3]\n"
    "                                           open a scenario and print its needs; --cut writes\n"
    "                                           users the file cannot hold whole without what does not fit\n"
    "connection options: --host H --port P --dbname D --user U --client-encoding E\n"
    "  (default: the PG* environment variables; password from PGPASSWORD or ~/.pgpass;\n"
    "   client encoding UTF8, or ISO_8859_7, ISO_8859_1, ISO_8859_5)\n";

// Refused because another client replaced or deleted the scenario meanwhile.
constexpr int ExitSuperseded = 3;

// A separate type so RunDbCommand can add the usage text for argument mistakes but not for other
// input errors; it derives from InputError, so its catch clause must come first.
class UsageError : public InputError {
public:
    using InputError::InputError;
};

// Result of Parse: options keeps one value per name, and flags holds only names given in Parse's
// flags set.
struct Parsed {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
};

// Accepted by every command on top of its own options, and read only by ConnectParamsOf.
const std::set<std::string> ConnectionOptions = {"--host", "--port", "--dbname", "--user", "--client-encoding"};

// `allowed`: options that take a value; `flags`: options that take none.
Parsed Parse(const std::vector<std::string>& args, const std::set<std::string>& allowed,
             const std::set<std::string>& flags = {})
{
    if (args.empty())
        throw UsageError("missing command");
    Parsed p;
    p.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Flags are tested first, so a flag name never consumes the next argument as a value.
        if (flags.count(a)) {
            p.flags.insert(a);
        } else if (a.rfind("--", 0) == 0) {
            // "--name=value" splits at the first '=', so "--description=a=b" gives the value
            // "a=b"; without '=', the next argument is taken as the value even if it starts with
            // "--".
            std::string name = a, value;
            const auto eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            } else {
                if (i + 1 >= args.size())
                    throw UsageError("option " + a + " needs a value");
                value = args[++i];
            }
            // Checked after splitting, so "--unit=m3" is judged by "--unit".
            if (!allowed.count(name) && !ConnectionOptions.count(name))
                throw UsageError("unknown option " + name + " for '" + p.command + "'");
            // A repeated option keeps only its last value.
            p.options[name] = value;
        } else {
            // Anything not starting with "--" is positional, including "-" alone.
            p.positional.push_back(a);
        }
    }
    return p;
}

std::optional<std::string> Option(const Parsed& p, const std::string& name)
{
    const auto it = p.options.find(name);
    if (it == p.options.end())
        return std::nullopt;
    return it->second;
}

// The whole text must be an integer: for "12x", stoi stops with pos 2 while the size is 3, so it
// is refused; non-numeric or out-of-range text makes stoi throw, and pos 0 reports the same error.
int ParseId(const std::string& text, const char* what)
{
    std::size_t pos = 0;
    int value = 0;
    try {
        value = std::stoi(text, &pos);
    } catch (const std::exception&) {
        pos = 0;
    }
    if (pos == 0 || pos != text.size())
        throw UsageError(std::string(what) + " must be an integer: '" + text + "'");
    return value;
}

// Omitted host, port, dbname and user stay empty strings; only the client encoding gets a default
// here.
db::ConnectParams ConnectParamsOf(const Parsed& p)
{
    db::ConnectParams c;
    c.host = Option(p, "--host").value_or("");
    c.port = Option(p, "--port").value_or("");
    c.dbname = Option(p, "--dbname").value_or("");
    c.user = Option(p, "--user").value_or("");
    c.clientEncoding = Option(p, "--client-encoding").value_or("UTF8");
    try {
        db::CodePageOfEncoding(c.clientEncoding); // refuse an unknown one before connecting
    } catch (const VelnorError& e) {
        // Rethrown as a usage error so the bad encoding is reported with the usage text.
        throw UsageError(e.what());
    }
    return c;
}

// Keeps only the first 19 characters of the formatted timestamp.
std::string DateText(db::DateTime t)
{
    return db::FormatTimestamp(t).substr(0, 19);
}

// Requires exactly n positional arguments, neither more nor fewer.
void CheckPositional(const Parsed& p, std::size_t n)
{
    if (p.positional.size() != n)
        throw UsageError("'" + p.command + "' takes " + std::to_string(n) + " argument(s)");
}

// Applies the schema through db::ApplySchema and reports success; any failure escapes as an
// exception.
int Init(const Parsed& p, std::ostream& out)
{
    CheckPositional(p, 0);
    db::Connection conn(ConnectParamsOf(p));
    db::ApplySchema(conn);
    out << "Schema hydro ready\n";
    return 0;
}

// The one positional argument is the role name, passed unchanged to db::GrantUserRole.
int Grant(const Parsed& p, std::ostream& out)
{
    CheckPositional(p, 1);
    db::Connection conn(ConnectParamsOf(p));
    db::GrantUserRole(conn, p.positional[0]);
    out << "Granted " << db::UserRole << " to " << p.positional[0] << '\n';
    return 0;
}

// Text columns go through CsvField; id and date are written bare. Rows follow the order of the
// loaded list.
int Projects(const Parsed& p, std::ostream& out)
{
    CheckPositional(p, 0);
    db::Connection conn(ConnectParamsOf(p));
    db::TProjectsList list;
    list.KyLoadProjects(conn, db::KyVelnor, true);
    out << "id,name,description,creator,creation_date\n";
    for (const auto& prj : list)
        out << prj->id << ',' << CsvField(prj->short_descr) << ',' << CsvField(prj->descr) << ','
            << CsvField(prj->creator) << ',' << DateText(prj->creation_date) << '\n';
    return 0;
}

int Scenarios(const Parsed& p, std::ostream& out)
{
    CheckPositional(p, 0);
    db::Connection conn(ConnectParamsOf(p));
    // The projects, their scenarios and the scenarios' projects in one snapshot.
    db::Transaction snapshot(conn, db::Transaction::Read);
    db::TScenariosList list;
    // Every project whose short name equals NAME exactly adds its scenarios; no match yields only
    // the header line.
    if (const auto name = Option(p, "--project")) {
        db::TProjectsList projects;
        projects.KyLoadProjects(conn, db::KyVelnor, true);
        for (const auto& prj : projects)
            if (prj->short_descr == *name)
                list.KyLoadScenarios(conn, prj->id, false, false);
    } else {
        list.KyLoadScenarios(conn, db::KyVelnor, false, true);
    }
    // Several projects may share the name: newest save first over all of them.
    std::vector<std::shared_ptr<db::TKyScenario>> rows(list.begin(), list.end());
    // A stable sort keeps the load order among scenarios with the same last_date.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->last_date > b->last_date; });
    out << "id,project,name,description,last_user,last_date,parent\n";
    // KyProjectID is queried per row while the read snapshot is still open; a negative parent
    // prints as an empty field.
    for (const auto& s : rows)
        out << s->id << ',' << s->KyProjectID(conn) << ',' << CsvField(s->short_descr) << ','
            << CsvField(s->descr) << ',' << CsvField(s->last_user) << ',' << DateText(s->last_date) << ','
            << (s->parent >= 0 ? std::to_string(s->parent) : std::string()) << '\n';
    return 0;
}

// All option checks and the file read happen before connecting, so bad arguments or a bad file
// fail without touching the database.
int Save(const Parsed& p, std::ostream& out, std::ostream& err)
{
    CheckPositional(p, 1);
    const auto replace = Option(p, "--replace");
    const auto project = Option(p, "--project");
    const auto scenario = Option(p, "--scenario");
    if (replace && (project || scenario || Option(p, "--description")))
        throw UsageError("--replace cannot be combined with --project, --scenario or --description");
    if (!replace && (!project || !scenario))
        throw UsageError("save needs --project and --scenario, or --replace");
    // -1 when not replacing; it is read only in the replace branch.
    const int replaceId = replace ? ParseId(*replace, "--replace") : -1;

    // Problems found while reading the file are reported to err.
    WaterUserList users = ReadExchangeFileReporting(p.positional[0], err);
    db::Connection conn(ConnectParamsOf(p));
    db::TKyWnScenario scen;
    if (replace) {
        // The version to replace as it is now; the save checks again, under a
        // lock, that it is still the current one.
        scen.id = replaceId;
        scen.KyLoadScenario(conn);
        // Checked before SaveScenario, so a scenario with no model data is refused before anything
        // is written.
        db::RequireModelData(conn, replaceId);
        scen.SaveScenario(conn, users);
    } else {
        // The callback fills the new scenario's project and names; returning true lets the save go
        // on.
        scen.SaveAsScenario(conn, users, [&](db::TKyWnScenario& s) {
            // Found by its name, or created, when the save runs.
            db::TKyProject prj;
            prj.model = db::KyVelnor;
            prj.short_descr = *project;
            // The project's creator is the connection's user name.
            prj.creator = conn.UserName();
            s.project = prj;
            s.short_descr = *scenario;
            s.descr = Option(p, "--description").value_or("");
            return true;
        });
    }
    // Prints scen.id as it stands after the save.
    out << "Saved " << users.size() << " water users as scenario " << scen.id << '\n';
    return 0;
}

// Loads the scenario and prints its needs table; with --export it also writes the users to an
// exchange file first.
int Load(const Parsed& p, std::ostream& out)
{
    CheckPositional(p, 1);
    const int id = ParseId(p.positional[0], "scenario ID");
    // Defaults to the name of Hm3; VolumeUnitNamed gives an empty result for any name it does not
    // know.
    const auto unit = VolumeUnitNamed(Option(p, "--unit").value_or(VolumeUnitName(VolumeUnit::Hm3)));
    if (!unit)
        throw UsageError("--unit must be hm3 or m3");
    db::Connection conn(ConnectParamsOf(p));
    db::TKyWnScenario scen;
    WaterUserList users;
    scen.LoadScenario(conn, id, users);
    // --cut without --export is refused only after the scenario has been loaded.
    const bool cut = p.flags.count("--cut") > 0;
    if (const auto file = Option(p, "--export")) {
        // Users the file's record cannot hold whole are named and refused,
        // unless --cut says to write them with what fits.
        if (const std::vector<std::string> misfits = ExchangeFileMisfits(users); !misfits.empty() && !cut)
            throw InputError("The exchange file cannot hold these water users whole; nothing was written "
                             "(--cut writes them with what fits):\n" + MisfitsText(misfits));
        // Reached only when every user fits or --cut was given; the mode passed tells the writer
        // which case it is.
        WriteExchangeFile(*file, users, cut ? CutUsers::Cut : CutUsers::Refuse);
    } else if (cut) {
        throw UsageError("--cut is for --export only");
    }
    // The table is printed whether or not a file was exported.
    WriteNeedsTable(out, users, *unit);
    return 0;
}

} // namespace

// Exit codes are 0 on success; 2 for usage, input, missing-record and missing-model-data errors;
// ExitSuperseded (3) when the scenario was replaced or deleted meanwhile; 1 for database and other
// errors.
int RunDbCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        // An empty argument list gives an empty command, which falls through to "missing command".
        const std::string command = args.empty() ? std::string() : args[0];
        if (command == "init")
            return Init(Parse(args, {}), out);
        if (command == "grant")
            return Grant(Parse(args, {}), out);
        if (command == "projects")
            return Projects(Parse(args, {}), out);
        if (command == "scenarios")
            return Scenarios(Parse(args, {"--project"}), out);
        if (command == "save")
            return Save(Parse(args, {"--project", "--scenario", "--description", "--replace"}), out, err);
        if (command == "load")
            return Load(Parse(args, {"--export", "--unit"}, {"--cut"}), out);
        if (command == "--help" || command == "help") {
            out << Usage;
            return 0;
        }
        throw UsageError(command.empty() ? "missing command" : "unknown command '" + command + "'");
    } catch (const UsageError& e) {
        err << "velnor-cli db: " << e.what() << '\n' << Usage;
        return 2;
    } catch (const InputError& e) {
        err << "velnor-cli db: " << e.what() << '\n';
        return 2;
    } catch (const db::ENoRecordError& e) {
        err << "velnor-cli db: " << e.what() << '\n';
        return 2;
    } catch (const db::ENoModelData& e) {
        err << "velnor-cli db: " << e.what() << '\n';
        return 2;
    } catch (const db::EScenarioSuperseded& e) {
        err << "velnor-cli db: " << e.what() << '\n';
        return ExitSuperseded;
    } catch (const pqxx::failure& e) {
        err << "velnor-cli db: database error: " << e.what();
        return 1;
    } catch (const std::exception& e) {
        err << "velnor-cli db: " << e.what() << '\n';
        return 1;
    }
}

} // namespace velnor::cli

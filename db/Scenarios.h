#pragma once

#include "core/Errors.h"
#include "db/Connection.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnor::db {

// The model kinds of the family. A project stores its kind as the value + 1.
enum TKyModel : int {
    KyModel0 = 0,
    KyModel1 = 1,
    KyModel2 = 2,
    KyVelnor = 3,
    KyModel4 = 4,
    KyModel5 = 5,
    KyModel6 = 6,
    KyModel7 = 7,
    KyModel8 = 8,
    KyModel9 = 9,
    KyUnknown = 10,
};

using DateTime = std::chrono::system_clock::time_point;

// Local time of this workstation as the database's timestamp text and back.
std::string FormatTimestamp(DateTime t);
DateTime ParseTimestamp(const std::string& text);

// A project or scenario looked up by identifier has no row.
class ENoRecordError : public VelnorError {
public:
    using VelnorError::VelnorError;
};

// A scenario that holds no data of this model (another model's, or one
// deleted): nothing of it is read, replaced or cleared.
class ENoModelData : public VelnorError {
public:
    using VelnorError::VelnorError;
};

// The version a save would replace is no longer the current one: another
// client saved a newer version of it (or deleted it) meanwhile. Nothing was
// written. `newerId` is the newer version's identifier, -1 when there is none.
class EScenarioSuperseded : public VelnorError {
public:
    EScenarioSuperseded(const std::string& message, int newer) : VelnorError(message), newerId(newer) {}
    int newerId = -1;
};

struct TKyProject {
    int id = -1;
    TKyModel model = KyVelnor;
    std::string descr;
    std::string descr_en;
    std::string short_descr = "new project";
    std::string short_descr_en;
    std::string creator;
    DateTime creation_date = std::chrono::system_clock::now();
    std::string report;
    std::string report_en;

    // Next value of projects_id.
    static int getNewID(Connection& conn);
    // Inserts a row with a new identifier and returns it, in the command's
    // write transaction (committed by it when none is open); does not change
    // `id`. A name or description the client encoding cannot hold is refused.
    int KySaveProject(Connection& conn) const;
    // Deletes this model's project (and, through the database's rules, its
    // scenarios) and commits; refuses (ENoModelData) a project of another model.
    void KyDeleteProject(Connection& conn) const { KyDeleteProject(conn, id); }
    static void KyDeleteProject(Connection& conn, int projectID);
    // Fills the fields from a row of projects (or a join whose first columns of
    // these names are the project's).
    void KyGetProjectData(const pqxx::row& row);
    // Reads the project `id`; ENoRecordError "No project with ID '%d' found".
    void KyLoadProject(Connection& conn);
};

struct TKyScenario {
    int id = -1;
    // The project the scenario belongs to; none until one is loaded or chosen.
    std::optional<TKyProject> project;
    int parent = -1;
    std::string descr;
    std::string descr_en;
    std::string short_descr = "new scenario";
    std::string short_descr_en;
    std::string last_user;
    DateTime last_date = std::chrono::system_clock::now();
    std::string model_version;
    std::string report;
    std::string report_en;

    virtual ~TKyScenario() = default;

    // Next value of scenarios_id.
    static int getNewID(Connection& conn);
    // Whether a scenarios row with `id` exists.
    bool exists(Connection& conn) const;
    // Inserts a new scenarios row for this object (versioned save): when `id`
    // names a stored scenario it becomes `parent`; `id` becomes the new row's.
    // With clearParentScenario the parent is replaced: it must still be the
    // current version of this model's data (it is locked, then checked; else
    // EScenarioSuperseded or ENoModelData), and its model data are cleared.
    // Runs in the command's write transaction. Returns the new id.
    int KySaveScenario(Connection& conn, bool clearParentScenario);
    // The same after storing `project` first (its id becomes the stored one).
    int KySaveScenario(Connection& conn, bool saveProject, bool clearParentScenario);
    // Clears a scenario's data of a model: its side-table row and the
    // gentities rows registered for it. With commitTA in a transaction of its
    // own, committed; otherwise in the command's. Clearing this model's data of
    // a scenario that holds none is refused (ENoModelData) and touches nothing.
    static void KyClearScenario(Connection& conn, int scenarioID, TKyModel model, bool commitTA);
    // Clears this scenario for every model kind (it must hold this model's data).
    void KyClearScenario(Connection& conn, bool commitTA) const;
    // The project column of this scenario's row; 0 without a row.
    int KyProjectID(Connection& conn) const;
    void KyGetScenarioData(const pqxx::row& row);
    // Reads scenario `id` and its project; ENoRecordError
    // "No scenario with ID '%d' found".
    void KyLoadScenario(Connection& conn);
};

// Model number stored in projects.model, and the texts that join the model's
// side table (empty for models whose side table this program does not know).
struct ModelJoin {
    int number = 0;
    std::string str1;
    std::string str2;
};
ModelJoin getSQL(TKyModel model);

// The model of a project; KyUnknown without a row. A stored number outside
// 1..10 is an internal error.
TKyModel getModelFromProjectID(Connection& conn, int projectID);

// The newest project of the model of `wanted` with its name, or `wanted` stored
// as a new project: found or created under a lock on the name, so that clients
// creating the same project at once end with one. In the command's write
// transaction.
TKyProject FindOrCreateProject(Connection& conn, const TKyProject& wanted);

// Locks scenario `scenarioID` against a concurrent save, clear or delete (until
// the command's write transaction ends) and makes sure it is the current version
// of this model's data: EScenarioSuperseded when a newer version replaced it or
// it was deleted, ENoModelData when it never held this model's data,
// ENoRecordError without a row.
void LockCurrentVersion(Connection& conn, int scenarioID);
// While it lives, the command's write transaction keeps its own references: the
// schema's reference triggers return at once for its rows (see
// db/sql/schema.sql), where the database offers that to this role. For rows
// whose parents the transaction itself wrote and checked, and for deletes
// that take each level by the keys of the parents deleted before it.
class TrustedWrites {
public:
    explicit TrustedWrites(Connection& conn);
    ~TrustedWrites();
    TrustedWrites(const TrustedWrites&) = delete;
    TrustedWrites& operator=(const TrustedWrites&) = delete;

private:
    Connection& conn_;
    bool trusted_ = false;
};

// Deletes the model rows of a scenario top down: its wn_scenarios row, its water
// users and groups, then each level by the keys of the rows the level above
// lost, then their gentities. In the command's write transaction.
void ClearWnModelData(Connection& conn, int scenarioID);

// Refuses (as LockCurrentVersion, without locking) a scenario that does not
// hold this model's data, in the command's snapshot.
void RequireModelData(Connection& conn, int scenarioID);

// Lists hold shared references: objects stay valid for whoever keeps them after
// the list is cleared or reloaded.
class TScenariosList {
public:
    // Scenarios of all projects of a model kind, newest save first; without
    // loadAll only those holding the model's data.
    void KyLoadScenarios(Connection& conn, TKyModel model, bool loadAll, bool clearFirst);
    // Scenarios of one project (-1: none), newest save first.
    void KyLoadScenarios(Connection& conn, int projectID, bool loadAll, bool clearFirst);
    void KyLoadScenarios(Connection& conn, const TKyProject* project, bool loadAll, bool clearFirst)
    {
        KyLoadScenarios(conn, project ? project->id : -1, loadAll, clearFirst);
    }
    // The first scenario named exactly `descr` (letter case counts).
    std::shared_ptr<TKyScenario> KyFindByName(const std::string& descr) const;
    // With prjID > 0 the first such scenario of that project.
    std::shared_ptr<TKyScenario> KyFindByName(Connection& conn, const std::string& descr, int prjID) const;

    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::shared_ptr<TKyScenario>& operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void Fill(Connection& conn, const std::string& sql, bool clearFirst);
    std::vector<std::shared_ptr<TKyScenario>> items_;
};

class TProjectsList {
public:
    // The projects of a model kind, newest first.
    void KyLoadProjects(Connection& conn, TKyModel model, bool clearFirst);

    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::shared_ptr<TKyProject>& operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::shared_ptr<TKyProject>> items_;
};

} // namespace velnor::db

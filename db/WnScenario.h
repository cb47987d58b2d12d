#pragma once

#include "core/DataTables.h"
#include "core/WaterUser.h"
#include "db/Connection.h"
#include "db/Scenarios.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velnor::db {

// The four reference tables a scenario load takes from the database.
struct LookupTables {
    std::vector<TStr12R12R12R> IndustRec;
    std::vector<TStrInt12R> AnimalsRec;
    std::vector<TStrInt7R> CropsRec;
    std::vector<TStrInt> MetDataRec;
};

// Reads the reference tables of the database. Throws VelnorError when a table
// breaks the rules the lookups rely on (identifiers 1, 2, 3 ... without gaps,
// 12 monthly rows per branch or animal, 5 curve points per crop).
LookupTables LoadLookupTbls(Connection& conn);
// Makes them the working reference tables (IndustRec, AnimalsRec, CropsRec, MetDataRec).
void InstallLookupTables(LookupTables tables) noexcept;

// What a save gives the working list once it has committed: the new
// gentities.id of every water user (by list position; 0 for groups), the old
// identifiers' new ones (for group members), and the rows of each table.
struct SavedKeys {
    std::vector<int> geoIds;
    std::unordered_map<int, int> oldNew;
    std::vector<std::pair<std::string, std::size_t>> written;
};

// The model data of a scenario (the rows below `scenarios`), streamed by binary
// COPY into the command's write transaction without committing: the
// wn_scenarios row, the water users with their details, the groups and the
// results. The list is not changed: ApplySavedKeys gives it the new
// identifiers after the commit. Throws InputError for what could not be read
// back: a group member that names no water user of the list, an animal,
// branch or crop that the database's reference tables do not hold.
void SaveWnScenario(Connection& conn, int scenid);
SavedKeys SaveWnWaterUsers(Connection& conn, int idscen, const WaterUserList& users);
void SaveWnResults(Connection& conn, int idscen, const WaterUserList& users, SavedKeys& keys);
SavedKeys SaveWnModelData(Connection& conn, int scenid, const WaterUserList& users);
// Every water user takes its new gentities.id as Geo_id, group members
// follow, and groups are renumbered above the largest water-user identifier.
void ApplySavedKeys(WaterUserList& users, const SavedKeys& keys);
// Refreshes the planner's statistics of the tables that grew by a large share
// (more than 1000 rows and a tenth of what the statistics last counted, or
// never counted), so that the next read of a scenario is not planned for nearly
// empty tables. Outside any transaction, after the save's commit, in the
// background (Connection::RunInBackground).
void AnalyzeGrownTables(Connection& conn, const std::vector<std::pair<std::string, std::size_t>>& written);

// The water users of a stored scenario, read in one snapshot with the given
// reference tables:
// water supply, industry, farming, irrigation, then groups (groups numbered
// above the largest water-user identifier). The needs of irrigation users and
// groups are recomputed. Nothing global changes, also on an error.
WaterUserList LoadWnWaterUsers(Connection& conn, int idscen, const LookupTables& tables);

// A stored scenario read whole in one snapshot: its record with its project,
// the database's reference tables and its water users with their needs.
struct LoadedScenario;
// Reads scenario `scenarioID` (see TKyWnScenario::LoadScenario) without
// changing anything global: for a scenario held beside the working one.
LoadedScenario ReadScenario(Connection& conn, int scenarioID);

// Groups take the identifiers above the largest water-user identifier, in list order.
void RenumberGroups(WaterUserList& users);

// Whether scenario `scenarioID` holds this model's data (has a wn_scenarios row).
bool HoldsModelData(Connection& conn, int scenarioID);

// What a save refuses before anything is written: what the core's checks of
// stored water users refuse (a value the editors refuse, a group member that
// names no water user of the list ...), a name the client encoding cannot hold,
// an irrigation user without crops (its method and latitude are stored with
// its crops).
void CheckSavable(Connection& conn, const WaterUserList& users);

// The working scenario record of this model.
class TKyWnScenario : public TKyScenario {
public:
    // Save: stores `users` as a new version of this scenario, which becomes its
    // parent and loses its model data. It must still be the current version
    // (EScenarioSuperseded otherwise: another client saved a newer one). One
    // transaction, committed at the end. On any error it is rolled back and this
    // object and `users` are left exactly as they were.
    void SaveScenario(Connection& conn, WaterUserList& users);

    // Save As. `choose` plays the save dialog on a copy of this object: it sets
    // project, name and description, and returns false when cancelled; it writes
    // nothing. Then, in one transaction: a project without an identifier is found
    // by its name or created (FindOrCreateProject), the new scenarios row is
    // inserted (the previous version keeps its data) and the model data written.
    // Only a save changes this object and `users`. Returns whether it saved.
    // Errors as SaveScenario.
    bool SaveAsScenario(Connection& conn, WaterUserList& users,
                        const std::function<bool(TKyWnScenario&)>& choose);

    // Open: reads scenario `scenarioID` with its project, the reference tables
    // and the water users in one snapshot of the database, and only when all of
    // it has been read replaces this object, `users` and the working reference
    // tables. A scenario that holds no data of this model (another model's, or a
    // version replaced by a newer one) is refused. Reads only.
    void LoadScenario(Connection& conn, int scenarioID, WaterUserList& users);
};

struct LoadedScenario {
    TKyWnScenario scenario;
    LookupTables tables;
    WaterUserList users;
};

// Applies the schema and the reference data where absent and commits; makes
// the role velnor_user (when this role may) and grants it the program's rights.
void ApplySchema(Connection& conn);
// Grants velnor_user to the login role `role` (an administrator's command).
// InputError for a role that does not exist; EPermissionDenied when this
// session may not grant it.
void GrantUserRole(Connection& conn, const std::string& role);

} // namespace velnor::db

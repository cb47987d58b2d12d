#pragma once

#include "WaterUser.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velnor {

// Binary exchange file: one fixed record of RecordSize bytes per water user,
// no header. Texts are stored in ExchangeCodePage().
inline constexpr std::size_t ExchangeRecordSize = 25440;
inline constexpr std::size_t ExchangeSlotSize = 480;
inline constexpr int ExchangeSlots = 51;

// The fixed-size form of a water user: at most 51 consumptors; a slot with
// UnitsNum 0 ends the list.
struct TWaterUserSt : TWaterUserFields {
    std::array<TWaterConsumptor, ExchangeSlots> WatConsRec{};
};

// Copies up to 51 consumptors into the slots; the slots' UnitsNum should be 0 before.
void CopyWatUserRec(const TWaterUser& from, TWaterUserSt& to);
// Fills as many consumptors as `to` already holds (at most 51).
void CopyWatUserRec(const TWaterUserSt& from, TWaterUser& to);

// One line per water user the file cannot hold whole, saying what does not fit
// and why: more than 51 consumptors, or consumptors without units (a reader stops
// at the first slot without units). Empty when every user fits.
std::vector<std::string> ExchangeFileMisfits(const WaterUserList& users);
// The first `shown` lines of a list of misfits, one a line, and how many more there are.
std::string MisfitsText(const std::vector<std::string>& misfits, std::size_t shown = 20);

// What writing does with water users the file cannot hold whole.
enum class CutUsers {
    Refuse, // throw InputError naming them, and write nothing
    Cut,    // write each as the user it becomes with only the consumptors that fit
};

// The list as a file holds it: each misfit keeps the consumptors with units, at most
// the first 51, and its units and needs, and those of the groups holding it, are
// worked out again by the core's operations (a user left without consumptors is
// dropped, and so is a group left without members). Other users are as they were.
WaterUserList CutToExchangeFile(const WaterUserList& users);

// The bytes of a whole file for the list. The list must pass CheckStoredUsers
// (after cutting), as reading the file would require; otherwise, and for a value
// that is not a finite number, throws InputError and writes nothing.
std::string SerializeExchangeData(const WaterUserList& users, CutUsers cut = CutUsers::Refuse);
// Checks and parses a whole file; throws InputError and returns nothing on a
// refused file, so callers replace their list only with a complete result. Every
// water user must pass CheckStoredUsers; the message names the record, the
// water user, the field and the rule. Fewer than 4 bytes throw IoError ("Read
// beyond end of file").
WaterUserList ParseExchangeData(std::string_view bytes);

// Writes through a temporary file beside `path`, renamed over it only when
// complete. Throws IoError, or InputError as SerializeExchangeData.
void WriteExchangeFile(const std::string& path, const WaterUserList& users, CutUsers cut = CutUsers::Refuse);
// Throws IoError when the file cannot be read, InputError when it is refused.
// Bytes after the last whole record are ignored; `ignoredBytes`, when given,
// receives their number.
WaterUserList ReadExchangeFile(const std::string& path, std::size_t* ignoredBytes = nullptr);

} // namespace velnor

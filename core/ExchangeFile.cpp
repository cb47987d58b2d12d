/*
 * Reads and writes the exchange file, a run of fixed-size little-endian records of
 * ExchangeRecordSize bytes, one per water user, each with ExchangeSlots consumptor slots. Writing
 * passes the list through WithListToWrite, which refuses or cuts users the slots cannot hold and
 * runs the stored-user checks. EncodeAll then copies each user into its fixed form and encodes it
 * into a zeroed record; the bytes go to a string or to a temporary file that is renamed over the
 * target. Reading takes the first record's category as a signature, decodes each whole record with
 * its own checks, then checks the list. One shared set of offsets and field visitors drives both
 * directions, so the layout is written and read alike.
 */
#include "ExchangeFile.h"

#include "Checks.h"
#include "Errors.h"
#include "RcrdFuncs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnor {
namespace {

// Put and Get copy the host's own byte order, so this layout is only right on a little-endian
// host.
static_assert(std::endian::native == std::endian::little, "the exchange file is little-endian");

using Record = std::array<char, ExchangeRecordSize>;

namespace offset {
// Byte offsets of the fields within a record. Each monthly table takes 96 bytes, twelve doubles,
// and the consumptor slots start at 960.
constexpr std::size_t Category = 0, GeoId = 4, Toponym = 8, UnitsNum = 252, MethId = 256, Latitude = 264,
                      Height = 272, YearNeeds = 280, TblConsumpt = 288, TblMnthMaxT = 384, TblMnthMinT = 480,
                      TblRelHum = 576, TblRelSun = 672, TblWindSp = 768, TblMonthNeeds = 864, Slots = 960;
namespace slot {
// Byte offsets within one consumptor slot: a short string with room for 100 bytes at 0, then the
// numbers. TblKc spans 64 bytes (eight doubles); the other tables span twelve doubles each.
constexpr std::size_t CnsmpType = 0, CnsmpId = 104, UnitsNum = 108, yearneeds = 112, Sem_day = 120, TblKc = 128,
                      TblIntake = 192, TblDisch = 288, TblConsp = 384;
}
} // namespace offset

// The slots end exactly at the end of the record, so a change to any offset or size that breaks
// this stops the build.
static_assert(offset::Slots + ExchangeSlots * ExchangeSlotSize == ExchangeRecordSize);

// memcpy reads and writes a value at any byte offset of the char buffer, with no alignment or
// aliasing requirement.
template <typename T>
void Put(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
T Get(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <std::size_t N>
void PutReals(char* at, const std::array<double, N>& values)
{
    std::memcpy(at, values.data(), sizeof(double) * N);
}

template <std::size_t N>
void GetReals(const char* at, std::array<double, N>& values)
{
    std::memcpy(values.data(), at, sizeof(double) * N);
}

// A length byte, then the text in the exchange code page, cut to capacity bytes. The length has to
// fit one byte, so capacity stays below 256 (120 and 100 here).
void PutShortString(char* at, std::size_t capacity, const std::string& utf8)
{
    const std::string bytes = Utf8ToCodePage(utf8, ExchangeCodePage());
    const std::size_t len = std::min(bytes.size(), capacity);
    at[0] = static_cast<char>(len);
    std::memcpy(at + 1, bytes.data(), len);
}

std::string GetShortString(const char* at, std::size_t capacity)
{
    // The length byte is clamped to the capacity, so a length byte in the file that is too large
    // cannot read past the field.
    const std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(at[0]), capacity);
    return CodePageToUtf8(std::string_view(at + 1, len), ExchangeCodePage());
}

// A field in its place of the record, either way.
void PutField(char* at, int v)
{
    // An int is always stored as 32 bits, whatever the host's int width.
    Put<int32_t>(at, v);
}
void PutField(char* at, double v)
{
    Put<double>(at, v);
}
template <std::size_t N>
void PutField(char* at, const std::array<double, N>& v)
{
    PutReals(at, v);
}
void GetField(const char* at, int& v)
{
    v = Get<int32_t>(at);
}
void GetField(const char* at, double& v)
{
    v = Get<double>(at);
}
template <std::size_t N>
void GetField(const char* at, std::array<double, N>& v)
{
    GetReals(at, v);
}

// The numbers of a consumptor slot with their offsets in it.
template <typename Consumptor, typename Op>
void EachSlotNumber(Consumptor& c, Op&& op)
{
    using namespace offset::slot;
    op(CnsmpId, c.CnsmpId);
    op(UnitsNum, c.UnitsNum);
    op(yearneeds, c.yearneeds);
    op(Sem_day, c.Sem_day);
    op(TblKc, c.TblKc);
    op(TblIntake, c.TblIntake);
    op(TblDisch, c.TblDisch);
    op(TblConsp, c.TblConsp);
}

// The numbers of a record after its Category, with their offsets.
template <typename User, typename Op>
void EachRecordNumber(User& u, Op&& op)
{
    using namespace offset;
    op(GeoId, u.Geo_id);
    op(UnitsNum, u.UnitsNum);
    op(MethId, u.MethId);
    op(Latitude, u.Latitude);
    op(Height, u.Height);
    op(YearNeeds, u.YearNeeds);
    op(TblConsumpt, u.TblConsumpt);
    op(TblMnthMaxT, u.TblMnthMaxT);
    op(TblMnthMinT, u.TblMnthMinT);
    op(TblRelHum, u.TblRelHum);
    op(TblRelSun, u.TblRelSun);
    op(TblWindSp, u.TblWindSp);
    op(TblMonthNeeds, u.TblMonthNeeds);
}

void EncodeConsumptor(const TWaterConsumptor& c, char* at)
{
    PutShortString(at + offset::slot::CnsmpType, 100, c.CnsmpType);
    EachSlotNumber(c, [at](std::size_t off, const auto& v) { PutField(at + off, v); });
}

void DecodeConsumptor(const char* at, TWaterConsumptor& c)
{
    c.CnsmpType = GetShortString(at + offset::slot::CnsmpType, 100);
    EachSlotNumber(c, [at](std::size_t off, auto& v) { GetField(at + off, v); });
    // The eighth Kc value is set to 0 whatever the file holds; the finite checks likewise look
    // only at the first seven.
    c.TblKc[7] = 0;
}

void EncodeRecord(const TWaterUserSt& st, Record& rec)
{
    // Zeroing makes the padding and every skipped slot zero, so a skipped slot's UnitsNum reads 0
    // and ends the slots a reader takes.
    rec.fill(0);
    char* at = rec.data();
    using namespace offset;
    Put<int32_t>(at + Category, st.Category);
    PutShortString(at + Toponym, 120, st.Toponym);
    EachRecordNumber(st, [at](std::size_t off, const auto& v) { PutField(at + off, v); });
    for (int k = 0; k < ExchangeSlots; ++k) {
        const TWaterConsumptor& c = st.WatConsRec[static_cast<std::size_t>(k)];
        char* slot = at + Slots + ExchangeSlotSize * static_cast<std::size_t>(k);
        // A reader stops at the first slot with zero units. Lists that reach here pass Fits or
        // were cut, so their used slots come first.
        if (c.UnitsNum == 0)
            continue; // an unused slot carries nothing but its zero UnitsNum
        EncodeConsumptor(c, slot);
    }
}

template <std::size_t N>
bool AllFinite(const std::array<double, N>& values, std::size_t count = N)
{
    return std::all_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count),
                       [](double v) { return std::isfinite(v); });
}

bool ConsumptorFinite(const TWaterConsumptor& c)
{
    return std::isfinite(c.yearneeds) && AllFinite(c.TblKc, 7) && AllFinite(c.TblIntake) &&
           AllFinite(c.TblDisch) && AllFinite(c.TblConsp);
}

// The fields and the first `consumptors` consumptors of a water user or its fixed form.
template <typename User>
bool UserFinite(const User& u, std::size_t consumptors)
{
    return std::isfinite(u.Latitude) && std::isfinite(u.Height) && std::isfinite(u.YearNeeds) &&
           AllFinite(u.TblConsumpt) && AllFinite(u.TblMnthMaxT) && AllFinite(u.TblMnthMinT) &&
           AllFinite(u.TblRelHum) && AllFinite(u.TblRelSun) && AllFinite(u.TblWindSp) &&
           AllFinite(u.TblMonthNeeds) &&
           std::all_of(u.WatConsRec.begin(), u.WatConsRec.begin() + static_cast<std::ptrdiff_t>(consumptors),
                       ConsumptorFinite);
}

// Slots a reader takes: the leading ones with units.
std::size_t UsedSlots(const TWaterUserSt& st)
{
    std::size_t used = 0;
    while (used < st.WatConsRec.size() && st.WatConsRec[used].UnitsNum != 0)
        ++used;
    return used;
}

bool KnownCategory(int category)
{
    // Groups may appear as records, but CheckSignature refuses a file whose first record is a
    // group.
    return category == CatGroup || (category >= CatWaterSupply && category <= CatIrrigation);
}

[[noreturn]] void Refuse(std::size_t recordIndex, const std::string& why)
{
    // Records are numbered from 1 in the message.
    throw InputError("Invalid VELNOR file!\nRecord " + std::to_string(recordIndex + 1) + ": " + why);
}

// Reads one whole record into a new water user; refuses what no writer produces.
// Straight into the water user: only the slots a reader takes are decoded.
TWaterUser DecodeUser(const char* at, std::size_t recordIndex)
{
    TWaterUser user;
    using namespace offset;
    // An unknown category is refused before anything else of the record is read.
    user.Category = Get<int32_t>(at + Category);
    if (!KnownCategory(user.Category))
        Refuse(recordIndex, "unknown category " + std::to_string(user.Category) + ".");
    user.Toponym = GetShortString(at + Toponym, 120);
    EachRecordNumber(user, [at](std::size_t off, auto& v) { GetField(at + off, v); });

    std::size_t used = 0;
    // Slots are taken while their UnitsNum is non-zero, up to ExchangeSlots; slots after the first
    // zero are ignored even if they hold data.
    while (used < ExchangeSlots && Get<int32_t>(at + Slots + ExchangeSlotSize * used + offset::slot::UnitsNum) != 0)
        ++used;
    user.WatConsRec.resize(used);
    for (std::size_t k = 0; k < used; ++k)
        DecodeConsumptor(at + Slots + ExchangeSlotSize * k, user.WatConsRec[k]);

    // Non-finite values are refused first; CheckStoredUser then applies the checks a stored user
    // must pass.
    if (!UserFinite(user, used))
        Refuse(recordIndex, "a value is not a finite number.");
    if (auto failure = CheckStoredUser(user))
        Refuse(recordIndex, *failure);
    return user;
}

// What concerns the whole list, once every record has passed its own checks.
void CheckList(const WaterUserList& users)
{
    // The failure's list position is passed as the record index, so the message numbers it from 1
    // like a record.
    if (auto failure = FindStoredUsersFailure(users, false))
        Refuse(failure->position, failure->message);
}

void CheckSignature(const char* first4, std::size_t available)
{
    // Fewer than 4 bytes, an empty file included, is a read error rather than a format error.
    if (available < 4) // no signature to read: a read error, as for any read past the end
        throw IoError("Read beyond end of file");
    const int32_t category = Get<int32_t>(first4);
    // The first record's category is the signature: only water supply to irrigation pass, so a
    // file that starts with a group record is refused as not an exchange file.
    if (category < CatWaterSupply || category > CatIrrigation)
        throw InputError("Invalid VELNOR file!");
}

std::string SystemError(const std::string& what, const std::string& path)
{
    // strerror reads errno, so this must be built right after the failing call, before anything
    // else can set errno.
    return what + " " + path + ": " + std::strerror(errno);
}

class TempFile {
public:
    // The temporary name sits beside the target, in the same directory, so the final rename
    // replaces the target in place.
    explicit TempFile(const std::string& target) : path_(target + ".XXXXXX")
    {
        fd_ = mkstemp(path_.data());
        if (fd_ < 0)
            throw IoError(SystemError("Unable to write to file", target));
        // umask can only be read by setting it, so it is set to 0 and restored at once. mkstemp
        // creates the file with mode 0600; fchmod then gives it the mode an ordinary create would,
        // 0666 less the mask.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    // Without a successful commit, the temporary file is removed and the target is left as it was.
    ~TempFile()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!committed_)
            unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const char* data, std::size_t size, const std::string& target)
    {
        // ::write may write only part of the buffer, so the loop continues from where it stopped;
        // a call interrupted by a signal (EINTR) is retried.
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw IoError(SystemError("Unable to write to file", target));
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void commit(const std::string& target)
    {
        // fd_ is cleared before close, so the destructor never closes the descriptor a second
        // time, even when close fails.
        const int fd = fd_;
        fd_ = -1;
        // The rename is attempted only after close succeeds. On either failure committed_ stays
        // false and the destructor removes the temporary file.
        if (close(fd) != 0 || std::rename(path_.c_str(), target.c_str()) != 0)
            throw IoError(SystemError("Unable to write to file", target));
        committed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

bool Fits(const TWaterUser& user)
{
    // A user fits when its consumptors fit the slots and none has zero units. A zero in the middle
    // would end the slots on reading and drop every consumptor after it.
    return user.WatConsRec.size() <= static_cast<std::size_t>(ExchangeSlots) &&
           std::none_of(user.WatConsRec.begin(), user.WatConsRec.end(),
                        [](const TWaterConsumptor& c) { return c.UnitsNum == 0; });
}

// The list to write: as given, or cut to what the file holds; refused when it
// holds what reading would refuse.
template <typename Write>
void WithListToWrite(const WaterUserList& users, CutUsers cut, Write&& write)
{
    // When all fit, the list is checked and written as given. When some do not, CutUsers::Refuse
    // throws with the misfits and nothing is written; otherwise the cut copy is checked and
    // written.
    const bool allFit = std::all_of(users.begin(), users.end(), Fits);
    if (!allFit && cut == CutUsers::Refuse)
        throw InputError("The exchange file cannot hold these water users whole; nothing was written:\n" +
                         MisfitsText(ExchangeFileMisfits(users)));
    if (allFit) {
        if (auto failure = CheckStoredUsers(users))
            throw InputError(*failure);
        write(users);
        return;
    }
    const WaterUserList cutUsers = CutToExchangeFile(users);
    if (auto failure = CheckStoredUsers(cutUsers))
        throw InputError(*failure);
    write(cutUsers);
}

template <typename Sink>
void EncodeAll(const WaterUserList& users, Sink&& sink)
{
    // One record buffer is reused for every user; it lives on the heap, as a record is several
    // kilobytes.
    auto rec = std::make_unique<Record>();
    std::size_t index = 0;
    for (const TWaterUser& user : users) {
        // Users are numbered from 1 in the refusal message.
        ++index;
        TWaterUserSt st;
        CopyWatUserRec(user, st);
        // Reading refuses such a file, so it is never written.
        if (!UserFinite(st, UsedSlots(st)))
            throw InputError("Water user " + std::to_string(index) + " (\"" + user.Toponym.str() +
                             "\"): a value is not a finite number.");
        EncodeRecord(st, *rec);
        sink(rec->data(), rec->size());
    }
}

} // namespace

void CopyWatUserRec(const TWaterUser& from, TWaterUserSt& to)
{
    // The common fields are copied through the base; at most ExchangeSlots consumptors go into the
    // fixed slots, and only the first n slots of `to` are written.
    static_cast<TWaterUserFields&>(to) = from;
    const std::size_t n = std::min<std::size_t>(from.WatConsRec.size(), ExchangeSlots);
    ConsumptorList slots(n);
    CopyArrayWatConsRec(from.WatConsRec, slots);
    std::copy(slots.begin(), slots.end(), to.WatConsRec.begin());
}

void CopyWatUserRec(const TWaterUserSt& from, TWaterUser& to)
{
    static_cast<TWaterUserFields&>(to) = from;
    // The number of slots taken comes from the current size of to.WatConsRec, capped at
    // ExchangeSlots.
    const std::size_t n = std::min<std::size_t>(to.WatConsRec.size(), ExchangeSlots);
    const ConsumptorList slots(from.WatConsRec.begin(), from.WatConsRec.begin() + static_cast<std::ptrdiff_t>(n));
    CopyArrayWatConsRec(slots, to.WatConsRec);
}

// One line per user that does not fit: the consumptor count when it exceeds the slots, and the ids
// of consumptors with zero units. Seven such consumptors show five ids, then ", ...".
std::vector<std::string> ExchangeFileMisfits(const WaterUserList& users)
{
    std::vector<std::string> misfits;
    for (const TWaterUser& user : users) {
        if (Fits(user))
            continue;
        std::string line = DescribeWaterUser(user) + ":";
        const std::size_t n = user.WatConsRec.size();
        if (n > static_cast<std::size_t>(ExchangeSlots))
            line += " " + std::to_string(n) + " consumptors, of which the file holds " + std::to_string(ExchangeSlots);
        std::string without;
        std::size_t count = 0;
        for (const TWaterConsumptor& c : user.WatConsRec)
            if (c.UnitsNum == 0 && ++count <= 5)
                without += (count > 1 ? ", " : "") + std::to_string(c.CnsmpId);
        if (count > 5)
            without += ", ...";
        if (count > 0)
            line += std::string(n > static_cast<std::size_t>(ExchangeSlots) ? ";" : "") + " " + std::to_string(count) +
                    (count == 1 ? " consumptor" : " consumptors") + " without units (id " + without +
                    "), which the file cannot hold";
        misfits.push_back(std::move(line));
    }
    return misfits;
}

// Up to `shown` lines; with 8 misfits and 5 shown, three are dropped and "... and 3 more" is
// added.
std::string MisfitsText(const std::vector<std::string>& misfits, std::size_t shown)
{
    std::string text;
    for (std::size_t i = 0; i < misfits.size() && i < shown; ++i)
        text += (i ? "\n" : "") + misfits[i];
    if (misfits.size() > shown)
        text += "\n... and " + std::to_string(misfits.size() - shown) + " more";
    return text;
}

WaterUserList CutToExchangeFile(const WaterUserList& users)
{
    // The list must pass the stored-user checks before it is cut.
    if (auto failure = CheckStoredUsers(users))
        throw InputError(*failure);
    WaterUserList work = users;
    // The users taken from the work list: the misfits and the groups holding them.
    std::unordered_set<int> recomputed;
    {
        const GroupRefreshBatch batch(work);
        for (const TWaterUser& user : users) {
            // Groups are skipped in this pass; they are rebuilt from their members in the next.
            if (Fits(user) || user.Category == CatGroup)
                continue;
            // Each misfit keeps its consumptors with units, in order, up to ExchangeSlots, and is
            // stored again through ExToIntRec so its needs follow the kept ones. Every group
            // holding it is marked for rebuilding.
            ConsumptorList kept;
            for (const TWaterConsumptor& c : user.WatConsRec)
                if (c.UnitsNum != 0 && kept.size() < static_cast<std::size_t>(ExchangeSlots))
                    kept.push_back(c);
            recomputed.insert(user.Geo_id);
            for (const TWaterUser* group : users.groupsHolding(user.Geo_id))
                recomputed.insert(group->Geo_id);
            ExToIntRec(work, kept, user.Category, user.Toponym.str(), user.Geo_id, FindWatUsIndxId(work, user.Geo_id));
        }
        // Groups take their members' new needs, as the group panel stores them.
        for (const TWaterUser& user : users) {
            // A group is rebuilt when it does not fit itself or holds a cut member; a fitting
            // group whose members are unchanged is left as it is.
            if (user.Category != CatGroup || (Fits(user) && !recomputed.count(user.Geo_id)))
                continue;
            recomputed.insert(user.Geo_id);
            const int at = FindWatUsIndxId(work, user.Geo_id);
            if (at == NotFound)
                continue; // left without members, and dropped
            // The member list is copied because the group's record in work is rewritten by
            // ExToIntRec below.
            const ConsumptorList members = work[static_cast<std::size_t>(at)].WatConsRec;
            ConsumptorList cons;
            // The group is rebuilt from its members' current records in work, up to ExchangeSlots
            // members; members past that are left out.
            for (const TWaterConsumptor& m : members)
                if (cons.size() < static_cast<std::size_t>(ExchangeSlots))
                    AddExRecGrpAt(cons, work, m.CnsmpId, FindWatUsIndxId(work, m.CnsmpId),
                                  static_cast<int>(cons.size()));
            ExToIntRec(work, cons, CatGroup, user.Toponym.str(), user.Geo_id, at);
        }
    }
    // The batch summed every group afresh; the others keep their stored totals.
    for (std::size_t i = 0; i < work.size(); ++i) {
        const TWaterUser& w = work[i];
        if (w.Category != CatGroup || recomputed.count(w.Geo_id))
            continue;
        // The stored group is found by Geo_id in the original list, and its yearly and monthly
        // needs replace the batch's sums.
        const TWaterUser& stored = users[static_cast<std::size_t>(FindWatUsIndxId(users, w.Geo_id))];
        work.setNeeds(i, stored.YearNeeds, stored.TblMonthNeeds);
    }
    return work;
}

std::string SerializeExchangeData(const WaterUserList& users, CutUsers cut)
{
    std::string bytes;
    WithListToWrite(users, cut, [&bytes](const WaterUserList& list) {
        // Each record adds exactly ExchangeRecordSize bytes, so the reservation is exact.
        bytes.reserve(list.size() * ExchangeRecordSize);
        EncodeAll(list, [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    });
    return bytes;
}

WaterUserList ParseExchangeData(std::string_view bytes)
{
    CheckSignature(bytes.data(), bytes.size());
    // Only whole records are decoded; bytes after the last whole record are ignored and not
    // reported here.
    const std::size_t count = bytes.size() / ExchangeRecordSize;
    WaterUserList users;
    users.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        users.append(DecodeUser(bytes.data() + i * ExchangeRecordSize, i));
    CheckList(users);
    return users;
}

void WriteExchangeFile(const std::string& path, const WaterUserList& users, CutUsers cut)
{
    WithListToWrite(users, cut, [&path](const WaterUserList& list) {
        TempFile file(path);
        EncodeAll(list, [&](const char* data, std::size_t size) { file.write(data, size, path); });
        file.commit(path);
    });
}

WaterUserList ReadExchangeFile(const std::string& path, std::size_t* ignoredBytes)
{
    std::error_code ec;
    // A directory is refused up front with EISDIR, so the message names the cause as for any other
    // read failure.
    if (std::filesystem::is_directory(path, ec)) {
        errno = EISDIR;
        throw IoError(SystemError("Unable to read file", path));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw IoError(SystemError("Unable to read file", path));
    char signature[4];
    in.read(signature, 4);
    CheckSignature(signature, static_cast<std::size_t>(in.gcount()));
    // The signature bytes belong to the first record, so reading starts again from the beginning.
    in.seekg(0);

    // Whole records are read a block at a time; what is left after the last whole
    // one is ignored.
    constexpr std::size_t BlockRecords = 64;
    const auto block = std::make_unique<char[]>(BlockRecords * ExchangeRecordSize);
    WaterUserList users;
    // The file size only sizes the reservation; when it cannot be read, the list just grows as
    // records come in.
    if (const auto size = std::filesystem::file_size(path, ec); !ec)
        users.reserve(static_cast<std::size_t>(size / ExchangeRecordSize));
    std::size_t trailing = 0;
    std::size_t index = 0;
    for (;;) {
        in.read(block.get(), static_cast<std::streamsize>(BlockRecords * ExchangeRecordSize));
        const auto got = static_cast<std::size_t>(in.gcount());
        const std::size_t records = got / ExchangeRecordSize;
        for (std::size_t r = 0; r < records; ++r)
            users.append(DecodeUser(block.get() + r * ExchangeRecordSize, index++));
        // A short block is the last one. A file whose size is an exact multiple of the block ends
        // on a read of 0 bytes, with nothing trailing.
        if (got < BlockRecords * ExchangeRecordSize) {
            trailing = got % ExchangeRecordSize; // bytes that make no whole record
            break;
        }
    }
    // A short read at the end of the file sets only eof and fail; bad marks a real read error.
    if (in.bad())
        throw IoError(SystemError("Unable to read file", path));
    CheckList(users);
    // The caller learns how many trailing bytes were ignored only when it asks for them.
    if (ignoredBytes)
        *ignoredBytes = trailing;
    return users;
}

} // namespace velnor

#pragma once

#include "DataTables.h"
#include "Text.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velnor {

// Water-user categories (values of TWaterUser::Category).
enum : int {
    CatWaterSupply = 1,
    CatFarming = 2,
    CatIndustry = 3,
    CatIrrigation = 4,
    CatGroup = -1,
};

// One kind of animal, industrial branch, crop or group member of a water user.
struct TWaterConsumptor {
    ShortString<100> CnsmpType;
    int CnsmpId = 0;
    int UnitsNum = 0;
    double yearneeds = 0;
    int Sem_day = 0;
    std::array<double, 8> TblKc{};
    Months TblIntake{};
    Months TblDisch{};
    Months TblConsp{};
};

using ConsumptorList = std::vector<TWaterConsumptor>;

// The fields of a water user that its fixed-size exchange form shares.
struct TWaterUserFields {
    int Category = 0;
    int Geo_id = 0;
    ShortString<120> Toponym;
    int UnitsNum = 0;
    int MethId = 0;
    double Latitude = 0;
    double Height = 0;
    double YearNeeds = 0;
    Months TblConsumpt{};
    Months TblMnthMaxT{};
    Months TblMnthMinT{};
    Months TblRelHum{};
    Months TblRelSun{};
    Months TblWindSp{};
    Months TblMonthNeeds{};
};

struct TWaterUser : TWaterUserFields {
    ConsumptorList WatConsRec;
};

// The list of water users of a scenario, in display order. Records are held
// by pointer, so a record stays where it is while the list changes.
//
// Deleting a record leaves a gap in the storage rather than moving the records
// after it: a Fenwick tree over the storage slots counts the records still
// there, which turns a position into a slot and back in logarithmic time. The
// gaps are squeezed out in one pass when they outnumber the records, when the
// storage is full, and before the list is iterated, so deleting thousands of
// records one by one costs about as much as deleting them all at once.
//
// The list keeps an index of its identifiers (the count of each, the last
// slot of each, and which groups hold which member) so that the largest
// identifier and lookups by identifier do not scan it. Reading is const: an
// index, an iterator or back() give a const record. A record changes only
// through edit(i) (or the handle append() returns), and every change made
// through the handle, its Geo_id, Category or members included, counts for the
// lookups made while it is open and after it closes. The handle cannot be
// copied, and a reference taken from it cannot outlive the statement that
// opened it. As with a vector, deleting invalidates iterators.
class WaterUserList {
    using Storage = std::vector<std::unique_ptr<TWaterUser>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TWaterUser;
        using difference_type = std::ptrdiff_t;
        using reference = const TWaterUser&;
        using pointer = const TWaterUser*;

        const_iterator() = default;
        explicit const_iterator(Storage::const_iterator it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        const_iterator& operator++() { ++it_; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++it_; return t; }
        const_iterator& operator--() { --it_; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --it_; return t; }
        const_iterator& operator+=(difference_type n) { it_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { it_ -= n; return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.it_ - b.it_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.it_ <=> b.it_; }

    private:
        // Iterators are handed out on a storage without gaps, so a slot is a position.
        Storage::const_iterator it_{};
    };
    using iterator = const_iterator;

    // A record open for changing, until the handle goes out of scope.
    class Edit {
    public:
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;
        ~Edit();
        TWaterUser& operator*() const& { return user_; }
        // A reference to the record must not outlive its handle.
        TWaterUser& operator*() const&& = delete;
        TWaterUser* operator->() const { return &user_; }

    private:
        friend class WaterUserList;
        Edit(const WaterUserList& list, std::size_t slot);

        const WaterUserList& list_;
        TWaterUser& user_;
    };

    WaterUserList() = default;
    WaterUserList(const WaterUserList& other);
    WaterUserList& operator=(const WaterUserList& other);
    WaterUserList(WaterUserList&& other) noexcept;
    WaterUserList& operator=(WaterUserList&& other) noexcept;

    std::size_t size() const noexcept { return items_.size() - gaps_; }
    bool empty() const noexcept { return size() == 0; }
    const TWaterUser& operator[](std::size_t i) const { return *items_[slotAt(i)]; }
    const TWaterUser& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { squeeze(); return const_iterator(items_.cbegin()); }
    const_iterator end() const { squeeze(); return const_iterator(items_.cend()); }

    // Record i, open for changing.
    Edit edit(std::size_t i) { return Edit(*this, slotAt(i)); }
    // Appends a record (an empty one by default) and opens it.
    Edit append(TWaterUser user = {});
    // Deletes record i, which must not be open.
    void erase(std::size_t i);
    // New entries are empty records; entries past n are released. No record may be open.
    void resize(std::size_t n);
    void reserve(std::size_t n);
    void clear() noexcept;

    // Sets the needs of record i, and nothing else of it.
    void setNeeds(std::size_t i, double yearNeeds, const Months& monthNeeds);

    // The largest Geo_id in use, or 0 when there is none (or all are below 0).
    int largestId() const;
    // Position of the last record with this Geo_id; -1 if none.
    int findLast(int id) const;
    // The groups holding member `id`, once per holding group; empty when none.
    std::vector<const TWaterUser*> groupsHolding(int id) const;
    // Deletes record i and takes it out of the groups that hold it, lowering their
    // totals by its needs. Groups left empty are remembered for takeEmptyGroup().
    void eraseWithMembership(std::size_t i);
    // Position of a group without members, or -1 when there is none.
    int takeEmptyGroup() const;

private:
    std::size_t slotAt(std::size_t position) const
    {
        return gaps_ == 0 ? position : slotOfPosition(position);
    }
    std::size_t slotOfPosition(std::size_t position) const;
    int positionOfSlot(std::size_t slot) const;
    // Adds `change` to the count of records in `slot` (a record comes or goes).
    void countLive(std::size_t slot, int change) const;
    void markWritten(std::size_t slot) const;
    // Takes in the identifier, category and membership of the record in `slot`.
    void look(std::size_t slot) const;
    void sync() const;
    void squeeze() const;
    void rebuildIndex() const;
    void rebuildTree(std::size_t room = 0) const;
    void rebuildGroups() const;
    void forgetId(int id, std::size_t slot) const;
    void noteId(int id, std::size_t slot) const;
    void addMembers(const TWaterUser& group) const;
    void dropMembers(const TWaterUser& group) const;
    int positionOf(const TWaterUser* user) const;
    bool isOpen(const TWaterUser* user) const;
    // Refuses a change of the storage while a record is open.
    void requireNoneOpen(const char* what) const;

    // The records by slot; a deleted record leaves a null slot (a gap) until the
    // next squeeze. Squeezing moves pointers only, so it is allowed on a const list.
    mutable Storage items_;
    mutable std::size_t gaps_ = 0;
    // The Geo_id and Category of every slot as last looked at.
    mutable std::vector<int> seenId_;
    mutable std::vector<int> seenCat_;
    // Slots changed since the last look.
    mutable std::vector<char> written_;
    mutable std::vector<std::size_t> writtenList_;
    // The records open for changing (Edit handles) and their slots: looked at
    // again at every lookup while they are open.
    mutable std::vector<std::pair<const TWaterUser*, std::size_t>> open_;
    // Count of every identifier, for the largest.
    mutable std::map<int, int> idCount_;
    // Fenwick tree (1-based) over the slots: 1 for a record, 0 for a gap or a
    // slot not yet used. It has room for slots beyond the storage's end.
    mutable std::vector<int> liveTree_;
    // Slot of the last record of every identifier; stale after the last of two
    // records with one identifier went or changed.
    mutable std::unordered_map<int, std::size_t> lastAt_;
    mutable bool positionsStale_ = false;
    mutable int staleLookups_ = 0;
    // Member identifier -> the groups holding it (a group once per occurrence),
    // and the groups known to be empty; stale after a group was written.
    mutable std::unordered_map<int, std::vector<TWaterUser*>> holders_;
    mutable std::vector<TWaterUser*> emptyGroups_;
    mutable bool groupsStale_ = true;
};

// The identifier of a new water user where `largest` is the largest Geo_id in
// use (0 when there is none or all are below 0): one more; throws VelnorError
// when the largest is already the greatest integer.
int NewWUIdAfter(int largest);
// One more than the largest Geo_id in the list (and 0), as NewWUIdAfter.
int NewWUId(const WaterUserList& users);
// Index of the (last) water user with this Geo_id; NotFound if none.
int FindWatUsIndxId(const WaterUserList& users, int id);
// Whether a consumptor of the list has CnsmpId == id; index gets the first such
// position or -1.
bool Exist_cons(const ConsumptorList& cons, int id, int& index);

void CopyWatUserRec(const TWaterUser& from, TWaterUser& to);
// Throws VelnorError "CopyArrayWatUserRec <> Lengths" when the lengths differ.
void CopyArrayWatUserRec(const WaterUserList& from, WaterUserList& to);
// Copies min(from.size(), to.size()) consumptors; TblKc entry 7 is not copied.
void CopyArrayWatConsRec(const ConsumptorList& from, ConsumptorList& to);

// Deletes users[irec] and takes it out of every group that holds it.
void DelRecordData(WaterUserList& users, int irec);
// Deletes every group without members.
void DelEmptyGrp(WaterUserList& users);
// Deletes consumptor irec of the list.
void DelConsRecord(ConsumptorList& cons, int irec);

} // namespace velnor

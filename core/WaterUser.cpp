/*
 * Keeps the scenario's water users in display order, while letting callers delete, append and
 * change records through handles without renumbering on every change. Records live in the slots of
 * items_. A deletion leaves a null gap, and a Fenwick tree over the live slots converts between
 * display positions and slots until squeeze closes the gaps. Changes made through an Edit handle
 * are not seen at once: closing a handle queues its slot, and sync, which the lookups and edits
 * call first, rereads the identifier and category of queued and still-open slots into the
 * identifier counts, the last-slot index and the lazily rebuilt group membership index. The free
 * functions build deletions that also update the groups holding a deleted member, and record
 * copies, on top of this list.
 */
#include "WaterUser.h"

#include "Errors.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <stdexcept>
#include <string>

namespace velnor {

// Copies only live records, so the copy has no gaps, and then indexes it from scratch; open
// handles are not carried over.
WaterUserList::WaterUserList(const WaterUserList& other)
{
    items_.reserve(other.size());
    for (const auto& item : other.items_)
        if (item)
            items_.push_back(std::make_unique<TWaterUser>(*item));
    rebuildIndex();
}

WaterUserList& WaterUserList::operator=(const WaterUserList& other)
{
    if (this != &other) {
        // Refused while a handle is open, since replacing the records would destroy the record
        // that handle refers to.
        requireNoneOpen("replaced");
        // Copying first means that a throw during the copy leaves this list untouched.
        WaterUserList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The members start empty, and the move assignment then takes over the other list's state.
WaterUserList::WaterUserList(WaterUserList&& other) noexcept
{
    *this = std::move(other);
}

WaterUserList& WaterUserList::operator=(WaterUserList&& other) noexcept
{
    if (this == &other)
        return *this;
    // Handles refer to the list they were opened on, so neither list may have one open.
    assert(open_.empty() && other.open_.empty());
    items_ = std::move(other.items_);
    gaps_ = other.gaps_;
    seenId_ = std::move(other.seenId_);
    seenCat_ = std::move(other.seenCat_);
    written_ = std::move(other.written_);
    writtenList_ = std::move(other.writtenList_);
    idCount_ = std::move(other.idCount_);
    liveTree_ = std::move(other.liveTree_);
    lastAt_ = std::move(other.lastAt_);
    positionsStale_ = other.positionsStale_;
    staleLookups_ = other.staleLookups_;
    holders_ = std::move(other.holders_);
    emptyGroups_ = std::move(other.emptyGroups_);
    groupsStale_ = other.groupsStale_;
    // The source is left as an empty, usable list.
    other.clear();
    return *this;
}

WaterUserList::Edit::Edit(const WaterUserList& list, std::size_t slot) : list_(list), user_(*list.items_[slot])
{
    // Registers the record and its slot as open; sync rereads open records every time, since the
    // caller may change them at any moment.
    list_.open_.emplace_back(&user_, slot);
}

WaterUserList::Edit::~Edit()
{
    // The latest opened is usually the first closed.
    auto& open = list_.open_;
    // Searches from the newest entry; the first entry found for this record is removed, and its
    // slot is queued for the next sync.
    for (auto it = open.end(); it != open.begin();) {
        --it;
        if (it->first == &user_) {
            const std::size_t slot = it->second;
            open.erase(it);
            list_.markWritten(slot);
            return;
        }
    }
}

WaterUserList::Edit WaterUserList::append(TWaterUser user)
{
    // Pending changes are folded in first, so the identifier index is current before noteId adds
    // to it.
    sync();
    // countLive needs tree index slot + 1 to lie inside the tree, so the tree must be larger than
    // items_.size() + 1.
    if (items_.size() + 1 >= liveTree_.size()) {
        squeeze();
        if (items_.size() + 1 >= liveTree_.size()) // there were no gaps to make room
            rebuildTree();
    }
    // The new record goes at the end of storage, so it takes the last display position.
    const std::size_t slot = items_.size();
    countLive(slot, +1);
    items_.push_back(std::make_unique<TWaterUser>(std::move(user)));
    const TWaterUser& added = *items_.back();
    seenId_.push_back(added.Geo_id);
    seenCat_.push_back(added.Category);
    written_.push_back(0);
    // A later slot wins in lastAt_, so this record becomes the one findLast returns for its
    // identifier.
    noteId(added.Geo_id, slot);
    // The index does not know the members of a new group until it is rebuilt.
    if (added.Category == CatGroup)
        groupsStale_ = true;
    return Edit(*this, slot);
}

void WaterUserList::erase(std::size_t i)
{
    sync();
    const std::size_t s = slotAt(i);
    // Deleting an open record would destroy the record its handle refers to.
    if (isOpen(items_[s].get()))
        throw std::logic_error("A water user open for changing cannot be deleted");
    forgetId(seenId_[s], s);
    countLive(s, -1);
    // If the group index is current, the deleted group's entries are removed now; if it is stale,
    // the next rebuild will not see the group anyway.
    if (seenCat_[s] == CatGroup && !groupsStale_) {
        const TWaterUser* group = items_[s].get();
        dropMembers(*group);
        emptyGroups_.erase(std::remove(emptyGroups_.begin(), emptyGroups_.end(), group), emptyGroups_.end());
    }
    items_[s].reset();
    ++gaps_;
    // Gaps at the end are simply dropped; their slots are free again.
    while (!items_.empty() && !items_.back()) {
        items_.pop_back();
        seenId_.pop_back();
        seenCat_.pop_back();
        written_.pop_back();
        --gaps_;
    }
    // Squeezing once gaps outnumber records keeps storage at no more than twice the number of
    // records.
    if (gaps_ > size())
        squeeze();
}

void WaterUserList::resize(std::size_t n)
{
    requireNoneOpen("resized");
    // The gaps are closed first, so the n records kept are the first n in display order.
    squeeze();
    if (n < items_.size()) {
        items_.resize(n);
    } else {
        items_.reserve(n);
        while (items_.size() < n)
            items_.push_back(std::make_unique<TWaterUser>());
    }
    // Rebuilds every index, because records were dropped or added without noteId or forgetId.
    rebuildIndex();
}

void WaterUserList::reserve(std::size_t n)
{
    // Reserving all the parallel containers keeps n appends from reallocating them. rebuildTree
    // assumes there are no gaps, so with gaps the tree is left as it is.
    items_.reserve(n);
    seenId_.reserve(n);
    seenCat_.reserve(n);
    written_.reserve(n);
    lastAt_.reserve(n);
    // Room in the tree for n records, so appending them rebuilds nothing.
    if (gaps_ == 0 && liveTree_.size() < n + 2)
        rebuildTree(n);
}

void WaterUserList::clear() noexcept
{
    // Clearing with a handle open would destroy the record that handle refers to.
    assert(open_.empty());
    items_.clear();
    gaps_ = 0;
    seenId_.clear();
    seenCat_.clear();
    written_.clear();
    writtenList_.clear();
    idCount_.clear();
    liveTree_.clear();
    lastAt_.clear();
    positionsStale_ = false;
    staleLookups_ = 0;
    holders_.clear();
    emptyGroups_.clear();
    groupsStale_ = false;
}

void WaterUserList::setNeeds(std::size_t i, double yearNeeds, const Months& monthNeeds)
{
    // Needs are not indexed, so they are written directly, without sync and without queueing the
    // slot.
    TWaterUser& user = *items_[slotAt(i)];
    user.YearNeeds = yearNeeds;
    user.TblMonthNeeds = monthNeeds;
}

int WaterUserList::largestId() const
{
    sync();
    // idCount_ holds only identifiers in use, and its last key is the largest. An empty list, or
    // one with only negative identifiers, gives 0.
    return idCount_.empty() ? 0 : std::max(0, idCount_.rbegin()->first);
}

int WaterUserList::findLast(int id) const
{
    sync();
    if (positionsStale_) {
        // After deletions a few lookups scan the identifiers; more rebuild the index.
        if (++staleLookups_ <= 8) {
            for (std::size_t s = seenId_.size(); s-- > 0;)
                if (items_[s] && seenId_[s] == id)
                    return positionOfSlot(s);
            return -1;
        }
        // lastAt_ is rebuilt over all slots, skipping gaps; later slots overwrite earlier ones, so
        // each identifier maps to its last slot.
        lastAt_.clear();
        for (std::size_t s = 0; s < seenId_.size(); ++s)
            if (items_[s])
                lastAt_[seenId_[s]] = s;
        positionsStale_ = false;
        staleLookups_ = 0;
    }
    // An identifier that is not present gives -1.
    const auto it = lastAt_.find(id);
    return it == lastAt_.end() ? -1 : positionOfSlot(it->second);
}

std::vector<const TWaterUser*> WaterUserList::groupsHolding(int id) const
{
    sync();
    // Group members may have changed through handles, so a stale index is rebuilt before it is
    // read.
    if (groupsStale_)
        rebuildGroups();
    std::vector<const TWaterUser*> groups;
    // holders_ can list a group once for each of its member entries with this identifier; the
    // duplicates are dropped here.
    const auto it = holders_.find(id);
    if (it != holders_.end())
        for (const TWaterUser* g : it->second)
            if (std::find(groups.begin(), groups.end(), g) == groups.end())
                groups.push_back(g);
    return groups;
}

void WaterUserList::eraseWithMembership(std::size_t i)
{
    sync();
    if (groupsStale_)
        rebuildGroups();
    // The record's identifier and needs are saved before erase destroys it.
    const TWaterUser& gone = *items_[slotAt(i)];
    const int goneId = gone.Geo_id;
    const double goneYear = gone.YearNeeds;
    const Months goneMonths = gone.TblMonthNeeds;
    // erase removes the record from the group index when the record is itself a group.
    erase(i);

    // A group that is open is marked stale again at every sync, so the index is checked afresh
    // before holders_ is read.
    sync();
    if (groupsStale_)
        rebuildGroups();
    const auto found = holders_.find(goneId);
    if (found == holders_.end())
        return;
    // Each group is handled once even if it lists the identifier several times, and only the first
    // matching member is removed from it.
    std::vector<TWaterUser*> groups;
    for (TWaterUser* g : found->second)
        if (std::find(groups.begin(), groups.end(), g) == groups.end())
            groups.push_back(g);
    std::vector<TWaterUser*>& holders = found->second;
    for (TWaterUser* group : groups) {
        auto& members = group->WatConsRec;
        const auto member = std::find_if(members.begin(), members.end(),
                                         [goneId](const TWaterConsumptor& c) { return c.CnsmpId == goneId; });
        if (member == members.end())
            continue;
        // The group's unit count drops by one, and its year and month needs drop by the values
        // saved from the deleted record.
        members.erase(member);
        group->UnitsNum -= 1;
        group->YearNeeds -= goneYear;
        for (std::size_t m = 0; m < 12; ++m)
            group->TblMonthNeeds[m] -= goneMonths[m];
        // One holder entry is removed per handled group, matching the one member removed from it.
        holders.erase(std::find(holders.begin(), holders.end(), group));
        // A group left with no members is queued, and DelEmptyGrp later finds it through
        // takeEmptyGroup.
        if (members.empty())
            emptyGroups_.push_back(group);
    }
    // The identifier's entry disappears once no group holds it.
    if (holders.empty())
        holders_.erase(goneId);
}

int WaterUserList::takeEmptyGroup() const
{
    sync();
    if (groupsStale_)
        rebuildGroups();
    // The first empty group is reported but stays queued; deleting it through erase is what
    // removes it from the queue.
    return emptyGroups_.empty() ? -1 : positionOf(emptyGroups_.front());
}

// The slot holding record `position`: the smallest slot s with position + 1
// records in slots 0 .. s, found by walking down the tree.
std::size_t WaterUserList::slotOfPosition(std::size_t position) const
{
    // step starts at the largest power of two below the tree size.
    std::size_t step = 1;
    while (step * 2 < liveTree_.size())
        step *= 2;
    std::size_t at = 0;
    // remaining counts the records still to pass. A node is taken only while it holds fewer than
    // remaining, so at stops at the last index whose prefix holds fewer than position + 1 records.
    // Example: with slots 0, 2 and 3 live and position 1, at reaches 2 (one record in slots 0 and
    // 1), so slot 2 is returned.
    int remaining = static_cast<int>(position) + 1;
    for (; step > 0; step /= 2) {
        const std::size_t next = at + step;
        if (next < liveTree_.size() && liveTree_[next] < remaining) {
            at = next;
            remaining -= liveTree_[next];
        }
    }
    return at; // tree index at + 1 is slot at
}

void WaterUserList::countLive(std::size_t slot, int change) const
{
    // t & (~t + 1) isolates the lowest set bit of t; adding it climbs to each tree node whose
    // range covers the slot.
    for (std::size_t t = slot + 1; t < liveTree_.size(); t += t & (~t + 1))
        liveTree_[t] += change;
}

// The number of records in the slots before `slot`.
int WaterUserList::positionOfSlot(std::size_t slot) const
{
    // With no gaps, positions and slots coincide, and the tree is not read.
    if (gaps_ == 0)
        return static_cast<int>(slot);
    int before = 0;
    // Removing the lowest set bit each time walks the ranges that cover tree indices 1..slot,
    // which stand for slots 0..slot-1.
    for (std::size_t t = slot; t > 0; t -= t & (~t + 1))
        before += liveTree_[t];
    return before;
}

// The written_ flag keeps a slot from being queued twice between syncs.
void WaterUserList::markWritten(std::size_t slot) const
{
    if (!written_[slot]) {
        written_[slot] = 1;
        writtenList_.push_back(slot);
    }
}

void WaterUserList::look(std::size_t s) const
{
    const TWaterUser& user = *items_[s];
    // An identifier changed through a handle is moved, in idCount_ and lastAt_, from its old value
    // to its new one.
    if (user.Geo_id != seenId_[s]) {
        forgetId(seenId_[s], s);
        noteId(user.Geo_id, s);
        seenId_[s] = user.Geo_id;
    }
    // The members of a group changed through a handle are not known.
    if (seenCat_[s] == CatGroup || user.Category == CatGroup)
        groupsStale_ = true;
    seenCat_[s] = user.Category;
}

void WaterUserList::sync() const
{
    // Each queued slot has its flag cleared and is reread once; then the queue is emptied.
    for (const std::size_t s : writtenList_) {
        written_[s] = 0;
        look(s);
    }
    writtenList_.clear();
    // Open records are reread on every sync, since their handles may still change them.
    for (const auto& [user, slot] : open_)
        look(slot);
}

// Moves the records over the gaps, keeping their order, and renumbers the slots.
void WaterUserList::squeeze() const
{
    if (gaps_ == 0)
        return;
    sync();
    std::size_t to = 0;
    for (std::size_t s = 0; s < items_.size(); ++s) {
        if (!items_[s])
            continue;
        if (to != s) {
            // Open handles follow their record to its new slot.
            for (auto& entry : open_)
                if (entry.second == s)
                    entry.second = to;
            items_[to] = std::move(items_[s]);
            seenId_[to] = seenId_[s];
            seenCat_[to] = seenCat_[s];
        }
        ++to;
    }
    items_.resize(to);
    seenId_.resize(to);
    seenCat_.resize(to);
    // sync has emptied the written queue, so every flag is reset.
    written_.assign(to, 0);
    gaps_ = 0;
    // The tree and lastAt_ are rebuilt for the renumbered slots.
    rebuildTree();
}

void WaterUserList::rebuildIndex() const
{
    const std::size_t n = items_.size();
    // Every slot must hold a record, because items_[i] is dereferenced for each i.
    gaps_ = 0;
    seenId_.resize(n);
    seenCat_.resize(n);
    written_.assign(n, 0);
    writtenList_.clear();
    idCount_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        seenId_[i] = items_[i]->Geo_id;
        seenCat_[i] = items_[i]->Category;
        ++idCount_[seenId_[i]];
    }
    rebuildTree();
    // Group contents are not read here; the group index is rebuilt on first use.
    groupsStale_ = true;
}

// The tree over a storage without gaps, with room for as many slots again (and
// at least `room`), and the last slot of every identifier afresh.
void WaterUserList::rebuildTree(std::size_t room) const
{
    const std::size_t n = items_.size();
    // Twice the number of records (or room, if larger) plus 1025 entries leaves space for many
    // appends before append has to rebuild again.
    liveTree_.assign(std::max(2 * n, room) + 1025, 0);
    // Linear build: index t gets 1 when slot t - 1 holds a record, and each node's finished total
    // is then added to its parent t + (t & -t).
    for (std::size_t t = 1; t < liveTree_.size(); ++t) {
        if (t <= n)
            ++liveTree_[t];
        const std::size_t up = t + (t & (~t + 1));
        if (up < liveTree_.size())
            liveTree_[up] += liveTree_[t];
    }
    // Slots are visited in order, so the last slot of each identifier wins.
    lastAt_.clear();
    for (std::size_t s = 0; s < n; ++s)
        lastAt_[seenId_[s]] = s;
    positionsStale_ = false;
    staleLookups_ = 0;
}

void WaterUserList::rebuildGroups() const
{
    holders_.clear();
    emptyGroups_.clear();
    for (const auto& item : items_) {
        if (!item || item->Category != CatGroup)
            continue;
        addMembers(*item);
        // Empty groups are queued in storage order.
        if (item->WatConsRec.empty())
            emptyGroups_.push_back(item.get());
    }
    groupsStale_ = false;
}

void WaterUserList::forgetId(int id, std::size_t slot) const
{
    const auto count = idCount_.find(id);
    // idCount_ must already hold id; every seenId_ value was added by an earlier noteId.
    const bool last = --count->second == 0;
    if (last)
        idCount_.erase(count);
    // A stale lastAt_ will be rebuilt whole, so it is not kept up to date.
    if (positionsStale_)
        return;
    const auto it = lastAt_.find(id);
    // Only the slot recorded as the identifier's last matters; deleting an earlier slot changes
    // nothing here.
    if (it == lastAt_.end() || it->second != slot)
        return;
    if (last)
        lastAt_.erase(it);
    else
        positionsStale_ = true; // an earlier record has it too
}

void WaterUserList::noteId(int id, std::size_t slot) const
{
    ++idCount_[id];
    if (positionsStale_)
        return;
    // A new slot replaces the recorded one only if it is later.
    const auto [it, added] = lastAt_.try_emplace(id, slot);
    if (!added)
        it->second = std::max(it->second, slot);
}

void WaterUserList::addMembers(const TWaterUser& group) const
{
    // holders_ stores mutable pointers, so eraseWithMembership can change the groups it finds.
    auto* g = const_cast<TWaterUser*>(&group);
    for (const TWaterConsumptor& c : group.WatConsRec)
        holders_[c.CnsmpId].push_back(g);
}

void WaterUserList::dropMembers(const TWaterUser& group) const
{
    for (const TWaterConsumptor& c : group.WatConsRec) {
        const auto it = holders_.find(c.CnsmpId);
        if (it == holders_.end())
            continue;
        auto& groups = it->second;
        const auto g = std::find(groups.begin(), groups.end(), &group);
        if (g != groups.end())
            groups.erase(g);
        // An identifier that no group holds any more is removed from holders_.
        if (groups.empty())
            holders_.erase(it);
    }
}

bool WaterUserList::isOpen(const TWaterUser* user) const
{
    return std::any_of(open_.begin(), open_.end(), [user](const auto& entry) { return entry.first == user; });
}

void WaterUserList::requireNoneOpen(const char* what) const
{
    if (!open_.empty())
        throw std::logic_error(std::string("A list of water users cannot be ") + what +
                               " while one of them is open for changing");
}

int WaterUserList::positionOf(const TWaterUser* user) const
{
    // Linear scan of the slots by address; the result is -1 when the record is not in the list.
    for (std::size_t s = 0; s < items_.size(); ++s)
        if (items_[s].get() == user)
            return positionOfSlot(s);
    return -1;
}

int NewWUIdAfter(int largest)
{
    // largest + 1 would overflow int, so when the maximum identifier is in use no new one is
    // given.
    if (largest == std::numeric_limits<int>::max())
        throw VelnorError("No new water-user identifier: " + std::to_string(largest) + " is in use");
    return largest + 1;
}

int NewWUId(const WaterUserList& users)
{
    return NewWUIdAfter(users.largestId());
}

int FindWatUsIndxId(const WaterUserList& users, int id)
{
    const int at = users.findLast(id);
    // findLast reports absence as -1, which callers of this function see as NotFound.
    return at < 0 ? NotFound : at;
}

bool Exist_cons(const ConsumptorList& cons, int id, int& index)
{
    // Finds the first consumptor with that identifier; index is -1 when there is none.
    const auto it = std::find_if(cons.begin(), cons.end(), [id](const TWaterConsumptor& c) { return c.CnsmpId == id; });
    index = it == cons.end() ? -1 : static_cast<int>(it - cons.begin());
    return index >= 0;
}

void CopyWatUserRec(const TWaterUser& from, TWaterUser& to)
{
    if (&from == &to)
        return;
    // Copies the TWaterUserFields part first, then the consumptors separately.
    static_cast<TWaterUserFields&>(to) = from;
    // The target is sized first, because CopyArrayWatConsRec copies only as many entries as both
    // lists have.
    to.WatConsRec.resize(from.WatConsRec.size());
    CopyArrayWatConsRec(from.WatConsRec, to.WatConsRec);
}

void CopyArrayWatUserRec(const WaterUserList& from, WaterUserList& to)
{
    // An empty source returns before the size check and leaves any target unchanged.
    if (from.empty())
        return;
    if (from.size() != to.size())
        throw VelnorError("CopyArrayWatUserRec <> Lengths");
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Writing through an edit handle lets the list see changed identifiers and categories at
        // its next sync.
        const auto user = to.edit(i);
        CopyWatUserRec(from[i], *user);
    }
}

void CopyArrayWatConsRec(const ConsumptorList& from, ConsumptorList& to)
{
    if (&from == &to)
        return;
    // Only the shorter length is copied; any extra target entries keep their old values.
    const std::size_t n = std::min(from.size(), to.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TWaterConsumptor& src = from[i];
        TWaterConsumptor& dst = to[i];
        dst.CnsmpType = src.CnsmpType;
        dst.CnsmpId = src.CnsmpId;
        dst.UnitsNum = src.UnitsNum;
        dst.yearneeds = src.yearneeds;
        dst.Sem_day = src.Sem_day;
        // Copies the first 7 crop-coefficient values, the length that a curve needs.
        std::copy_n(src.TblKc.begin(), 7, dst.TblKc.begin());
        dst.TblIntake = src.TblIntake;
        dst.TblDisch = src.TblDisch;
        dst.TblConsp = src.TblConsp;
    }
}

void DelRecordData(WaterUserList& users, int irec)
{
    // irec is checked against the display size before the deletion.
    if (irec < 0 || static_cast<std::size_t>(irec) >= users.size())
        throw VelnorError("List index out of bounds (" + std::to_string(irec) + ")");
    users.eraseWithMembership(static_cast<std::size_t>(irec));
}

void DelEmptyGrp(WaterUserList& users)
{
    // Deleting a group can empty another one that held the group's identifier;
    // the list remembers every group so emptied.
    for (int at = users.takeEmptyGroup(); at >= 0; at = users.takeEmptyGroup())
        DelRecordData(users, at);
}

void DelConsRecord(ConsumptorList& cons, int irec)
{
    // A list of 0 or 1 entries is emptied whatever irec is, without a bounds check.
    if (cons.size() < 2) {
        cons.clear();
        return;
    }
    if (irec < 0 || static_cast<std::size_t>(irec) >= cons.size())
        throw VelnorError("List index out of bounds (" + std::to_string(irec) + ")");
    cons.erase(cons.begin() + irec);
}

} // namespace velnor

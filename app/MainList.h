#pragma once

#include "core/WaterUser.h"

#include <QString>

#include <cstddef>

namespace velnor::app {

// The main list's side of editing, as the editing dispatch sees it (the main
// window provides it).
class MainList {
public:
    virtual ~MainList() = default;
    // Whether the group panel is open (then no editor opens).
    virtual bool groupPanelOpen() const { return false; }
    // The category text of the main list's hidden column 1 for water user
    // recordNr ("1", "2", "3", "4" or "-1"); empty when there is no such row.
    virtual QString mainListCategory(int recordNr) const;
    // Copies the members of group recordNr into WatConsRec, lists them in the
    // group panel and opens it.
    virtual void openGroupPanel(int recordNr) { (void)recordNr; }
};

inline QString MainList::mainListCategory(int recordNr) const
{
    if (recordNr < 0 || std::size_t(recordNr) >= WatUserRec.size())
        return {};
    return QString::number(WatUserRec[std::size_t(recordNr)].Category);
}

} // namespace velnor::app

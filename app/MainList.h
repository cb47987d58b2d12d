#pragma once

namespace velnor::app {

// The main list's side of editing, as the editing dispatch sees it (the main
// window provides it).
class MainList {
public:
    virtual ~MainList() = default;
    // Whether the group panel is open (then no editor opens).
    virtual bool groupPanelOpen() const { return false; }
    // Copies the members of group recordNr into the scenario's WatConsRec,
    // lists them in the group panel and opens it.
    virtual void openGroupPanel(int recordNr) { (void)recordNr; }
};

} // namespace velnor::app

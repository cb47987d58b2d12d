// The group panel of the main window: a group's members are picked from the
// main list, listed in StrGrdGroup, and stored with Enter.

#include "app/FrmMain.h"

#include "core/Checks.h"
#include "core/RcrdFuncs.h"
#include "widgets/EditorSupport.h"
#include "widgets/KyStringGrid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velnor::app {

using ui::TKyStringGrid;

// Builds and runs the group panel under the main list. buildGroupPanel lays out the name box, the
// Insert, Delete, Enter and Exit buttons and the StrGrdGroup grid. SelGroup (a new group) or
// openGroupPanel (a stored one) fills the scenario's WatConsRec with the members, and
// refreshGroupData mirrors that list below a header row. Insert copies rows picked in the main
// list, Delete removes rows picked in the panel, and Enter stores the members and name as a group
// record. Throughout, a selectedRec_ of -1 marks a group that has no record yet.
void TFormMain::buildGroupPanel(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(tr("Group name"), panel);
    label->setObjectName(QStringLiteral("Label1"));
    bar->addWidget(label);
    grpName_ = new QLineEdit(panel);
    grpName_->setObjectName(QStringLiteral("grpName"));
    // Enter in the name box stores the group, as the Enter button does.
    connect(grpName_, &QLineEdit::returnPressed, this,
            [this] { ui::Guarded(prompter_, this, [this] { ToolBtnEnterClick(); }); });
    bar->addWidget(grpName_, 1);
    QStyle* s = style();
    const auto addButton = [&](const char* name, const QString& hint, const QIcon& icon,
                               void (TFormMain::*handler)()) {
        bar->addWidget(makeToolButton(panel, name, hint, icon, handler));
    };
    addButton("ToolBtnInsert", tr("Insert"), s->standardIcon(QStyle::SP_ArrowDown), &TFormMain::ToolBtnInsertClick);
    addButton("ToolBtnDelete", tr("Delete"), s->standardIcon(QStyle::SP_TrashIcon), &TFormMain::ToolBtnDeleteClick);
    addButton("ToolBtnEnter", tr("Enter"), s->standardIcon(QStyle::SP_DialogApplyButton),
              &TFormMain::ToolBtnEnterClick);
    bar->addStretch();
    addButton("ToolButton2", tr("Exit"), s->standardIcon(QStyle::SP_DialogCloseButton), &TFormMain::ToolButton2Click);
    layout->addLayout(bar);
    strGrdGroup_ = new TKyStringGrid(panel);
    strGrdGroup_->setObjectName(QStringLiteral("StrGrdGroup"));
    layout->addWidget(strGrdGroup_, 1);
}

// Opening gives the panel its remembered height and the list the rest: a 500-pixel splitter with
// height 130 gets {370, 130}, and one under 130 gives the list 0. While the panel is open, the
// file, user, help and results menus and every MainToolBar button are disabled; closing enables
// them again.
void TFormMain::SetGroupListStatus(TGroupListStatus status)
{
    groupListStatus_ = status;
    const bool open = status == gls_ready;
    if (open) {
        strGrdGroup_->setCells(0, 0, QStringLiteral("Category"));
        strGrdGroup_->setCells(3, 0, QStringLiteral("Toponym"));
        strGrdGroup_->setCells(4, 0, QStringLiteral("Units"));
        strGrdGroup_->setCells(5, 0, QStringLiteral("Needs (hm3/y)"));
        panel2_->show();
        const int total = splitter1_->height();
        splitter1_->setSizes({std::max(total - strGrdGroupHeight_, 0), strGrdGroupHeight_});
    } else {
        panel2_->hide();
    }
    strGrdGroup_->setEnabled(open);
    for (QAction* a : {mnFile_->menuAction(), mnUser_->menuAction(), mnHelp_->menuAction(),
                        mnResultsMenu_->menuAction()})
        a->setEnabled(!open);
    for (QToolButton* b : findChild<QToolBar*>(QStringLiteral("MainToolBar"))->findChildren<QToolButton*>())
        b->setEnabled(!open);
    // Closing the panel leaves the menus and buttons as the list's rules want them.
    if (!open)
        refreshMenu();
}

// The height is stored only while the panel is open, so SetGroupListStatus reuses the last open
// panel's height.
void TFormMain::Splitter1Moved()
{
    if (groupListStatus_ == gls_ready && splitter1_->sizes().size() == 2)
        SetStrGrdGroupHeight(splitter1_->sizes()[1]);
}

// The new group starts with no members, and selectedRec_ of -1 tells ToolBtnEnterClick to create a
// record.
void TFormMain::SelGroup()
{
    scenario_.WatConsRec.clear();
    selectedRec_ = -1;
    refreshGroupData();
    SetGroupListStatus(gls_ready);
}

// Record numbers out of range are ignored. The members are copied, so Insert and Delete change
// only the copy until Enter stores it.
void TFormMain::openGroupPanel(int recordNr)
{
    const WaterUserList& users = scenario_.WatUserRec;
    if (recordNr < 0 || std::size_t(recordNr) >= users.size())
        return;
    const TWaterUser& group = users[std::size_t(recordNr)];
    ConsumptorList& members = scenario_.WatConsRec;
    members.assign(group.WatConsRec.size(), TWaterConsumptor{});
    CopyArrayWatConsRec(group.WatConsRec, members);
    selectedRec_ = recordNr;
    refreshGroupData();
    SetGroupListStatus(gls_ready);
}

// Member i goes to row i+1, so three members give four rows. A member whose CnsmpId matches no
// water user gets a blank row and no category.
void TFormMain::refreshGroupData()
{
    TKyStringGrid& g = *strGrdGroup_;
    g.setFixedRows(0);
    g.setRowCount(1);
    grpName_->clear();
    const WaterUserList& users = scenario_.WatUserRec;
    const ConsumptorList& members = scenario_.WatConsRec;
    const int n = int(members.size());
    g.setRowCount(n + 1);
    groupRowCategories_.assign(std::size_t(n), std::nullopt);
    for (int i = 0; i < n; ++i) {
        const int index = FindWatUsIndxId(users, members[std::size_t(i)].CnsmpId);
        if (index == NotFound) {
            g.setRow(i + 1, {QString(), QString(), QString(), QString(), QString(), QString()});
            continue;
        }
        const TWaterUser& u = users[std::size_t(index)];
        groupRowCategories_[std::size_t(i)] = u.Category;
        const int t = FindWatUsTypeIndxId(u.Category);
        g.setRow(i + 1, {t == NotFound ? QString() : QString::fromStdString(WatUsTypRec[std::size_t(t)].Name),
                         QString::number(u.Category), QString::number(u.Geo_id),
                         ui::FromModel(u.Toponym.str()), QString::number(u.UnitsNum),
                         ui::FixedText("%7.3f", u.YearNeeds)});
    }
    // The header row is fixed only when a member row follows it.
    if (g.RowCount() > 1)
        g.setFixedRows(1);
    // The name box stays empty when selectedRec_ points past the list.
    if (selectedRec_ < 0)
        grpName_->setText(QStringLiteral("new Group"));
    else if (std::size_t(selectedRec_) < users.size())
        grpName_->setText(ui::FromModel(users[std::size_t(selectedRec_)].Toponym.str()));
}

// Main-list row r shows users[r - 1], so picking rows 2 to 4 offers users 1 to 3, and a pick of
// only header row 0 does nothing. Rows past the list, users for which CheckGroupMember holds, and
// ids already among the members are skipped.
void TFormMain::ToolBtnInsertClick()
{
    const ui::TGridRect sel = strGrdAllNeeds_->Selection();
    if (sel.Bottom == 0)
        return;
    const WaterUserList& users = scenario_.WatUserRec;
    ConsumptorList& members = scenario_.WatConsRec;
    for (int r = std::max(sel.Top, 1); r <= sel.Bottom; ++r) {
        if (std::size_t(r - 1) >= users.size() || CheckGroupMember(users[std::size_t(r - 1)]))
            continue;
        const int id = users[std::size_t(r - 1)].Geo_id;
        int at = -1;
        if (!Exist_cons(members, id, at)) {
            AddExRecGrp(members, users, id, 1, int(members.size()));
            refreshGroupData();
        }
    }
}

// Deleting bottom-up keeps the remaining indices valid: rows 2 to 3 delete members[2] and then
// members[1].
void TFormMain::ToolBtnDeleteClick()
{
    const ui::TGridRect sel = strGrdGroup_->Selection();
    if (sel.Bottom == 0)
        return;
    ConsumptorList& members = scenario_.WatConsRec;
    for (int r = sel.Bottom; r >= std::max(sel.Top, 1); --r)
        if (std::size_t(r - 1) < members.size())
            DelConsRecord(members, r - 1);
    refreshGroupData();
}

// A new group gets a fresh id and an empty record at the end of the list, while a stored group
// keeps its Geo_id and index. The panel closes only after a successful store.
void TFormMain::ToolBtnEnterClick()
{
    WaterUserList& users = scenario_.WatUserRec;
    int id = 0;
    const bool isNew = selectedRec_ < 0;
    if (isNew) {
        id = NewWUId(users); // may refuse; nothing is reserved yet
        selectedRec_ = int(users.size());
        users.append();
    } else {
        id = users[std::size_t(selectedRec_)].Geo_id;
    }
    const std::string name = ui::ToModel(grpName_->text());
    try {
        users.edit(std::size_t(selectedRec_))->Toponym = name;
        ExToIntRec(users, scenario_.WatConsRec, CatGroup, name, id, selectedRec_);
    } catch (...) {
        // A new group that could not be stored leaves no empty record behind.
        if (isNew) {
            users.erase(std::size_t(selectedRec_));
            selectedRec_ = -1;
        }
        // The error still reaches the caller, and a selectedRec_ of -1 makes another Enter retry
        // the group as new.
        throw;
    }
    refreshForm();
    SetGroupListStatus(gls_invisible);
    SetScenarioChanged(true);
}

// Closing does not store; WatConsRec keeps its edits until SelGroup or openGroupPanel replaces
// them.
void TFormMain::ToolButton2Click()
{
    SetGroupListStatus(gls_invisible);
}

} // namespace velnor::app

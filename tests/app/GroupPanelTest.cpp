/*
 * Exercises the main form's group panel, where a group of water users is assembled and stored.
 * Each test starts from users A, B and C (Geo_ids 1 to 3, the last two with one consumptor each)
 * and a group G (Geo_id 4) whose only member is user 1. The panel is opened with SelGroup,
 * openGroupPanel or the edit dispatch, then driven with list selections and the Insert, Delete,
 * Enter and Exit buttons. The panel's working members are read from the fixture's WatConsRec. The
 * stored group's own WatConsRec and YearNeeds are read from its WatUserRec entry.
 */
#include "MainFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>

using namespace velnor;
using namespace velnor::test;

namespace {

class GroupTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        // The main list holds the header at row 0, then A, B, C and G at rows 1 to 4. That is why
        // the row selections below start at 1, and why record index 3 is G.
        load({MakeUser(CatWaterSupply, 1, "A", 0.25), MakeUser(CatFarming, 2, "B", 0.5, 1),
              MakeUser(CatIndustry, 3, "C", 1.0, 1), MakeGroup(4, "G", {1})});
        // MakeGroup leaves G's needs at 0; ExitLeavesTheStoredGroupAsItWas expects 0.25 here, A's
        // needs, before the form lists the users.
        RefreshYrNeeds(WatUserRec);
        main->refreshForm();
    }
    ui::TKyStringGrid& group() const { return *main->StrGrdGroup(); }
    // Keeps the working members' order, so the comparisons check order as well as content.
    std::vector<int> memberIds() const
    {
        std::vector<int> ids;
        for (const auto& c : WatConsRec)
            ids.push_back(c.CnsmpId);
        return ids;
    }
};

} // namespace

TEST_F(GroupTest, NewGroupOpensEmptyAndInsertAddsSelectedUsersOnce)
{
    main->SelGroup();
    EXPECT_EQ(main->groupListStatus(), app::gls_ready);
    EXPECT_EQ(main->grpName()->text(), QStringLiteral("new Group"));
    // A new group shows only the fixed header row; Cells takes the column first, then the row.
    EXPECT_EQ(group().RowCount(), 1);
    EXPECT_EQ(group().Cells(0, 0), QStringLiteral("Category"));
    EXPECT_EQ(group().Cells(5, 0), QStringLiteral("Needs (hm3/y)"));

    selectListRows(1, 3);
    main->ToolBtnInsertClick();
    EXPECT_EQ(memberIds(), (std::vector<int>{1, 2, 3}));
    // Three members plus the header row.
    EXPECT_EQ(group().RowCount(), 4);
    EXPECT_EQ(group().FixedRows(), 1);
    // Column 0 of grid row 2 is the second member, B, whose category is Farming.
    EXPECT_EQ(group().Cells(0, 2), QStringLiteral("Farming"));
    EXPECT_EQ(group().Cells(3, 3), QStringLiteral("C"));
    // Inserting the same selection again must not add duplicates.
    main->ToolBtnInsertClick();
    EXPECT_EQ(memberIds(), (std::vector<int>{1, 2, 3}));
}

TEST_F(GroupTest, InsertSkipsGroupsAndTheHeaderRowAndResetsTheName)
{
    main->SelGroup();
    main->grpName()->setText(QStringLiteral("typed"));
    // The selection covers list row 0 and G's row 4, but only users 1 to 3 are added, so neither
    // the header nor a group becomes a member.
    main->StrGrdAllNeeds()->SelectAll(); // header row and the group G included
    main->ToolBtnInsertClick();
    EXPECT_EQ(memberIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(main->grpName()->text(), QStringLiteral("new Group"));
}

TEST_F(GroupTest, EnterStoresANewGroupWithTheSumOfItsMembers)
{
    main->SelGroup();
    // Rows 2 and 3 are B (0.5) and C (1.0), so the stored group needs 0.5 + 1.0 = 1.5.
    selectListRows(2, 3);
    main->ToolBtnInsertClick();
    main->grpName()->setText(QStringLiteral("Coast"));
    main->ToolBtnEnterClick();
    EXPECT_EQ(main->groupListStatus(), app::gls_invisible);
    ASSERT_EQ(WatUserRec.size(), 5u);
    // The new group is appended as the fifth record and shown on list row 5, with 2 members.
    EXPECT_EQ(listRow(5).mid(0, 5), (QStringList{"Group (2)", "-1", "5", "Coast", "2"}));
    EXPECT_DOUBLE_EQ(WatUserRec[4].YearNeeds, 1.5);
    EXPECT_EQ(list().Cells(5, 5), QStringLiteral("1.500"));
    EXPECT_TRUE(main->scenarioChanged());
    EXPECT_TRUE(main->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(GroupTest, EnterInTheNameBoxStoresTheGroupAsTheEnterButtonDoes)
{
    // The window must be shown and active for the key clicks to reach the name box.
    main->show();
    QApplication::setActiveWindow(main.get());
    main->SelGroup();
    selectListRows(1, 2);
    main->ToolBtnInsertClick();
    main->grpName()->setFocus();
    main->grpName()->selectAll();
    QTest::keyClicks(main->grpName(), QStringLiteral("Coast"));
    QTest::keyClick(main->grpName(), Qt::Key_Return);
    EXPECT_EQ(main->groupListStatus(), app::gls_invisible);
    ASSERT_EQ(WatUserRec.size(), 5u);
    EXPECT_EQ(listRow(5).mid(0, 5), (QStringList{"Group (2)", "-1", "5", "Coast", "2"}));
}

TEST_F(GroupTest, EditingAGroupFromTheListOpensThePanelWithItsMembers)
{
    main->setSelectedRec(3);
    // Editing a selected group record opens the panel on a copy of its members: [1], the user A.
    main->mnEditClick(); // through the editing dispatch
    ASSERT_EQ(main->groupListStatus(), app::gls_ready);
    EXPECT_EQ(main->grpName()->text(), QStringLiteral("G"));
    EXPECT_EQ(memberIds(), (std::vector<int>{1}));
    EXPECT_EQ(group().Cells(3, 1), QStringLiteral("A"));
    // Menus and tool bar are off while the panel is open.
    for (QAction* a : main->menuBar()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(button("btnWaterSupply")->isEnabled());
    EXPECT_FALSE(button("btnOpen")->isEnabled());
    // Refreshing the form while the panel is open must not re-enable the tool buttons.
    main->refreshForm();
    EXPECT_FALSE(button("btnOpen")->isEnabled());

    selectListRows(2, 2);
    main->ToolBtnInsertClick();
    // Columns 0 to 5 of grid row 1 are the first member, A, so deleting the selection leaves only
    // B.
    group().setSelection({0, 1, 5, 1});
    main->ToolBtnDeleteClick();
    EXPECT_EQ(memberIds(), (std::vector<int>{2}));
    main->ToolBtnEnterClick();
    // Enter on an existing group replaces it in place: there are still four records, G keeps its
    // Geo_id and name, and its needs become B's 0.5.
    ASSERT_EQ(WatUserRec.size(), 4u);
    EXPECT_EQ(WatUserRec[3].Geo_id, 4);
    EXPECT_EQ(WatUserRec[3].Toponym, "G");
    EXPECT_DOUBLE_EQ(WatUserRec[3].YearNeeds, 0.5);
    EXPECT_TRUE(button("btnOpen")->isEnabled());
    EXPECT_TRUE(action("mnDelete")->isEnabled());
}

TEST_F(GroupTest, EnterOnAGroupWithoutMembersDeletesIt)
{
    // Opens G's panel directly, without the edit dispatch.
    main->openGroupPanel(3);
    group().setSelection({0, 1, 5, 1});
    main->ToolBtnDeleteClick();
    EXPECT_TRUE(WatConsRec.empty());
    main->ToolBtnEnterClick();
    EXPECT_EQ(WatUserRec.size(), 3u);
    // The header row plus the three remaining users.
    EXPECT_EQ(list().RowCount(), 4);
}

TEST_F(GroupTest, ExitLeavesTheStoredGroupAsItWas)
{
    main->openGroupPanel(3);
    selectListRows(1, 3);
    main->ToolBtnInsertClick();
    // Exit drops the three inserted members and leaves the stored copy and the scenario's changed
    // flag untouched.
    main->ToolButton2Click();
    EXPECT_EQ(main->groupListStatus(), app::gls_invisible);
    ASSERT_EQ(WatUserRec[3].WatConsRec.size(), 1u);
    EXPECT_DOUBLE_EQ(WatUserRec[3].YearNeeds, 0.25);
    EXPECT_FALSE(main->scenarioChanged());
}

TEST_F(GroupTest, GroupListShowsHm3WhileTheMainListShowsM3)
{
    WatUserRec.clear();
    load({MakeUser(CatWaterSupply, 1, "A", 0.012), MakeUser(CatWaterSupply, 2, "B", 0.0005)});
    // The main list column 5 shows m3: 0.012 hm3 becomes 12000.000.
    EXPECT_EQ(list().Cells(5, 1), QStringLiteral("12000.000"));
    main->SelGroup();
    selectListRows(1, 2);
    main->ToolBtnInsertClick();
    EXPECT_EQ(group().Cells(5, 1), QStringLiteral("  0.012"));
    // The group grid keeps hm3 with three decimals, right-aligned in seven characters; 0.0005
    // shows as 0.001.
    EXPECT_EQ(group().Cells(5, 2), QStringLiteral("  0.001"));
}

TEST_F(GroupTest, PanelReopensWithTheHeightTheSplitterGaveIt)
{
    main->resize(528, 500);
    main->show();
    QApplication::processEvents();
    // Before the panel has ever been shown, the stored group grid height is 130.
    EXPECT_EQ(main->StrGrdGroupHeight(), 130);
    auto* panel = main->findChild<QWidget*>(QStringLiteral("Panel2"));
    EXPECT_TRUE(panel->isHidden());
    main->SelGroup();
    QApplication::processEvents();
    EXPECT_EQ(panel->height(), 130);
    auto* splitter = main->findChild<QSplitter*>(QStringLiteral("Splitter1"));
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    // Keeps the splitter's total so that only the split moves, giving the panel 200.
    splitter->setSizes({total - 200, 200});
    // Recording the height from the splitter is what lets the next opening restore 200 instead of
    // 130.
    main->Splitter1Moved();
    EXPECT_EQ(main->StrGrdGroupHeight(), 200);
    main->ToolButton2Click();
    main->SelGroup();
    QApplication::processEvents();
    EXPECT_EQ(panel->height(), 200);
}

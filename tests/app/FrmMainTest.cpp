/*
 * Exercises the main window's list, menus, tool buttons, caption, selection, deletion, keyboard
 * focus, help, about box and preferences through the MainTest fixture. Tests fill WatUserRec with
 * load(...), which rebuilds the list, then call handlers directly or send simulated mouse and key
 * events, and read back list cells, column widths, action states and the prompter's log. Row 0 of
 * the list is the header, so scenario record i shows on row i + 1. A press on the header gives
 * selectedRec -1 and one below the rows gives -2. Tests that check widths, pixels or focus show
 * the window and process events, because these settle only after layout.
 */
#include "MainFixture.h"

#include "FormChecks.h"
#include "app/FrmPref.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace velnor;
using namespace velnor::test;

namespace {
// Actions that need at least one water user: disabled in an empty scenario and enabled once a
// single user is loaded.
const char* const kDisabledWhenEmpty[] = {"mnNew", "mnSave", "mnSaveAs", "mnExport", "mnEdit",
                                          "mnDelete", "mnGroup", "mnResults"};
// Actions that stay enabled with or without users.
const char* const kAlwaysAvailable[] = {"mnOpen", "mnImport", "mnExit", "mnWaterSupply", "mnFarming",
                                        "mnIndustry", "mnIrrigation", "mnVelnorHelp", "mnAbout"};
} // namespace

TEST_F(MainTest, EmptyScenarioHidesTheListAndDisablesWhatNeedsUsers)
{
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR"));
    EXPECT_EQ(main->formCaption(), QStringLiteral("Velnor"));
    EXPECT_EQ(main->selectedRec(), -1);
    EXPECT_EQ(main->volumeUnit(), VolumeUnit::Hm3);
    // Forces a rebuild so that the hidden list and the "No water users defined" label reflect the
    // empty scenario.
    main->refreshForm();
    EXPECT_TRUE(list().isHidden());
    auto* label = main->findChild<QLabel*>(QStringLiteral("LblNoWaterUsers"));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("No water users defined"));
    EXPECT_EQ(main->volumeUnit(), VolumeUnit::Hm3);
    for (const char* name : kDisabledWhenEmpty)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    for (const char* name : kAlwaysAvailable)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char* name : {"btnNew", "btnSave", "btnGroup", "btnResults"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    for (const char* name : {"btnOpen", "btnWaterSupply", "btnFarming", "btnIndustry", "btnIrrigation"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;

    // One user is enough to enable everything that was disabled, to show the list and to hide the
    // label.
    load({MakeUser(CatWaterSupply, 1, "Town", 1.0)});
    for (const char* name : kDisabledWhenEmpty)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char* name : {"btnNew", "btnSave", "btnGroup", "btnResults"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(list().isHidden());
    EXPECT_TRUE(label->isHidden());
}

TEST_F(MainTest, TheWindowStartsAt528PixelsAndWidensWithTheToponyms)
{
    load({MakeUser(CatWaterSupply, 1, "A water supply user with a long name that the list cuts", 1)});
    main->show();
    QApplication::processEvents();
    EXPECT_EQ(main->width(), 528);
    EXPECT_EQ(main->minimumWidth(), 528);
    EXPECT_GE(main->maximumWidth(), 1366);
    EXPECT_TRUE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Column 3, the toponym column, is the one fitted to the width, so widening from 528 to 900
    // pixels adds all 372 pixels to it alone.
    const int toponym = list().ColWidths(3);
    main->resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(list().ColWidths(3), toponym + 372);
    for (int c : {0, 4, 5})
        EXPECT_EQ(list().ColWidths(c), (std::array{78, 0, 0, 0, 65, 85})[std::size_t(c)]) << c;
}

TEST_F(MainTest, TheResultsButtonLooksDisabledWithoutWaterUsers)
{
    // Lightness of the darkest drawn pixel of the button's icon.
    const auto darkest = [this](QIcon::Mode mode) {
        // Renders the icon at 20 pixels in the given mode and returns the lowest lightness among
        // pixels that are more than half opaque, or 255 if none are.
        const QImage image = button("btnResults")->icon().pixmap(20, mode).toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 128)
                    darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        return darkest;
    };
    EXPECT_FALSE(button("btnResults")->isEnabled());
    EXPECT_FALSE(action("mnResults")->isEnabled());
    // Disabled, the icon is drawn pale (lightness at least 170); normal, it has a dark pixel (at
    // most 100).
    EXPECT_GE(darkest(QIcon::Disabled), 170);
    EXPECT_LE(darkest(QIcon::Normal), 100);
}

TEST_F(MainTest, ListRowsShowCategoryCountsUnitsAndNeeds)
{
    load({MakeUser(CatWaterSupply, 1, "Town", 0.5, 0, 1200), MakeUser(CatFarming, 2, "Farm", 0.25, 3, 40),
          MakeUser(CatIndustry, 3, "Mill", 0.125, 1, 2), MakeUser(CatIrrigation, 4, "Plain", 2.0, 2, 300),
          MakeGroup(5, "Both", {1, 2})});
    // Column 0 shows the category, and for every category but water supply the count in
    // parentheses; needs are shown with three decimals in the chosen volume unit.
    EXPECT_EQ(listRow(0), (QStringList{"Category", "Category id", "WaterUser id", "Toponym", "Units",
                                       "Needs (hm3/y)"}));
    EXPECT_EQ(listRow(1), (QStringList{"Water Supply", "1", "1", "Town", "1200", "0.500"}));
    EXPECT_EQ(listRow(2), (QStringList{"Farming (3)", "2", "2", "Farm", "40", "0.250"}));
    EXPECT_EQ(listRow(3), (QStringList{"Industry (1)", "3", "3", "Mill", "2", "0.125"}));
    EXPECT_EQ(listRow(4), (QStringList{"Irrigation (2)", "4", "4", "Plain", "300", "2.000"}));
    // The group's needs cell is not compared, only its first five columns; its category id reads
    // -1.
    EXPECT_EQ(listRow(5).mid(0, 5), (QStringList{"Group (2)", "-1", "5", "Both", "2"}));
    EXPECT_EQ(list().RowCount(), 6);
    EXPECT_EQ(list().FixedRows(), 1);
    EXPECT_EQ(list().FitColToWidth(), 3);
    const int widths[] = {78, 0, 0, 0, 65, 85};
    for (int c : {0, 1, 2, 4, 5})
        EXPECT_EQ(list().ColWidths(c), widths[c]) << c;
}

TEST_F(MainTest, VolumeUnitFollowsTheTotalOfTheNonGroupUsers)
{
    // Each case lists the needs of the water-supply users in hm3, whether a group is added, and
    // the unit, header and first needs cell expected.
    struct Case {
        std::vector<double> needs;
        bool withGroup;
        const char* unit;
        const char* header;
        const char* first;
    } cases[] = {
        {{0.012, 0.038}, false, "m3", "Needs (m3/y)", "12000.000"},
        {{0.012, 0.088}, false, "hm3", "Needs (hm3/y)", "0.012"},
        {{0.012, 0.038}, true, "m3", "Needs (m3/y)", "12000.000"}, // the group's 0.05 is not counted
        {{0.0004}, false, "m3", "Needs (m3/y)", "400.000"},
    };
    for (const Case& c : cases) {
        // Cleared each round so user ids restart at 1 and the group can name members 1 and 2.
        WatUserRec.clear();
        std::vector<TWaterUser> users;
        int id = 0;
        for (double n : c.needs)
            users.push_back(MakeUser(CatWaterSupply, ++id, "u", n));
        if (c.withGroup) {
            TWaterUser g = MakeGroup(++id, "g", {1, 2});
            g.YearNeeds = 0.05;
            users.push_back(g);
        }
        load(std::move(users));
        EXPECT_STREQ(VolumeUnitName(main->volumeUnit()), c.unit);
        // The preferences form's unit combo box follows the chosen unit too.
        EXPECT_EQ(main->FormPref()->CmbUnits()->currentText(), QString::fromLatin1(c.unit));
        EXPECT_EQ(list().Cells(5, 0), QString::fromLatin1(c.header));
        EXPECT_EQ(list().Cells(5, 1), QString::fromLatin1(c.first));
    }
}

TEST_F(MainTest, NeedsUseTheUsersDecimalSeparator)
{
    // The needs cell uses the default locale's decimal comma; the C locale is restored afterwards
    // for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    load({MakeUser(CatWaterSupply, 1, "Town", 1.5)});
    EXPECT_EQ(list().Cells(5, 1), QStringLiteral("1,500"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(MainTest, CategoryColumnKeepsItsColourAndBlackTextInSelectedRows)
{
    load({MakeUser(CatWaterSupply, 1, "Town", 1), MakeUser(CatIrrigation, 2, "Plain", 1, 1)});
    main->resize(528, 300);
    main->show();
    QApplication::processEvents();
    selectListRows(1, 2);
    QApplication::processEvents();
    const QImage image = list().viewport()->grab().toImage();
    const int y1 = list().rowViewportPosition(0) + 3;
    const int y2 = list().rowViewportPosition(1) + 3;
    // Forty pixels into the toponym column, past the short text, so the sampled pixel is row
    // background.
    const int xText = list().columnViewportPosition(3) + 40; // beyond the toponym's text
    // x = 70 lies inside the 78-pixel category column, which keeps the category colour even in
    // selected rows.
    EXPECT_EQ(QColor(image.pixel(70, y1)), QColor(136, 255, 255));
    EXPECT_EQ(QColor(image.pixel(70, y2)), QColor(100, 200, 100));
    // The selection colour appears outside the category column.
    EXPECT_EQ(QColor(image.pixel(xText, y1)), QColor(0, 64, 128)); // selection colour elsewhere
    EXPECT_EQ(*app::CategoryColor(CatGroup), QColor(255, 128, 128));
    EXPECT_EQ(*app::CategoryColor(CatFarming), QColor(255, 255, 170));
    EXPECT_EQ(*app::CategoryColor(CatIndustry), QColor(194, 172, 126));
    // Category 0 has no colour.
    EXPECT_FALSE(app::CategoryColor(0).has_value());
}

TEST_F(MainTest, CaptionShowsTheNameAndTheChangedMark)
{
    // The caption is the scenario name with " *" added while the scenario is marked as changed;
    // the default name is "Velnor".
    main->SetScenarioChanged(false);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Velnor"));
    main->SetScenarioChanged(true);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Velnor *"));
    main->SetFormCaption(QStringLiteral("north.bin"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("north.bin *"));
    main->SetScenarioChanged(false);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("north.bin"));
}

TEST_F(MainTest, DeleteRemovesTheSelectedRowsAfterConfirmation)
{
    load({MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1), MakeUser(CatWaterSupply, 3, "C", 1),
          MakeUser(CatWaterSupply, 4, "D", 1), MakeUser(CatWaterSupply, 5, "E", 1)});
    // List rows 2 to 4 are records 1 to 3, users B, C and D.
    selectListRows(2, 4);
    prompter.answers = {ui::Answer::No};
    main->mnDeleteClick();
    EXPECT_EQ(WatUserRec.size(), 5u);
    EXPECT_EQ(prompter.questions(), QStringList{"Delete selected records!"});
    EXPECT_FALSE(main->scenarioChanged());

    // A box closed by its title bar deletes nothing either.
    prompter.answers = {ui::Answer::Cancel};
    main->mnDeleteClick();
    EXPECT_EQ(WatUserRec.size(), 5u);

    prompter.answers = {ui::Answer::Yes};
    main->mnDeleteClick();
    ASSERT_EQ(WatUserRec.size(), 2u);
    EXPECT_EQ(WatUserRec[0].Toponym, "A");
    EXPECT_EQ(WatUserRec[1].Toponym, "E");
    EXPECT_TRUE(main->scenarioChanged());
    // Two users left plus the header row.
    EXPECT_EQ(list().RowCount(), 3);
}

TEST_F(MainTest, DeletingTheLastMemberOfAGroupAboveTheSelectionDeletesTheRightUsers)
{
    // The group's only member is C; deleting C removes the group in front of
    // B, which must still be the next user deleted.
    load({MakeGroup(10, "G", {3}), MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1),
          MakeUser(CatWaterSupply, 3, "C", 1), MakeUser(CatWaterSupply, 4, "D", 1)});
    // Rows 3 and 4 are users B and C. Removing C empties the group at index 0, which shifts B's
    // index, and the test checks that B is still the one deleted.
    selectListRows(3, 4);
    prompter.defaultAnswer = ui::Answer::Yes;
    main->mnDeleteClick();
    ASSERT_EQ(WatUserRec.size(), 2u);
    EXPECT_EQ(WatUserRec[0].Toponym, "A");
    EXPECT_EQ(WatUserRec[1].Toponym, "D");
}

TEST_F(MainTest, DeletingAGroupsOnlyMemberRemovesTheGroup)
{
    load({MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1), MakeGroup(3, "G", {1})});
    // Row 1 is user A, the group's only member, so the group goes with it and only B remains.
    selectListRows(1, 1);
    prompter.defaultAnswer = ui::Answer::Yes;
    main->mnDeleteClick();
    ASSERT_EQ(WatUserRec.size(), 1u);
    EXPECT_EQ(WatUserRec[0].Toponym, "B");
}

TEST_F(MainTest, MousePressesSetSelectedRecOnlyWhileTheGroupPanelIsClosed)
{
    std::vector<int> edited;
    // Only the fifth edit command is set; it records the record index it is asked to edit, so
    // edits triggered by mnEditClick and double clicks can be counted.
    main->setEditCommands({{}, {}, {}, {}, [&](int rec) { edited.push_back(rec); }});
    load({MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1)});
    main->resize(528, 400);
    main->show();
    QApplication::processEvents();
    const QPoint origin = list().viewport()->pos();
    // The press lands in the second data row, so selectedRec becomes record 1, and both
    // mnEditClick and a double click edit it.
    main->StrGrdAllNeedsMouseDown(Qt::LeftButton, origin.x() + 100, origin.y() + 18 + 4);
    EXPECT_EQ(main->selectedRec(), 1);
    main->mnEditClick();
    main->StrGrdAllNeedsDblClick();
    EXPECT_EQ(edited, (std::vector<int>{1, 1}));

    // A right press on the header line clears selectedRec to -1, and mnEditClick then edits
    // nothing.
    main->StrGrdAllNeedsMouseDown(Qt::RightButton, origin.x() + 100, origin.y() - 6); // header line
    EXPECT_EQ(main->selectedRec(), -1);
    main->mnEditClick();
    // A press below the last row gives -2, and the double click edits nothing.
    main->StrGrdAllNeedsMouseDown(Qt::LeftButton, origin.x() + 100, origin.y() + 200); // below the rows
    EXPECT_EQ(main->selectedRec(), -2);
    main->StrGrdAllNeedsDblClick();
    EXPECT_EQ(edited.size(), 2u);

    main->setSelectedRec(0);
    // While the group panel is open, presses select rows but leave selectedRec at -1 and double
    // clicks edit nothing.
    main->SelGroup();
    main->StrGrdAllNeedsMouseDown(Qt::LeftButton, origin.x() + 100, origin.y() + 4);
    EXPECT_EQ(main->selectedRec(), -1); // the new group's
    main->StrGrdAllNeedsDblClick();
    EXPECT_EQ(edited.size(), 2u);

    // A real click goes through the same handler.
    main->ToolButton2Click();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, QPoint(100, 4));
    EXPECT_EQ(main->selectedRec(), 0);
}

TEST_F(MainTest, TheKeyboardStartsInTheListAndTabWalksOnlyTheListAndTheGroupPanel)
{
    const auto focusName = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("(no focus)");
    };
    // The program starts without users, its list hidden; the list takes the
    // keyboard when the first users come, from an editor or an opened scenario,
    // also when the command came from a menu opened by keyboard.
    ShowActive(*main);
    // Focus sits on the menu bar, as after a menu opened by keyboard; loading the first users must
    // still move focus into the list.
    main->menuBar()->setFocus(Qt::MenuBarFocusReason);
    load({MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1)});
    QApplication::processEvents();
    EXPECT_EQ(focusName(), QStringLiteral("StrGrdAllNeeds"));
    main->SelGroup();
    // With the group panel open, Tab walks the list, the panel's fields and tool buttons, and the
    // group grid, in this order.
    EXPECT_EQ(TabWalk(*main), (QStringList{"StrGrdAllNeeds", "grpName", "ToolBtnInsert", "ToolBtnDelete",
                                           "ToolBtnEnter", "ToolButton2", "StrGrdGroup"}));
    main->ToolButton2Click();
    // With the panel closed the tool bar's buttons are enabled, but Tab stays in the list.
    ShowActive(*main);
    list().setFocus(Qt::TabFocusReason);
    // With the panel closed, Tab from the list keeps focus in the list.
    QTest::keyClick(&list(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("StrGrdAllNeeds"));
}

TEST_F(MainTest, KeysPickTheUserToEditAsMousePressesDo)
{
    std::vector<int> edited;
    main->setEditCommands({{}, {}, {}, {}, [&](int rec) { edited.push_back(rec); }});
    load({MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1),
          MakeUser(CatWaterSupply, 3, "C", 1)});
    main->resize(528, 400);
    main->show();
    QApplication::setActiveWindow(main.get());
    list().setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(&list(), key);
        QApplication::processEvents();
    };
    // Enter opens the row the keyboard is on: the first after a rebuild.
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(main->selectedRec(), 2);
    main->mnEditClick();
    press(Qt::Key_Up);
    press(Qt::Key_Enter);
    // Return edits 0; two Downs reach record 2, which mnEditClick edits; Up and then Enter edit
    // record 1.
    EXPECT_EQ(edited, (std::vector<int>{0, 2, 1}));

    // While the group panel is open keys only select members, as the mouse does.
    main->SelGroup();
    list().setFocus(Qt::TabFocusReason);
    // With the panel open the Down moves the list selection to row 3 but leaves selectedRec at -1
    // and edits nothing.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(main->selectedRec(), -1);
    EXPECT_EQ(edited.size(), 3u);
    EXPECT_EQ(list().Selection().Top, 3);
}

TEST_F(MainTest, RebuildKeepsSelectionAndSelectedRec)
{
    load({MakeUser(CatWaterSupply, 1, "A", 1), MakeUser(CatWaterSupply, 2, "B", 1), MakeUser(CatWaterSupply, 3, "C", 1)});
    selectListRows(2, 3);
    main->setSelectedRec(2);
    main->refreshForm();
    // A rebuild restores the selection that selectListRows(2, 3) made and keeps selectedRec.
    EXPECT_EQ(list().Selection(), (ui::TGridRect{0, 2, 5, 3}));
    EXPECT_EQ(main->selectedRec(), 2);
}

TEST_F(MainTest, ListShowsTheUsersAsOfTheLastRebuild)
{
    // The rows are texted when shown; what they show is still the scenario
    // of the last refreshForm, whatever changed in between.
    load({MakeUser(CatFarming, 1, "A", 0.5, 2, 7), MakeUser(CatWaterSupply, 2, "B", 0.25)});
    // The scenario is changed without a rebuild, so the list still shows the three rows of the
    // last load.
    WatUserRec.edit(0)->Toponym = "changed";
    WatUserRec.edit(0)->WatConsRec.clear();
    WatUserRec.edit(0)->YearNeeds = 9;
    WatUserRec.append(MakeUser(CatIndustry, 3, "C", 1));
    WatUserRec.erase(1);
    main->resize(528, 300);
    main->show();
    QApplication::processEvents();
    EXPECT_EQ(list().RowCount(), 3);
    EXPECT_EQ(listRow(1), (QStringList{"Farming (2)", "2", "1", "A", "7", "0.500"}));
    EXPECT_EQ(listRow(2), (QStringList{"Water Supply", "1", "2", "B", "10", "0.250"}));
    // Cells takes the column first and the row second: this is the category id of row 2.
    EXPECT_EQ(list().Cells(1, 2), QStringLiteral("1"));
    main->refreshForm();
    // After refreshForm the rows show the edited farm, with no consumptors left, and C in place of
    // the erased B.
    EXPECT_EQ(listRow(1), (QStringList{"Farming (0)", "2", "1", "changed", "7", "9.000"}));
    EXPECT_EQ(listRow(2), (QStringList{"Industry (0)", "3", "3", "C", "10", "1.000"}));
}

TEST_F(MainTest, NewAsksWhenChangedAndKeepsTheMark)
{
    load({MakeUser(CatWaterSupply, 1, "A", 1)});
    // An unchanged scenario is dropped without asking, and the caption returns to "VELNOR".
    main->SelNew();
    EXPECT_TRUE(WatUserRec.empty()) << "an unchanged scenario is dropped without asking";
    EXPECT_TRUE(prompter.questions().isEmpty());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR"));

    load({MakeUser(CatWaterSupply, 1, "A", 1)});
    main->SetScenarioChanged(true);
    prompter.answers = {ui::Answer::No};
    // No to "Current scenario not saved. Proceed?" keeps the user; Yes then clears it but leaves
    // the changed mark in the caption.
    main->SelNew();
    EXPECT_EQ(WatUserRec.size(), 1u);
    prompter.answers = {ui::Answer::Yes};
    main->SelNew();
    EXPECT_TRUE(WatUserRec.empty());
    EXPECT_EQ(prompter.questions().last(), QStringLiteral("Current scenario not saved. Proceed?"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR *"));
    EXPECT_TRUE(list().isHidden());
}

TEST_F(MainTest, DatabaseCommandsAskForTheLoginAndACancelledOneChangesNothing)
{
    load({MakeUser(CatWaterSupply, 1, "A", 1)});
    // Open, Save and Save As each show only the login dialog; the prompter does not accept it, so
    // the scenario keeps its single user.
    for (const char* name : {"mnOpen", "mnSave", "mnSaveAs"}) {
        prompter.clear();
        action(name)->trigger();
        ASSERT_EQ(prompter.shown.size(), 1u) << name;
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Dialog) << name;
        EXPECT_EQ(prompter.shown[0].text, QStringLiteral("FrmLoginPrompt")) << name;
    }
    EXPECT_EQ(WatUserRec.size(), 1u);

    // Open asks first about unsaved changes, but only when there are users.
    main->SetScenarioChanged(true);
    prompter.clear();
    prompter.answers = {ui::Answer::No};
    main->SelLoad();
    EXPECT_EQ(prompter.questions(), QStringList{"Current scenario not saved. Proceed?"});
    EXPECT_TRUE(prompter.texts(ScriptedPrompter::Kind::Dialog).isEmpty());
    // Only No stops: a box closed by its title bar (no answer) goes on.
    prompter.clear();
    prompter.answers = {ui::Answer::Cancel};
    main->SelLoad();
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Dialog), QStringList{"FrmLoginPrompt"});
    // Ctrl+O is Open.
    EXPECT_EQ(action("mnOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The mark is cleared so Ctrl+O goes straight to the login without a question.
    main->SetScenarioChanged(false);
    main->show();
    QApplication::setActiveWindow(main.get());
    prompter.clear();
    QTest::keyClick(main.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Dialog), QStringList{"FrmLoginPrompt"});
    // With no users, Open does not ask about unsaved changes.
    WatUserRec.clear();
    prompter.clear();
    main->SelLoad();
    EXPECT_TRUE(prompter.questions().isEmpty());
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Dialog), QStringList{"FrmLoginPrompt"});
}

TEST_F(MainTest, CloseQueryAsksOnlyForAChangedScenario)
{
    // An unchanged scenario lets the window close without asking.
    EXPECT_TRUE(main->LFormCloseQuery());
    EXPECT_TRUE(prompter.questions().isEmpty());
    main->SetScenarioChanged(true);
    // The answers are used in order: Cancel keeps the window, No closes it without saving, and Yes
    // tries to save, whose login is cancelled.
    prompter.answers = {ui::Answer::Cancel, ui::Answer::No, ui::Answer::Yes};
    EXPECT_FALSE(main->LFormCloseQuery());
    EXPECT_TRUE(main->LFormCloseQuery());
    // The save's login is cancelled, so the mark stays and the window too.
    EXPECT_FALSE(main->LFormCloseQuery());
    EXPECT_EQ(prompter.questions().first(), QStringLiteral("Save the changes to this scenario first?"));
    EXPECT_EQ(prompter.shown.front().filter, QStringLiteral("cancel"));

    main->show();
    // close() goes through the same query: Cancel keeps the window visible and No lets it close.
    prompter.answers = {ui::Answer::Cancel};
    main->close();
    EXPECT_TRUE(main->isVisible());
    prompter.answers = {ui::Answer::No};
    main->close();
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainTest, HelpOpensTheFormsTopicOfTheUserGuide)
{
    std::vector<QUrl> opened;
    // The opener only records each URL and reports success, so no viewer is launched.
    main->HelpRouter1().setOpener([&](const QUrl& url, const std::function<void()>&) {
        opened.push_back(url);
        return true;
    });
    // The help file path does not exist, but the guide directory is still found, so both requests
    // open the main window's HTML topic.
    main->HelpRouter1().setHelpFile(QStringLiteral("/nonexistent/dir/velnor.chm"));
    ASSERT_FALSE(main->HelpRouter1().guideDir().isEmpty());
    EXPECT_TRUE(app::THelpRouter::DefaultHelpFile().endsWith(QStringLiteral("/velnor.chm")));

    action("mnVelnorHelp")->trigger();
    // F1 on the main window asks for its context, 2.
    main->show();
    QApplication::setActiveWindow(main.get());
    QTest::keyClick(main.get(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 2u);
    for (const QUrl& url : opened)
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/main-window.html"))) << url.toString().toStdString();
    EXPECT_TRUE(prompter.errors().isEmpty());

    // Without a guide the missing help file is named.
    main->HelpRouter1().setGuideDir(QStringLiteral("/nonexistent/dir/help"));
    action("mnVelnorHelp")->trigger();
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("/nonexistent/dir/velnor.chm")));
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("Help topic 2 ")));
}

TEST_F(MainTest, AboutBoxShowsNameDescriptionAndVersion)
{
    QStringList texts;
    // The about dialog's label texts are collected while it runs, and it is accepted at once.
    prompter.onExec = [&](QDialog& dialog) {
        for (QLabel* l : dialog.findChildren<QLabel*>())
            texts << l->text();
        return int(QDialog::Accepted);
    };
    action("mnAbout")->trigger();
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Dialog), QStringList{"KyAboutInfo1"});
    EXPECT_TRUE(texts.contains(QStringLiteral("Velnor")));
    EXPECT_TRUE(texts.contains(QStringLiteral("A water needs calculation model")));
    // Exactly one label carries "Version ".
    EXPECT_TRUE(texts.filter(QStringLiteral("Version ")).size() == 1);
}

TEST_F(MainTest, PreferencesHoldTheUnitAndRefreshTheListWhenHidden)
{
    auto* pref = main->FormPref();
    ASSERT_TRUE(pref);
    EXPECT_EQ(pref->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(pref->width(), 359);
    EXPECT_EQ(pref->height(), 290);
    load({MakeUser(CatWaterSupply, 1, "A", 1)});
    // Appended without a rebuild; showing and hiding the preferences form rebuilds the list,
    // giving the header plus two rows.
    WatUserRec.append(MakeUser(CatWaterSupply, 2, "B", 1));
    pref->show();
    pref->hide();
    EXPECT_EQ(list().RowCount(), 3);
}

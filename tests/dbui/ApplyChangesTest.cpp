/*
 * Drives the Apply Changes dialog through the scripted prompter and follows its effects through
 * the scenario. A refused change leaves the users and the caption untouched. An accepted change
 * scales the population, recomputes the needs, marks the scenario as changed and refreshes the
 * needs grid. Each applied change then reaches the scenarios row's description on the next Save As
 * or Save, one line per change, and the pending list is emptied once it is stored.
 */
#include "DbuiFixture.h"

#include "editors/FrmApplyChanges.h"
#include "widgets/KyStringGrid.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace velnor::dbui::test {

namespace {

// The changes dialog with these values typed, then Apply.
std::function<int(QDialog&)> Apply(double population, double temperature)
{
    // The prompter runs the returned callback when the dialog opens. Returning the dialog's own
    // result lets the caller see whether Apply was accepted, and the radio check confirms that all
    // water users is the default scope.
    return [population, temperature](QDialog& d) {
        auto& f = dynamic_cast<ui::TFrmApplyChanges&>(d);
        EXPECT_TRUE(f.RbAll->isChecked());
        f.EdtPopulation->setValue(population);
        f.EdtTemperature->setValue(temperature);
        f.BtnApply->click();
        return f.result();
    };
}

} // namespace

TEST_F(FormsDbTest, AppliedChangesMarkTheScenarioAndReachItsDescription)
{
    const int town = AddWaterSupply("Town", 1000, 150);
    AddIrrigation("Plain", 2, {{1, 10}, {4, 3}});
    // town + 1 is taken as the id of Plain, the user added right after the town.
    AddGroup("Both", {town, town + 1});
    main->refreshForm();
    main->SetFormCaption(QStringLiteral("VELNOR"));
    const WaterUserList before = WatUserRec;
    const auto rowTexts = [this](int row) {
        QStringList texts;
        for (int col = 0; col < main->StrGrdAllNeeds()->ColCount(); ++col)
            texts << main->StrGrdAllNeeds()->Cells(col, row);
        return texts;
    };
    const QStringList town0 = rowTexts(1), plain0 = rowTexts(2);

    // Refused: Blaney-Criddle's 20 C + 45 is above 60. Nothing changes, nothing is marked.
    prompter.execQueue = {Apply(1.15, 45)};
    main->mnApplyChangesClick();
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("Water user 'Plain' (id 2)"))) << prompter.errors()[0].toStdString();
    // The refused change must leave the town's population at its original 1000.
    EXPECT_EQ(WatUserRec[0].UnitsNum, 1000);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR"));

    prompter.clear();
    prompter.execQueue = {Apply(1.15, 2)};
    main->mnApplyChangesClick();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    EXPECT_EQ(WatUserRec[0].UnitsNum, 1150);
    EXPECT_GT(WatUserRec[1].YearNeeds, before[1].YearNeeds);
    // The group's yearly needs are recomputed as the sum of its two members' needs after the
    // change.
    EXPECT_EQ(WatUserRec[2].YearNeeds, WatUserRec[0].YearNeeds + WatUserRec[1].YearNeeds);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR *"));
    // The list shows the new population and needs.
    EXPECT_TRUE(rowTexts(1).contains(QStringLiteral("1150"))) << rowTexts(1).join('|').toStdString();
    EXPECT_NE(rowTexts(1).last(), town0.last());
    EXPECT_NE(rowTexts(2).last(), plain0.last());

    prompter.execQueue = {Login(), SaveAs(QStringLiteral("Basin"), QStringLiteral("2030"))};
    main->SaveAsScenarioDB1Click();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("2030"));
    const std::string id = std::to_string(formDB->workingScen.id);
    // Population factor 1.15 and +2 C become this one description line.
    const std::string line = "Changes applied to all water users: population x 1.15, temperature +2 C";
    EXPECT_EQ(Count("scenarios", "id = " + id + " AND descr = '" + line + "'"), 1);
    // The pending changes are emptied after the save, so a later save does not write them again.
    EXPECT_TRUE(formDB->changesApplied.empty());

    // A second change is added on a line of its own by the next Save, once.
    prompter.clear();
    prompter.execQueue = {Apply(2, 0)};
    main->mnApplyChangesClick();
    main->SelSave();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    const std::string both = line + "\nChanges applied to all water users: population x 2";
    // The E'' literal turns \\n into a real newline, so the match proves the second line was
    // appended below the first, with the first kept only once.
    EXPECT_EQ(Count("scenarios", "id = " + std::to_string(formDB->workingScen.id) + " AND descr = E'" +
                                     std::string(line) + "\\nChanges applied to all water users: population x 2'"),
              1)
        << both;
}

} // namespace velnor::dbui::test

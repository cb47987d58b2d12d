// The results form by keyboard (the test runs again with QT_SCALE_FACTOR=1.5):
// on each page Tab walks the page's tabs, its chooser, the table and the tool
// buttons, and leaves the table again.

#include "EditorFixture.h"
#include "FormChecks.h"
#include "MainFixture.h"

#include "results/FrmResults.h"

#include <QComboBox>
#include <QTabWidget>

using namespace velnor::test;

namespace {

class ResultsKeyboard : public EditorTest {};

TEST_F(ResultsKeyboard, TabWalksEveryPageAndLeavesItsTable)
{
    WatUserRec.append(MakeUser(CatWaterSupply, 1, "Town", 1.2));
    WatUserRec.append(MakeUser(CatIndustry, 2, "Plant", 0.6));
    TFormResults form(services);
    ShowActive(form);
    struct Case {
        QWidget* page;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {form.Totals, {"qt_tabwidget_tabbar", "ToolButton1", "ToolButton5", "ToolButton3", "StrGrdTotNeeds",
                       "ToolButton4"}},
        {form.GeoID, {"qt_tabwidget_tabbar", "CmbGeoIds", "ToolButton6", "ToolButton8", "ToolButton2",
                      "StrGrdWUtNeeds", "ToolButton10"}},
        {form.ConsType, {"qt_tabwidget_tabbar", "CmbCnsmp", "ToolButton11", "ToolButton13", "ToolButton7",
                         "StrGrdTypeNeeds", "ToolButton15"}},
    };
    for (const Case& c : cases) {
        form.PageControl->setCurrentWidget(c.page);
        form.PageControl->tabBar()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(TabWalk(form).join(' ').toStdString(), c.expected.join(' ').toStdString());
        const QStringList problems = LayoutProblems(form);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    form.hide();
}

} // namespace

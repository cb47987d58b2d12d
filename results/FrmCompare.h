#pragma once

#include "core/Compare.h"
#include "results/Report.h"
#include "widgets/LForm.h"
#include "widgets/Services.h"

#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;

QT_BEGIN_NAMESPACE
class QChartView;
class QLineSeries;
QT_END_NAMESPACE

namespace velnor::ui {

class TKyStringGrid;

// Help context of the comparison form.
inline constexpr int ctxtCompare = 70;

// The working scenario (A) beside another one (B): totals, categories and
// water users, each as a table that is copied and saved as CSV and a chart
// saved as a PNG picture. It only reads the two scenarios.
class TFormCompare : public TLForm {
    Q_OBJECT
public:
    explicit TFormCompare(AppServices& services, QWidget* parent = nullptr);
    ~TFormCompare() override;

    // Compares the working scenario, named `nameA`, with `b`, named `nameB`,
    // and shows the totals.
    void Compare(const QString& nameA, const QString& nameB, const WaterUserList& b);
    const ScenarioComparison& comparison() const { return *comparison_; }
    // Shows the months of the user on row `row` of the users' table (1 is the first user).
    void ShowUser(int row);

    void CopyGrid(const TKyStringGrid& grid);
    void exporttoCsv(const TKyStringGrid& grid);
    void SaveGraph(QChartView& chart);
    // The comparison as a printable report, and the command that saves it as a PDF.
    ReportModel Report() const;
    void SaveReport();

    QLabel* LblScenarios;
    QPushButton* BtnCmpReport;
    QTabWidget* PageControl;
    TKyStringGrid* StrGrdCmpTotals;
    TKyStringGrid* StrGrdCmpCategories;
    TKyStringGrid* StrGrdCmpUsers;
    TKyStringGrid* StrGrdCmpUser;
    QChartView* ChartCmpTotals;
    QChartView* ChartCmpCategories;
    QChartView* ChartCmpUser;

private:
    QToolBar* makeToolBar(QWidget* parent, const char* name, TKyStringGrid* grid, QChartView* chart);
    QChartView* makeLineChart(QWidget* parent, const char* name, const QString& title);
    void fillGrid(TKyStringGrid& grid, const CompareTable& table);
    void showMonths(QChartView& chart, const NeedsAB& needs);
    void showCategoriesChart();

    AppServices& services_;
    std::unique_ptr<ScenarioComparison> comparison_;
    QString nameA_, nameB_;
};

} // namespace velnor::ui

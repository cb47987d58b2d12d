/*
 * A three-tab window that compares the working scenario (A) with another water-user list (B):
 * totals, categories and single users, each shown as a grid with its own tool bar and a chart.
 * Compare must be called first: it stores the names, computes the ScenarioComparison into
 * comparison_ and fills every grid and chart from it in the current volume unit. Picking a row in
 * the users grid calls ShowUser, which refreshes the lower grid and chart for that user. The
 * report button builds a ComparisonReport from the same comparison_ and names.
 */
#include "results/FrmCompare.h"

#include "results/CompareReport.h"
#include "results/FrmResults.h"

#include "widgets/EditorSupport.h"
#include "widgets/KyStringGrid.h"
#include "widgets/TextNumbers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLegend>
#include <QLineSeries>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace velnor::ui {

namespace {

// These two colours mark A and B in both the line charts and the bar chart.
const QColor ColourA(0, 0, 255);
const QColor ColourB(220, 60, 0);

QValueAxis* ValueAxis(QChart* chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis*> axes = chart->axes(orientation);
    // Returns null when the chart has no axis in that orientation, or when the first one is not a
    // value axis.
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    tabs->addTab(page, caption);
    return page;
}

QSplitter* Splitter(QWidget* parent, Qt::Orientation orientation)
{
    auto* s = new QSplitter(orientation, parent);
    // With this setting, neither pane can be dragged down to nothing.
    s->setChildrenCollapsible(false);
    return s;
}

// A grid with its tool bar above it.
QWidget* WithToolBar(QWidget* parent, QToolBar* bar, QWidget* below)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The tool bar and the grid were created under other parents and are moved into the box here.
    bar->setParent(box);
    below->setParent(box);
    layout->addWidget(bar);
    layout->addWidget(below, 1);
    return box;
}

} // namespace

TFormCompare::TFormCompare(AppServices& services, QWidget* parent) : TLForm(parent), services_(services)
{
    setObjectName(QStringLiteral("FormCompare"));
    setWindowTitle(tr("Compare Scenarios"));
    setSizeGripEnabled(true);
    // Because comparison_ exists from construction, ShowUser and Report work on an empty
    // comparison before Compare is called.
    comparison_ = std::make_unique<ScenarioComparison>();

    LblScenarios = new QLabel(this);
    LblScenarios->setObjectName(QStringLiteral("LblScenarios"));
    LblScenarios->setTextFormat(Qt::PlainText);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Every grid allows range selection and keeps row 0 as a fixed heading. The month grids also
    // fix column 0.
    const auto grid = [this](const char* name) {
        TKyStringGrid* g = MakeGrid(this, services_, name);
        g->setOptions(goRangeSelect);
        g->setFixedRows(1);
        return g;
    };

    // Totals: table and both series.
    QWidget* totals = Page(PageControl, "CmpTotals", tr("Totals"));
    QSplitter* totalsSplit = Splitter(totals, Qt::Horizontal);
    StrGrdCmpTotals = grid("StrGrdCmpTotals");
    StrGrdCmpTotals->setFixedCols(1);
    ChartCmpTotals = makeLineChart(totals, "ChartCmpTotals", tr("Total water needs"));
    // The tool bar is tied to the same grid and chart that it sits beside, so its Copy, CSV and
    // graph actions act on them.
    totalsSplit->addWidget(WithToolBar(totalsSplit, makeToolBar(totals, "TlbCmpTotals", StrGrdCmpTotals,
                                                                ChartCmpTotals),
                                       StrGrdCmpTotals));
    totalsSplit->addWidget(ChartCmpTotals);
    totalsSplit->setSizes({520, 380});
    totals->layout()->addWidget(totalsSplit);

    // Categories side by side, and their years as bars.
    QWidget* categories = Page(PageControl, "CmpCategories", tr("By Category"));
    QSplitter* categoriesSplit = Splitter(categories, Qt::Vertical);
    StrGrdCmpCategories = grid("StrGrdCmpCategories");
    StrGrdCmpCategories->setFixedCols(1);
    auto* barChart = new QChart;
    barChart->setTitle(tr("Yearly water needs by category"));
    barChart->setBackgroundRoundness(0);
    barChart->setMargins(QMargins(4, 4, 4, 4));
    ChartCmpCategories = new QChartView(barChart, categories);
    ChartCmpCategories->setObjectName(QStringLiteral("ChartCmpCategories"));
    ChartCmpCategories->setRenderHint(QPainter::Antialiasing);
    categoriesSplit->addWidget(WithToolBar(categoriesSplit, makeToolBar(categories, "TlbCmpCategories",
                                                                        StrGrdCmpCategories, ChartCmpCategories),
                                           StrGrdCmpCategories));
    categoriesSplit->addWidget(ChartCmpCategories);
    categoriesSplit->setSizes({300, 260});
    categories->layout()->addWidget(categoriesSplit);

    // Water users: the list, and the months of the one picked.
    QWidget* users = Page(PageControl, "CmpUsers", tr("By Water User"));
    QSplitter* usersSplit = Splitter(users, Qt::Vertical);
    StrGrdCmpUsers = grid("StrGrdCmpUsers");
    StrGrdCmpUsers->setOptions(goRowSelect);
    StrGrdCmpUser = grid("StrGrdCmpUser");
    StrGrdCmpUser->setFixedCols(1);
    ChartCmpUser = makeLineChart(users, "ChartCmpUser", QString());
    usersSplit->addWidget(WithToolBar(usersSplit, makeToolBar(users, "TlbCmpUsers", StrGrdCmpUsers, nullptr),
                                      StrGrdCmpUsers));
    QSplitter* userSplit = Splitter(usersSplit, Qt::Horizontal);
    userSplit->addWidget(WithToolBar(userSplit, makeToolBar(users, "TlbCmpUser", StrGrdCmpUser, ChartCmpUser),
                                     StrGrdCmpUser));
    userSplit->addWidget(ChartCmpUser);
    userSplit->setSizes({520, 380});
    usersSplit->addWidget(userSplit);
    usersSplit->setSizes({260, 300});
    users->layout()->addWidget(usersSplit);

    // Row numbers count the heading as row 0. ShowUser treats row 0, and any row past the list, as
    // no user, and its errors go through Guarded.
    const auto picked = [this](int row) { Guarded(services_, this, [&] { ShowUser(row); }); };
    connect(StrGrdCmpUsers, &TKyStringGrid::mousePressed, this, [this, picked](Qt::MouseButton, const QPoint& pos) {
        int col = 0, row = 0;
        StrGrdCmpUsers->MouseToCell(pos, col, row);
        picked(row);
    });
    // Keyboard moves in the users grid pick a user in the same way a click does.
    connect(StrGrdCmpUsers, &TKyStringGrid::keyMovedTo, this, [picked](int, int row) { picked(row); });

    BtnCmpReport = new QPushButton(tr("Report..."), this);
    BtnCmpReport->setObjectName(QStringLiteral("BtnCmpReport"));
    connect(BtnCmpReport, &QPushButton::clicked, this, [this] { Guarded(services_, this, [this] { SaveReport(); }); });
    auto* top = new QHBoxLayout;
    top->addWidget(LblScenarios, 1);
    top->addWidget(BtnCmpReport);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(PageControl, 1);
    InitForm(*this, services, ctxtCompare, 900, 560);
}

TFormCompare::~TFormCompare() = default;

QToolBar* TFormCompare::makeToolBar(QWidget* parent, const char* name, TKyStringGrid* grid, QChartView* chart)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The first three characters of the tool bar name are dropped, so "TlbCmpTotals" gives
    // "CmpTotals" and its actions are named, for example, "BtnCopyCmpTotals".
    const QString base = QString::fromLatin1(name).mid(3);
    const auto button = [&](const QString& text, const QString& prefix, auto&& command) {
        QAction* a = bar->addAction(text);
        a->setObjectName(prefix + base);
        connect(a, &QAction::triggered, this, [this, command] { Guarded(services_, this, command); });
    };
    button(tr("Copy"), QStringLiteral("BtnCopy"), [this, grid] { CopyGrid(*grid); });
    button(tr("Save CSV..."), QStringLiteral("BtnCsv"), [this, grid] { exporttoCsv(*grid); });
    // Only a tool bar that is given a chart gets Save Graph; the users list passes none.
    if (chart)
        button(tr("Save Graph..."), QStringLiteral("BtnGraph"), [this, chart] { SaveGraph(*chart); });
    button(tr("Help"), QStringLiteral("BtnHelp"), [this] { services_.showHelp(ctxtCompare); });
    return bar;
}

QChartView* TFormCompare::makeLineChart(QWidget* parent, const char* name, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    const QPen gridPen(QColor(160, 160, 160), 1, Qt::DotLine);
    auto* bottom = new QValueAxis(chart);
    // The bottom axis stays at months 1 to 12 with one tick each. The left axis starts at 0 to 1
    // until showMonths sets its range.
    bottom->setRange(1, 12);
    bottom->setTickCount(12);
    bottom->setLabelFormat(QStringLiteral("%d"));
    bottom->setTitleText(tr("Months"));
    bottom->setGridLinePen(gridPen);
    auto* left = new QValueAxis(chart);
    left->setRange(0, 1);
    left->setGridLinePen(gridPen);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    // Exactly two series are made, A first and then B; showMonths relies on this order when it
    // casts series 0 and 1.
    for (const QColor& colour : {ColourA, ColourB}) {
        auto* series = new QLineSeries(chart);
        series->setPen(QPen(colour, 2));
        series->setPointsVisible(true);
        chart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(160, 140);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

void TFormCompare::fillGrid(TKyStringGrid& grid, const CompareTable& table)
{
    // The table is copied into a shared pointer that the cell callback holds, so the callback
    // outlives the caller's table. Each call replaces the grid's previous source.
    const auto shared = std::make_shared<const CompareTable>(table);
    const int cols = int(table.columns.size());
    // There is one row more than the table: row 0 returns the column titles, and grid row r
    // returns table row r − 1.
    grid.assignSource(cols, int(table.rows.size()) + 1, [shared](int col, int row) {
        if (row == 0)
            return FromModel(shared->columns[std::size_t(col)].title);
        return CompareCellText(shared->rows[std::size_t(row - 1)][std::size_t(col)]);
    });
    // Each column as wide as its heading; names get more room.
    for (int c = 0; c < cols; ++c) {
        const CompareColumn& column = table.columns[std::size_t(c)];
        const int heading = grid.fontMetrics().horizontalAdvance(FromModel(column.title)) + 12;
        // Using rfind at position 0 makes this a prefix test on the column title.
        const auto starts = [&column](const char* word) { return column.title.rfind(word, 0) == 0; };
        // The floors are 150 px for names, 50 for identifiers, 90 for other labels and 60 for
        // numbers. A numeric heading measuring 55 px gives 67 px, which is above 60, so 67 px is
        // used.
        const int least = starts("Name") ? 150 : starts("Id") ? 50 : column.kind == ColumnKind::Label ? 90 : 60;
        grid.setColWidths(c, std::max(heading, least));
    }
}

void TFormCompare::showMonths(QChartView& view, const NeedsAB& needs)
{
    const VolumeUnit unit = services_.volumeUnit();
    QChart* chart = view.chart();
    const QList<QAbstractSeries*> series = chart->series();
    double max = 0;
    const Months* months[] = {&needs.a, &needs.b};
    for (int s = 0; s < 2; ++s) {
        QList<QPointF> points;
        for (int m = 0; m < 12; ++m) {
            const double v = InVolumeUnit((*months[s])[std::size_t(m)], unit);
            points.append(QPointF(m + 1, v));
            // One maximum is tracked across both series, so A and B share the scale.
            max = std::max(max, v);
        }
        auto* line = static_cast<QLineSeries*>(series[s]);
        line->replace(points);
        line->setName(s == 0 ? QStringLiteral("A: ") + nameA_ : QStringLiteral("B: ") + nameB_);
    }
    if (QValueAxis* left = ValueAxis(chart, Qt::Vertical)) {
        // The top of the axis is 5% above the peak: a peak of 20 gives 21. An all-zero chart gets
        // 0 to 1, so the range never collapses.
        left->setRange(0, max > 0 ? max * 1.05 : 1);
        left->setTitleText(QString::fromLatin1(VolumeUnitName(unit)));
    }
}

void TFormCompare::showCategoriesChart()
{
    QChart* chart = ChartCmpCategories->chart();
    // The bar chart is rebuilt on every call, so the old series and axes are removed before the
    // new ones are added.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    const VolumeUnit unit = services_.volumeUnit();
    auto* setA = new QBarSet(QStringLiteral("A: ") + nameA_);
    auto* setB = new QBarSet(QStringLiteral("B: ") + nameB_);
    setA->setColor(ColourA);
    setB->setColor(ColourB);
    QStringList names;
    double max = 0;
    for (const ComparedCategory& c : comparison_->categories) {
        names.append(FromModel(CategoryName(c.category)));
        setA->append(InVolumeUnit(c.needs.yearA, unit));
        setB->append(InVolumeUnit(c.needs.yearB, unit));
        // The scale covers the larger yearly need of each category across both scenarios.
        max = std::max({max, InVolumeUnit(c.needs.yearA, unit), InVolumeUnit(c.needs.yearB, unit)});
    }
    auto* bars = new QBarSeries(chart);
    bars->append(setA);
    bars->append(setB);
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis(chart);
    x->append(names);
    auto* y = new QValueAxis(chart);
    y->setRange(0, max > 0 ? max * 1.05 : 1);
    y->setTitleText(QString::fromLatin1(VolumeUnitName(unit)));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

void TFormCompare::Compare(const QString& nameA, const QString& nameB, const WaterUserList& b)
{
    nameA_ = nameA;
    nameB_ = nameB;
    *comparison_ = CompareScenarios(services_.scenario().WatUserRec, b);
    const VolumeUnit unit = services_.volumeUnit();
    LblScenarios->setText(tr("A: %1    B: %2    (%3)")
                              .arg(nameA, nameB, QString::fromLatin1(VolumeUnitName(unit))));
    fillGrid(*StrGrdCmpTotals, TotalsTable(*comparison_, unit));
    fillGrid(*StrGrdCmpCategories, CategoriesTable(*comparison_, unit));
    fillGrid(*StrGrdCmpUsers, UsersTable(*comparison_, unit));
    showMonths(*ChartCmpTotals, comparison_->totals);
    showCategoriesChart();
    // Row 1 is the first user. When there are no users, row 0 clears the user grid and chart.
    ShowUser(comparison_->users.empty() ? 0 : 1);
    PageControl->setCurrentIndex(0);
}

void TFormCompare::ShowUser(int row)
{
    // Valid rows run from 1 to the number of users, and row k shows users[k − 1].
    if (row < 1 || std::size_t(row) > comparison_->users.size()) {
        fillGrid(*StrGrdCmpUser, MonthsTable(NeedsAB{}, services_.volumeUnit()));
        showMonths(*ChartCmpUser, NeedsAB{});
        ChartCmpUser->chart()->setTitle(QString());
        return;
    }
    const ComparedUser& u = comparison_->users[std::size_t(row - 1)];
    fillGrid(*StrGrdCmpUser, MonthsTable(u.needs, services_.volumeUnit()));
    showMonths(*ChartCmpUser, u.needs);
    // The title uses B's name, or A's name when B's is empty, as it is for a user that exists only
    // in A.
    ChartCmpUser->chart()->setTitle(FromModel(u.nameB.empty() ? u.nameA : u.nameB));
}

void TFormCompare::CopyGrid(const TKyStringGrid& grid)
{
    StringGridToClipboard(grid, 0, grid.ColCount() - 1, 0, grid.RowCount() - 1);
}

void TFormCompare::exporttoCsv(const TKyStringGrid& grid)
{
    const QString name = services_.prompter().saveFileName(this, tr("Save"), QString(), TFormResults::CsvFilter());
    // An empty name means the dialog was cancelled, so nothing is written.
    if (name.isEmpty())
        return;
    grid.saveToCSV(WithDefaultSuffix(name, QStringLiteral("csv")));
}

void TFormCompare::SaveGraph(QChartView& chart)
{
    const QString name = services_.prompter().saveFileName(this, tr("Save Graph to file"),
                                                           QStringLiteral("Comparison.png"),
                                                           QStringLiteral("PNG image (*.png)|*.png"));
    if (name.isEmpty())
        return;
    TFormResults::SaveChart(chart, WithDefaultSuffix(name, QStringLiteral("png")), "PNG");
}

ReportModel TFormCompare::Report() const
{
    // The date stamped on the report is the time the report is built, not the time of the
    // comparison.
    return ComparisonReport(*comparison_, {nameA_, nameB_, QDateTime::currentDateTime(), services_.volumeUnit()});
}

void TFormCompare::SaveReport()
{
    // The save dialog offers comparison.pdf as the default name.
    SaveReportAs(services_.prompter(), this, Report(), QStringLiteral("comparison.pdf"));
}

} // namespace velnor::ui

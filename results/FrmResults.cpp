/*
 * Builds and drives the results window: three tab pages (whole scenario, one water user, one
 * category), each with a table of twelve monthly needs plus a total and a line chart of the same
 * numbers. The constructor builds each page once through buildPage and connects page, chooser and
 * tool-button signals to the Show and Prepare methods, each run through Guarded. Opening a page
 * refills its chooser from the working scenario; editing or picking an entry then fills that
 * page's table and chart through ShowHeader and ShowMonths. tblIds_ and tblCategories_ run
 * parallel to the two choosers' entries, so each Prepare method must rebuild them together with
 * the entries.
 */
#include "results/FrmResults.h"
#include "results/Report.h"

#include "results/ResultSums.h"

#include "core/Errors.h"
#include "widgets/EditorSupport.h"
#include "widgets/KyStringGrid.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStringListModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace velnor::ui {

namespace {

// Starting width of each page's left part. Together with the right part it fills the 600 pixels
// that InitForm gives the form.
constexpr int LeftPartWidth = 185;

// Paints a 20 by 20 icon on a transparent pixmap, the size the tool bars are set to, so icons are
// not scaled.
QIcon PaintedIcon(const std::function<void(QPainter&)>& paint)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}

QIcon CopyIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(3.5, 2.5, 10, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 6.5, 10, 12));
    });
}

QIcon CsvIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 3.5, 15, 13));
        for (double y : {7.5, 11.5})
            p.drawLine(QPointF(2.5, y), QPointF(17.5, y));
        p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 16.5));
        p.setPen(QPen(QColor(0, 64, 128), 2));
        p.drawLine(QPointF(12, 19), QPointF(18, 19));
    });
}

QIcon HelpIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.setPen(QColor(0, 64, 128));
        p.setBrush(QColor(220, 232, 250));
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        QFont f = p.font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon GraphIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(3, 17, 17, 17);
        p.drawLine(3, 3, 3, 17);
        p.setPen(QPen(Qt::blue, 2));
        p.drawPolyline(QPolygon({QPoint(4, 14), QPoint(8, 9), QPoint(12, 11), QPoint(17, 4)}));
    });
}

// A small fuchsia diamond drawn at each point of a series.
QImage DiamondMarker()
{
    QImage image(7, 7, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 255));
    p.drawPolygon(QPolygonF({QPointF(3.5, 0.5), QPointF(6.5, 3.5), QPointF(3.5, 6.5), QPointF(0.5, 3.5)}));
    return image;
}

// The first axis on the chart's horizontal side for AlignBottom and on its vertical side for any
// other alignment. It is null when there is no such axis or when that axis is not a QValueAxis,
// and callers skip the axis step in that case.
QValueAxis* Axis(const QChartView& chart, Qt::Alignment where)
{
    const QList<QAbstractAxis*> axes = chart.chart()->axes(where == Qt::AlignBottom ? Qt::Horizontal : Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

QToolButton* MakeToolButton(QToolBar* bar, const char* name, const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// One side of a page's splitter, a tool bar at its top.
struct SplitterPart {
    QWidget* widget;
    QVBoxLayout* layout;
    QToolBar* toolBar;
};

// Each part gets a zero-margin column layout with a fixed tool bar first, so the caller only
// appends its own widgets below the bar.
SplitterPart MakeSplitterPart(QSplitter* splitter)
{
    SplitterPart part{};
    part.widget = new QWidget(splitter);
    part.layout = new QVBoxLayout(part.widget);
    part.layout->setContentsMargins(0, 0, 0, 0);
    part.layout->setSpacing(2);
    part.toolBar = new QToolBar(part.widget);
    part.toolBar->setIconSize(QSize(20, 20));
    part.toolBar->setMovable(false);
    part.toolBar->setFloatable(false);
    part.layout->addWidget(part.toolBar);
    return part;
}

// Replaces a chooser's entries, keeping its text (or `emptyText` when it has
// none) and its chosen entry when that still has the same name.
void RefillChooser(QComboBox& box, QStringList names, const QString& emptyText)
{
    // Blocked so refilling does not run the chooser's change handlers and redraw the page halfway
    // through.
    const QSignalBlocker block(box);
    QString text = box.currentText();
    if (text.isEmpty())
        text = emptyText;
    const int previous = box.currentIndex();
    // One reset of a list model, not an item per entry.
    auto* model = qobject_cast<QStringListModel*>(box.model());
    model->setStringList(std::move(names));
    // The old index is kept only if it still exists and still carries the kept text. Example:
    // index 3 chosen, new list has 2 names, so the result is -1 and only the text stays.
    box.setCurrentIndex(previous >= 0 && previous < names.size() && names[previous] == text ? previous : -1);
    box.setEditText(text);
}

// The entry a chooser shows, or -1: the chosen entry when the text is its
// name, else the first entry of that name.
int ShownEntry(const QComboBox& box)
{
    // Example: entries "A", "B", "A". Index 2 chosen with text "A" gives 2. Text "A" typed with no
    // index gives 0, the first match. Text "a" gives -1, because matching is exact and case
    // sensitive.
    const QString text = box.currentText();
    const int current = box.currentIndex();
    if (current >= 0 && box.itemText(current) == text)
        return current;
    return box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

TFormResults::TFormResults(AppServices& services, QWidget* parent) : TLForm(parent), services_(services)
{
    setObjectName(QStringLiteral("FormResults"));
    setWindowTitle(tr("Results"));
    setSizeGripEnabled(true);

    // The choosers are created here without a place in a layout; buildPage reparents each into its
    // page's left part.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    CmbGeoIds = makeChooser("CmbGeoIds");
    CmbCnsmp = makeChooser("CmbCnsmp");

    const QString months = tr("Months");
    const Page totals = buildPage("Totals", tr("Totals"), "Splitter1", nullptr, "StrGrdTotNeeds", "Chart1", "Series1",
                                  tr(TotalsChartTitle), months, "ToolButton1", "ToolButton5", "ToolButton3",
                                  ctxtResultsTotal, "ToolButton4");
    const Page user = buildPage("GeoID", tr("Water User"), "Splitter2", CmbGeoIds, "StrGrdWUtNeeds", "Chart2",
                                "Series2", QString(), months, "ToolButton6", "ToolButton8", "ToolButton2",
                                ctxtResultsWaterUser, "ToolButton10");
    const Page category = buildPage("ConsType", tr("Water user category"), "Splitter3", CmbCnsmp, "StrGrdTypeNeeds",
                                    "Chart3", "Series3", QString(), QString(), "ToolButton11", "ToolButton13",
                                    "ToolButton7", ctxtResultsWaterUserCategory, "ToolButton15");
    // Copies the widgets that buildPage made into the public members the rest of the form uses.
    const auto take = [](const Page& p, QWidget*& page, TKyStringGrid*& grid, QChartView*& chart,
                         QLineSeries*& series) {
        page = p.page;
        grid = p.grid;
        chart = p.chart;
        series = p.series;
    };
    take(totals, Totals, StrGrdTotNeeds, Chart1, Series1);
    take(user, GeoID, StrGrdWUtNeeds, Chart2, Series2);
    take(category, ConsType, StrGrdTypeNeeds, Chart3, Series3);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl, 1);
    layout->addWidget(StatusBar1);

    // Connected only after all tabs are added, so adding the pages does not call
    // PageControlChange.
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int page) { Guarded(services_, this, [&] { PageControlChange(page); }); });
    // Both the typed text and the chosen index lead to the same redraw. ShownEntry then works out
    // which entry, if any, the text names.
    for (QComboBox* chooser : {CmbGeoIds, CmbCnsmp}) {
        const auto changed = [this, chooser] {
            Guarded(services_, this, [&] { chooser == CmbGeoIds ? CmbGeoIdsChange() : CmbCnsmpChange(); });
        };
        connect(chooser, &QComboBox::editTextChanged, this, changed);
        connect(chooser, &QComboBox::currentIndexChanged, this, changed);
    }

    // InitForm gets the general results context, and the help handler below turns that context
    // into the page's own.
    InitForm(*this, services, ctxtResults, 600, 400);
    // F1 opens the topic of the page in front, as its help button does.
    setHelpHandler([this](int context) { services_.showHelp(context == ctxtResults ? PageHelpContext() : context); });
    // Starts with empty tables and the placeholder texts in both choosers.
    ClearForm();
}

TFormResults::~TFormResults() = default;

// Falls back to the general results context when no page, or an unknown one, is in front.
int TFormResults::PageHelpContext() const
{
    const QWidget* page = PageControl->currentWidget();
    if (page == Totals)
        return ctxtResultsTotal;
    if (page == GeoID)
        return ctxtResultsWaterUser;
    if (page == ConsType)
        return ctxtResultsWaterUserCategory;
    return ctxtResults;
}

QComboBox* TFormResults::makeChooser(const char* name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // Editable with NoInsert: typed text only selects or looks up and never becomes a new entry.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // RefillChooser relies on this model being a QStringListModel.
    box->setModel(new QStringListModel(box));
    // Long lists (a national scenario's water users) are neither measured nor
    // laid out item by item.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    auto* view = new QListView(box);
    view->setUniformItemSizes(true);
    box->setView(view);
    box->setMaxVisibleItems(20);
    return box;
}

TFormResults::Page TFormResults::buildPage(const char* pageName, const QString& caption, const char* splitterName,
                                           QComboBox* chooser, const char* gridName, const char* chartName,
                                           const char* seriesName, const QString& chartTitle,
                                           const QString& bottomTitle, const char* copyName, const char* csvName,
                                           const char* helpName, int helpContext, const char* graphName)
{
    Page p{};
    p.page = new QWidget(PageControl);
    p.page->setObjectName(QString::fromLatin1(pageName));
    auto* pageLayout = new QVBoxLayout(p.page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    p.splitter = new QSplitter(Qt::Horizontal, p.page);
    p.splitter->setObjectName(QString::fromLatin1(splitterName));
    p.splitter->setChildrenCollapsible(false);
    pageLayout->addWidget(p.splitter);

    // Left part: tool bar, chooser, table.
    const SplitterPart leftPart = MakeSplitterPart(p.splitter);
    QWidget* left = leftPart.widget;
    QVBoxLayout* leftLayout = leftPart.layout;
    QToolBar* leftBar = leftPart.toolBar;
    QToolButton* copy = MakeToolButton(leftBar, copyName, tr("Copy Selected"), CopyIcon());
    QToolButton* csv = MakeToolButton(leftBar, csvName, QString(), CsvIcon());
    QToolButton* help = MakeToolButton(leftBar, helpName, tr("Help"), HelpIcon());
    if (chooser) {
        chooser->setParent(left);
        leftLayout->addWidget(chooser);
    }
    // Two columns: month names and values. Fourteen rows: the header in row 0, the twelve months
    // in rows 1 to 12 and the total in row 13. The header row and the month column stay fixed.
    p.grid = MakeGrid(left, services_, gridName);
    p.grid->setColCount(2);
    p.grid->setRowCount(14);
    p.grid->setFixedRows(1);
    p.grid->setFixedCols(1);
    p.grid->setOptions(goRangeSelect);
    p.grid->setColWidths(0, 90);
    p.grid->setColWidths(1, 86);
    p.grid->SetFitColToWidth(1);
    leftLayout->addWidget(p.grid, 1);

    // Right part: tool bar and chart.
    const SplitterPart rightPart = MakeSplitterPart(p.splitter);
    QWidget* right = rightPart.widget;
    QToolButton* graph = MakeToolButton(rightPart.toolBar, graphName, tr("Save Graph to file"), GraphIcon());

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setTitle(chartTitle);
    chart->setMargins(QMargins(4, 4, 4, 4));
    p.series = new QLineSeries(chart);
    p.series->setObjectName(QString::fromLatin1(seriesName));
    p.series->setPen(QPen(Qt::blue, 2));
    p.series->setLightMarker(DiamondMarker());
    p.series->setMarkerSize(7);
    p.series->setPointLabelsVisible(false);
    chart->addSeries(p.series);
    const QPen grid(QColor(160, 160, 160), 1, Qt::DotLine);
    auto* bottom = new QValueAxis(chart);
    // One tick per month, numbered 1 to 12, matching the x values that ShowMonths gives the
    // points.
    bottom->setRange(1, 12);
    bottom->setTickCount(12);
    bottom->setLabelFormat(QStringLiteral("%d"));
    bottom->setTitleText(bottomTitle);
    bottom->setGridLinePen(grid);
    auto* leftAxis = new QValueAxis(chart);
    // A placeholder range; ShowMonths sets the real one from the values it shows.
    leftAxis->setRange(0, 1);
    leftAxis->setGridLinePen(grid);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(leftAxis, Qt::AlignLeft);
    p.series->attachAxis(bottom);
    p.series->attachAxis(leftAxis);
    p.chart = new QChartView(chart, right);
    p.chart->setObjectName(QString::fromLatin1(chartName));
    p.chart->setRenderHint(QPainter::Antialiasing);
    p.chart->setBackgroundBrush(Qt::white);
    p.chart->setMinimumSize(120, 120);
    // Nothing to do on a chart by keyboard; Tab goes on to the next page's controls.
    p.chart->setFocusPolicy(Qt::NoFocus);
    rightPart.layout->addWidget(p.chart, 1);

    p.splitter->addWidget(left);
    p.splitter->addWidget(right);
    // Only the chart side grows when the form is resized; the table side keeps its width.
    p.splitter->setStretchFactor(0, 0);
    p.splitter->setStretchFactor(1, 1);
    p.splitter->setSizes({LeftPartWidth, 600 - LeftPartWidth});
    PageControl->addTab(p.page, caption);

    // The grid and chart pointers are captured by value, so each button acts on the widgets of its
    // own page.
    TKyStringGrid* g = p.grid;
    QChartView* c = p.chart;
    connect(copy, &QToolButton::clicked, this, [this, g] { Guarded(services_, this, [&] { CopyGrid(*g); }); });
    connect(csv, &QToolButton::clicked, this, [this, g] { Guarded(services_, this, [&] { exporttoCsv(*g); }); });
    connect(help, &QToolButton::clicked, this, [this, helpContext] { services_.showHelp(helpContext); });
    // The graph button saves the chart to a file through CopyGraph; it does not use the clipboard.
    connect(graph, &QToolButton::clicked, this, [this, c] { Guarded(services_, this, [&] { CopyGraph(*c); }); });
    return p;
}

void TFormResults::showEvent(QShowEvent* event)
{
    TLForm::showEvent(event);
    Guarded(services_, this, [this] { LFormShow(); });
}

// ShowTotals runs before the switch, and the blocker keeps the switch from calling
// PageControlChange, so the totals are not drawn a second time.
void TFormResults::LFormShow()
{
    ClearForm();
    ShowTotals();
    const QSignalBlocker block(PageControl);
    PageControl->setCurrentWidget(Totals);
}

// The user and category pages only refill their choosers here; their tables change when the
// chooser text or index changes.
void TFormResults::PageControlChange(int page)
{
    QWidget* shown = PageControl->widget(page);
    if (shown == Totals)
        ShowTotals();
    else if (shown == GeoID)
        PrepareWUCombo();
    else if (shown == ConsType)
        PrepareConsCombo();
}

// Clears rows 1 to 13 (months and total) and keeps the header row, then empties the chart.
void TFormResults::clearView(TKyStringGrid& grid, QLineSeries& series)
{
    for (int r = 1; r <= 13; ++r)
        grid.setRow(r, {QString(), QString()});
    series.clear();
}

void TFormResults::ClearForm()
{
    for (TKyStringGrid* grid : {StrGrdTotNeeds, StrGrdWUtNeeds, StrGrdTypeNeeds})
        for (int r = 1; r <= 13; ++r)
            grid->setRow(r, {QString(), QString()});
    // Blocked so that setting the placeholder texts does not start a lookup. The placeholders name
    // no entry, so the chosen index is -1.
    const QSignalBlocker blockUsers(CmbGeoIds);
    const QSignalBlocker blockCategories(CmbCnsmp);
    CmbGeoIds->setCurrentIndex(-1);
    CmbGeoIds->setEditText(tr("Select water user..."));
    CmbCnsmp->setCurrentIndex(-1);
    CmbCnsmp->setEditText(tr("Select category..."));
    Series2->clear();
    Series3->clear();
}

QString TFormResults::unitText() const
{
    // The name of the volume unit the services currently use. It heads the value column and titles
    // the left axis.
    return QString::fromLatin1(VolumeUnitName(services_.volumeUnit()));
}

void TFormResults::ShowHeader(TKyStringGrid& grid, QChartView& chart)
{
    const QString unit = unitText();
    grid.setCells(0, 0, tr("Month"));
    grid.setCells(1, 0, unit);
    if (QValueAxis* axis = Axis(chart, Qt::AlignLeft))
        axis->setTitleText(unit);
}

// T is taken by value and converted in place into the current unit, so the caller's months stay
// unchanged. The maximum starts at 0, so negative months never lower the axis below 0.
void TFormResults::ShowMonths(TKyStringGrid& grid, QChartView& chart, QLineSeries& series, Months T,
                              const char* totalPattern)
{
    const VolumeUnit unit = services_.volumeUnit();
    double max = 0;
    double total = 0;
    std::array<QString, 12> shown;
    for (int j = 0; j < 12; ++j) {
        // setCells takes the column first: column 0 holds the month name and column 1 its value.
        grid.setCells(0, j + 1, FromModel(TblDataMonths[std::size_t(j)]));
        T[std::size_t(j)] = InVolumeUnit(T[std::size_t(j)], unit);
        shown[std::size_t(j)] = FixedText("%3.3f", T[std::size_t(j)]);
        grid.setCells(1, j + 1, shown[std::size_t(j)]);
        max = std::max(max, T[std::size_t(j)]);
        total += T[std::size_t(j)];
    }
    grid.setCells(0, 13, tr("Total"));
    // The total is added from the converted but unrounded values, so it can differ in its last
    // digit from the sum of the twelve rounded cells.
    grid.setCells(1, 13, FixedText(totalPattern, total));

    // The chart shows the numbers as rounded in the table.
    QList<QPointF> points;
    for (int j = 0; j < 12; ++j) {
        double y = 0;
        // Reads back the three-decimal text. Example: 0.9996 shows as "1.000", so the point lies
        // at 1.0.
        ReadReal(shown[std::size_t(j)], y);
        points.append(QPointF(j + 1, y));
        // A value rounded up must not lie above the axis.
        max = std::max(max, y);
    }
    // The series is emptied before the axis range changes, and the new points are set in one
    // replace.
    series.clear();
    if (QValueAxis* axis = Axis(chart, Qt::AlignLeft))
        // An axis needs some length: a view without any need lies on the bottom of 0 to 1.
        axis->setRange(0, max > 0 ? max : 1);
    series.replace(points);
}

void TFormResults::ShowTotals()
{
    // With no water users, the method returns and the table keeps what it showed before, which
    // after ClearForm is empty.
    const WaterUserList& users = services_.scenario().WatUserRec;
    if (users.empty())
        return;
    ShowHeader(*StrGrdTotNeeds, *Chart1);
    ShowMonths(*StrGrdTotNeeds, *Chart1, *Series1, TotalMonthNeeds(users), "%3.3f");
}

void TFormResults::PrepareWUCombo()
{
    const WaterUserList& users = services_.scenario().WatUserRec;
    if (users.empty())
        return;
    // DistinctUsers gives positions in the user list. Each one adds the same entry index to names
    // and to tblIds_, so entry i of the chooser stands for tblIds_[i].
    const std::vector<std::size_t> entries = DistinctUsers(users);
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    tblIds_.clear();
    tblIds_.reserve(entries.size());
    for (const std::size_t i : entries) {
        names.append(FromModel(users[i].Toponym.str()));
        tblIds_.push_back(users[i].Geo_id);
    }
    // The typed or chosen text survives the refill, and so does the entry if it still has the same
    // name at the same position.
    RefillChooser(*CmbGeoIds, names, tr("Select water user..."));
}

int TFormResults::chosenUserEntry() const
{
    return ShownEntry(*CmbGeoIds);
}

void TFormResults::ShowWUTotals()
{
    const WaterUserList& users = services_.scenario().WatUserRec;
    // Empty text returns without clearing, so the view keeps what it showed.
    if (users.empty() || CmbGeoIds->currentText().isEmpty())
        return;
    const int entry = chosenUserEntry();
    // Also catches an index past tblIds_, for when the chooser's entries and tblIds_ differ in
    // length.
    if (entry < 0 || std::size_t(entry) >= tblIds_.size()) {
        // Text that names no water user shows nothing.
        clearView(*StrGrdWUtNeeds, *Series2);
        return;
    }
    ShowHeader(*StrGrdWUtNeeds, *Chart2);
    ShowMonths(*StrGrdWUtNeeds, *Chart2, *Series2, UserMonthNeeds(users, tblIds_[std::size_t(entry)]),
               "%5.3f");
}

void TFormResults::PrepareConsCombo()
{
    const WaterUserList& users = services_.scenario().WatUserRec;
    if (users.empty())
        return;
    QStringList names;
    tblCategories_.clear();
    // Categories with no row in WatUsTypRec are skipped for both the names and tblCategories_, so
    // the two stay the same length.
    for (int category : CategoriesPresent(users)) {
        const int row = FindWatUsTypeIndxId(category);
        if (row != NotFound) {
            names.append(FromModel(WatUsTypRec[std::size_t(row)].Name));
            tblCategories_.push_back(category);
        }
    }
    RefillChooser(*CmbCnsmp, names, tr("Select category..."));
}

void TFormResults::ShowConsTotals()
{
    const WaterUserList& users = services_.scenario().WatUserRec;
    if (users.empty())
        return;
    // The header is written before the lookup, so text naming no category leaves the earlier
    // months on view under a fresh header.
    ShowHeader(*StrGrdTypeNeeds, *Chart3);
    // A chosen entry stands for its category; typed text is looked up by name.
    int category = 0;
    if (const int entry = ShownEntry(*CmbCnsmp); entry >= 0 && std::size_t(entry) < tblCategories_.size()) {
        category = tblCategories_[std::size_t(entry)];
    } else {
        // Typed text is looked up among all category types by name, not only among the chooser's
        // entries.
        const int row = FindWatUsTypeIndxName(ToModel(CmbCnsmp->currentText()));
        if (row == NotFound)
            return;
        category = WatUsTypRec[std::size_t(row)].id;
    }
    ShowMonths(*StrGrdTypeNeeds, *Chart3, *Series3, CategoryMonthNeeds(users, category), "%3.3f");
}

// ---------------------------------------------------------------------------
// Copying and saving.

QString TFormResults::CsvFilter()
{
    return QStringLiteral("Comma Delimeted Values (*.csv)|*.csv");
}

QString TFormResults::GraphFilter()
{
    return QStringLiteral("Bitmap Files (*.bmp)|*.bmp|PNG image (*.png)|*.png");
}

void TFormResults::CopyGrid(const TKyStringGrid& grid)
{
    // Copies every cell, header row and month column included, from the first to the last column
    // and row.
    StringGridToClipboard(grid, 0, grid.ColCount() - 1, 0, grid.RowCount() - 1);
}

void TFormResults::exporttoCsv(const TKyStringGrid& grid)
{
    // An empty name means the dialog was cancelled, and nothing is written.
    const QString name = services_.prompter().saveFileName(this, tr("Save"), QString(), CsvFilter());
    if (name.isEmpty())
        return;
    grid.saveToCSV(WithDefaultSuffix(name, QStringLiteral("csv")));
}

QString TFormResults::ProposedGraphName(const QChartView& chart)
{
    const QString title = chart.chart()->title();
    if (title.isEmpty())
        return QStringLiteral(".bmp");
    // Example: title "Totals\nscenario" proposes "Totals.bmp". A chart with no title proposes
    // ".bmp".
    return title.split(QLatin1Char('\n')).first() + QStringLiteral(".bmp");
}

void TFormResults::SaveChart(QChartView& chart, const QString& fileName, const char* format)
{
    // The picture has the view's current size, drawn over a white background.
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        chart.render(&painter);
    }
    // A view of zero size gives a null image, which is reported as an IoError like a failed write.
    if (image.isNull() || !image.save(fileName, format))
        throw IoError(QStringLiteral("Unable to write to file:\n%1").arg(fileName).toStdString());
}

void TFormResults::CopyGraph(QChartView& chart)
{
    QString filter;
    QString name = services_.prompter().saveFileNameWithFilter(this, tr("Save Graph to file"), ProposedGraphName(chart),
                                                               GraphFilter(), filter);
    if (name.isEmpty())
        return;
    // The chosen filter only picks the default suffix. A suffix the name already has decides the
    // format.
    const bool pngChosen = filter.contains(QLatin1String("*.png"), Qt::CaseInsensitive);
    name = WithDefaultSuffix(name, pngChosen ? QStringLiteral("png") : QStringLiteral("bmp"));
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Example: "chart" with the PNG filter gets the png suffix and becomes PNG. "chart.bmp" with
    // the PNG filter stays BMP. "chart.jpg" with the PNG filter is saved as PNG data. "chart.png"
    // with the BMP filter is saved as PNG.
    const bool png = suffix == QLatin1String("png") || (pngChosen && suffix != QLatin1String("bmp"));
    SaveChart(chart, name, png ? "PNG" : "BMP");
}

} // namespace velnor::ui

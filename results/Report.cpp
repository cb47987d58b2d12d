/*
 * Renders a ReportModel into an A4 PDF at 300 dots per inch and runs the save-as flow around it.
 * WriteReportPdf opens a QPainter on a QPdfWriter and passes the title, the details and each
 * section's blocks, in order, to a Layout. Layout keeps a vertical cursor y_ inside the printable
 * area. When a piece would not fit, it draws the footer of the page being left and starts a new
 * page. Tables take their column widths from FitColumns and are drawn one page-slice at a time.
 * Charts are built as Qt Charts in a scene and rendered scaled onto the page. finish() must come
 * after the last block and before the painter ends, or the last page has no footer.
 */
#include "results/Report.h"

#include "core/Errors.h"
#include "widgets/Services.h"

#include <QApplication>
#include <QChart>
#include <QCursor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace velnor::ui {

namespace {

// The writer is set to this resolution, so every length in the layout is in device dots.
constexpr double Dpi = 300;

constexpr double Mm(double mm)
{
    // Millimetres to dots at 25.4 mm per inch: Mm(3) is about 35.4 dots.
    return mm * Dpi / 25.4;
}

constexpr double Pt(double pt)
{
    // Points to dots at 72 points per inch: Pt(4) is about 16.7 dots.
    return pt * Dpi / 72;
}

QFont ReportFont(double pointSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is in points; metrics built on the writer turn it into dots.
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

const QColor RuleColour(120, 120, 120);
const QColor HeaderFill(221, 228, 240);
const QColor StripeFill(244, 246, 250);

// The lines of a chart, the first in the results form's blue.
QColor SeriesColour(std::size_t i)
{
    static const std::array<QColor, 8> colours{QColor(Qt::blue),       QColor(200, 30, 30), QColor(0, 140, 60),
                                               QColor(230, 130, 0),    QColor(130, 40, 160), QColor(0, 150, 170),
                                               QColor(120, 90, 40),    QColor(90, 90, 90)};
    // Series past the eighth reuse colours: index 9 takes colours[1].
    return colours[i % colours.size()];
}

// Lays the report out on the pages of a PDF writer, top to bottom.
class Layout {
public:
    Layout(QPdfWriter& writer, QPainter& painter, QString footer)
        : writer_(writer), painter_(painter), footer_(std::move(footer))
    {
        const QFontMetricsF fm(ReportFont(FooterSize), &writer_);
        // The usable area is the writer's full width and its height less one footer line and a 3
        // mm gap; drawFooter draws into the strip below it.
        area_ = QRectF(0, 0, writer_.width(), writer_.height() - fm.height() - Mm(3));
        y_ = area_.top();
    }

    // page_ starts at 1 and grows with each newPage, so after finish() it is the count of pages
    // written.
    int pages() const { return page_; }

    // Only newPage draws footers otherwise, so without this call the last page would have none.
    void finish() { drawFooter(); }

    void title(const QString& text)
    {
        painter_.setPen(Qt::black);
        y_ += wrapped(ReportFont(18, true), area_.left(), area_.width(), text) + Mm(3);
    }

    void details(const std::vector<std::pair<QString, QString>>& lines)
    {
        // No details means no label column and no trailing gap.
        if (lines.empty())
            return;
        const QFont label = ReportFont(BodySize, true);
        const QFontMetricsF fm(label, &writer_);
        // The label column is as wide as the widest bold caption, plus 4 mm.
        double labelWidth = 0;
        for (const auto& line : lines)
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(line.first));
        labelWidth += Mm(4);
        for (const auto& [caption, text] : lines) {
            const double need = textHeight(ReportFont(BodySize), area_.width() - labelWidth, text);
            // The room asked for is capped at three label lines, so a long text does not by itself
            // push its line onto a new page.
            room(std::min(need, fm.lineSpacing() * 3));
            painter_.setFont(label);
            painter_.drawText(QRectF(area_.left(), y_, labelWidth, fm.lineSpacing() * 2), Qt::AlignLeft | Qt::AlignTop,
                              caption);
            // The larger of one label line and the wrapped text's height is used, so an empty text
            // still takes a line.
            y_ += std::max(fm.lineSpacing(), wrapped(ReportFont(BodySize), area_.left() + labelWidth,
                                                     area_.width() - labelWidth, text));
        }
        y_ += Mm(4);
    }

    void heading(const QString& text, double keepWithNext)
    {
        const QFont font = ReportFont(13, true);
        const double h = textHeight(font, area_.width(), text);
        // The room includes keepWithNext, so the heading moves to a new page together with the
        // start of its first block.
        room(h + Mm(2) + keepWithNext);
        y_ += wrapped(font, area_.left(), area_.width(), text) + Mm(2);
    }

    // What a block needs below its section's heading, so that a heading never
    // stands alone at the foot of a page.
    double firstLines(const ReportBlock& block) const
    {
        // A chart is never split, so its whole height must follow its heading.
        if (std::holds_alternative<ReportChart>(block))
            return chartHeight();
        // Anything else needs four body lines below its heading.
        return QFontMetricsF(ReportFont(BodySize), &writer_).lineSpacing() * 4;
    }

    void paragraph(const QString& text)
    {
        const QFont font = ReportFont(BodySize);
        // Each line gets its own room check, so page breaks fall between the paragraph's lines and
        // a wrapped line stays whole.
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            room(textHeight(font, area_.width(), line));
            y_ += wrapped(font, area_.left(), area_.width(), line);
        }
        y_ += Mm(3);
    }

    void table(const ReportTable& table);
    void chart(const ReportChart& chart);

private:
    static constexpr double BodySize = 9.5;
    static constexpr double TableSize = 8.5;
    static constexpr double FooterSize = 7.5;

    double textHeight(const QFont& font, double width, const QString& text) const
    {
        const QFontMetricsF fm(font, &writer_);
        // An empty line is measured as one line spacing, so blank lines keep their space.
        if (text.isEmpty())
            return fm.lineSpacing();
        // The 1e7 height leaves the wrap unbounded, so the rectangle gives the full wrapped
        // height.
        return fm.boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap, text).height();
    }

    // Draws wrapped text at the current line; returns its height.
    double wrapped(const QFont& font, double x, double width, const QString& text)
    {
        const double h = textHeight(font, width, text);
        painter_.setFont(font);
        // The extra dot stops rounding from clipping the last wrapped line.
        painter_.drawText(QRectF(x, y_, width, h + 1), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        return h;
    }

    double chartHeight() const { return area_.width() * ChartAspect; }

    // Goes on to a new page unless `height` fits below the current line (or
    // the page is still empty).
    void room(double height)
    {
        // The y_ > top test means a piece taller than a whole page is drawn on the page it starts,
        // rather than breaking again and again onto empty pages.
        if (y_ + height > area_.bottom() && y_ > area_.top())
            newPage();
    }

    void newPage()
    {
        // The footer must go on before page_ grows, so it carries the number of the page being
        // left.
        drawFooter();
        writer_.newPage();
        ++page_;
        y_ = area_.top();
    }

    void drawFooter()
    {
        const QFont font = ReportFont(FooterSize);
        painter_.setFont(font);
        painter_.setPen(RuleColour);
        const QRectF foot(0, area_.bottom(), writer_.width(), writer_.height() - area_.bottom());
        const QString page = QStringLiteral("Page %1").arg(page_);
        const double pageWidth = QFontMetricsF(font, &writer_).horizontalAdvance(page);
        // The footer text is kept clear of the page number by the number's width plus 5 mm.
        painter_.drawText(QRectF(foot.left(), foot.top(), foot.width() - pageWidth - Mm(5), foot.height()),
                          Qt::AlignLeft | Qt::AlignBottom, footer_);
        painter_.drawText(foot, Qt::AlignRight | Qt::AlignBottom, page);
        // Callers draw text with the black pen they expect to find.
        painter_.setPen(Qt::black);
    }

    static constexpr double ChartAspect = 0.46;

    // Held by reference: the writer and painter must outlive the Layout.
    QPdfWriter& writer_;
    QPainter& painter_;
    QString footer_;
    QRectF area_;
    double y_ = 0;
    int page_ = 1;
};

// No column is made narrower than 14 mm before any shrinking.
constexpr double MinColumnWidth = Mm(14);

// Column widths: each as wide as its widest cell, text columns narrowed
// (their cells cut short) when the table is wider than the page.
struct Columns {
    // One width per column in dots, padding included.
    std::vector<double> widths;
    // True where the cells are elided to the shrunk width.
    std::vector<bool> narrowed;
};

// Text widths from the advance of each character: a long table is measured
// without shaping every cell. Text beyond Latin-1 is measured as such.
class TextWidths {
public:
    explicit TextWidths(const QFontMetricsF& fm) : fm_(fm)
    {
        // Advances of the 256 Latin-1 code points are cached once per measurer.
        for (std::size_t c = 0; c < advance_.size(); ++c)
            advance_[c] = fm.horizontalAdvance(QChar(char16_t(c)));
    }

    // Sums cached advances and adds a 2 % margin, which stands in for kerning.
    double operator()(const QString& text) const
    {
        double w = 0;
        for (const QChar c : text) {
            // One character outside the cache makes the whole string be measured by the font
            // metrics instead.
            if (c.unicode() >= advance_.size())
                return fm_.horizontalAdvance(text);
            w += advance_[c.unicode()];
        }
        // Kerning aside, the sum is the width.
        return w * 1.02;
    }

private:
    // The metrics are held by reference and must outlive this object.
    const QFontMetricsF& fm_;
    std::array<double, 256> advance_{};
};

// Example: columns total 200 dots, 40 of them numeric, available 150. Because 40 < 0.8 × 150 and
// 200 > 40, only text columns shrink, by (150−40)/(200−40) = 0.6875, and the numbers keep their
// width. If numeric columns took 80 % or more of the space, every column would scale by 150/200 =
// 0.75 and all would be marked narrowed.
Columns FitColumns(const ReportTable& table, const QFontMetricsF& body, const QFontMetricsF& bold, double pad,
                   double available)
{
    const std::size_t n = table.columns.size();
    Columns c{std::vector<double>(n, 0), std::vector<bool>(n, false)};
    const TextWidths width(body);
    for (std::size_t j = 0; j < n; ++j) {
        double widest = bold.horizontalAdvance(table.columns[j].heading);
        // Rows shorter than the column list do not widen that column.
        for (const auto& row : table.rows)
            if (j < row.size())
                widest = std::max(widest, width(row[j]));
        // Padding on both sides, then the 14 mm minimum.
        c.widths[j] = std::max(widest + 2 * pad, MinColumnWidth);
    }
    double total = 0;
    double numbers = 0;
    for (std::size_t j = 0; j < n; ++j) {
        total += c.widths[j];
        if (table.columns[j].number)
            numbers += c.widths[j];
    }
    // A table that fits keeps its natural widths and no cell is elided.
    if (total <= available)
        return c;
    const bool textOnly = numbers < available * 0.8 && total > numbers;
    const double fixed = textOnly ? numbers : 0;
    const double factor = (available - fixed) / (total - fixed);
    for (std::size_t j = 0; j < n; ++j)
        if (!textOnly || !table.columns[j].number) {
            c.widths[j] *= factor;
            c.narrowed[j] = true;
        }
    return c;
}

void Layout::table(const ReportTable& table)
{
    const QFont bodyFont = ReportFont(TableSize);
    const QFont boldFont = ReportFont(TableSize, true);
    const QFont captionFont = ReportFont(BodySize, true);
    const QFontMetricsF body(bodyFont, &writer_);
    const QFontMetricsF bold(boldFont, &writer_);
    const double pad = Pt(4);
    // Columns are fitted to the full usable width.
    const Columns cols = FitColumns(table, body, bold, pad, area_.width());
    double tableWidth = 0;
    for (double w : cols.widths)
        tableWidth += w;

    // Rows are drawn a column at a time, one line of text per row, so the
    // advance from one line to the next is the row's height.
    painter_.setFont(bodyFont);
    const QRectF big(0, 0, 1e6, 1e6);
    // rowH is the height of two lines less one: the line advance the painter uses inside a
    // multi-line string, which is how each column's rows are drawn.
    const double one = painter_.boundingRect(big, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Xg")).height();
    const double rowH =
        painter_.boundingRect(big, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Xg\nXg")).height() - one;
    const double headerH = bold.height() + pad;
    // A table without a caption takes no caption space.
    const double captionH = table.caption.isEmpty() ? 0 : QFontMetricsF(captionFont, &writer_).lineSpacing() + Pt(2);

    std::size_t r = 0;
    bool first = true;
    // A do-while, so a table with no rows still prints its caption, header and closing rule.
    do {
        const std::size_t leading = std::min<std::size_t>(table.rows.size() - r, 3);
        // Room is asked for the caption, the header and up to three rows (at least one), so a
        // header never sits alone at a page foot.
        room(captionH + headerH + rowH * double(std::max<std::size_t>(leading, 1)));
        if (captionH > 0) {
            painter_.setFont(captionFont);
            painter_.drawText(QRectF(area_.left(), y_, area_.width(), captionH), Qt::AlignLeft | Qt::AlignTop,
                              first ? table.caption : table.caption + QStringLiteral(" (continued)"));
            y_ += captionH;
        }
        // Header row.
        painter_.fillRect(QRectF(area_.left(), y_, tableWidth, headerH), HeaderFill);
        painter_.setFont(boldFont);
        double x = area_.left();
        for (std::size_t j = 0; j < table.columns.size(); ++j) {
            const ReportColumn& col = table.columns[j];
            // Only narrowed columns elide their headings; others are at least as wide as the bold
            // heading.
            const QString text = cols.narrowed[j]
                                     ? bold.elidedText(col.heading, Qt::ElideRight, cols.widths[j] - 2 * pad)
                                     : col.heading;
            painter_.drawText(QRectF(x + pad, y_, cols.widths[j] - 2 * pad, headerH),
                              Qt::AlignVCenter | (col.number ? Qt::AlignRight : Qt::AlignLeft), text);
            x += cols.widths[j];
        }
        y_ += headerH;
        painter_.setPen(QPen(RuleColour, Pt(0.5)));
        painter_.drawLine(QPointF(area_.left(), y_), QPointF(area_.left() + tableWidth, y_));
        painter_.setPen(Qt::black);

        // Rows that fit below the header, at least one: with 1000 dots left, a pad of 16.7 and
        // rowH of 40, that is 24 rows.
        const auto fit = std::max<std::size_t>(1, std::size_t((area_.bottom() - y_ - pad) / rowH));
        const std::size_t end = std::min(table.rows.size(), r + fit);
        const double top = y_ + pad / 2;
        // Rows r+1, r+3 and so on are shaded, so each page-slice starts unshaded.
        for (std::size_t i = r + 1; i < end; i += 2)
            painter_.fillRect(QRectF(area_.left(), top + double(i - r) * rowH, tableWidth, rowH), StripeFill);
        painter_.setFont(bodyFont);
        x = area_.left();
        for (std::size_t j = 0; j < table.columns.size(); ++j) {
            const double inner = cols.widths[j] - 2 * pad;
            QString lines;
            for (std::size_t i = r; i < end; ++i) {
                // A missing cell prints blank. A newline would add a line to the column string and
                // shift every later row, so it becomes a space.
                QString cell = j < table.rows[i].size() ? table.rows[i][j] : QString();
                if (cell.contains(QLatin1Char('\n')))
                    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (cols.narrowed[j])
                    cell = body.elidedText(cell, Qt::ElideRight, inner);
                if (i > r)
                    lines += QLatin1Char('\n');
                lines += cell;
            }
            // The box holds the slice's rows plus one spare line, so the last row is not clipped.
            painter_.drawText(QRectF(x + pad, top, inner, rowH * double(end - r) + one),
                              Qt::AlignTop | (table.columns[j].number ? Qt::AlignRight : Qt::AlignLeft), lines);
            x += cols.widths[j];
        }
        // The cursor moves past the rows and half a pad, matching the half pad above them.
        y_ = top + rowH * double(end - r) + pad / 2;
        r = end;
        first = false;
        // A new page only when rows remain; the next pass repeats the caption and header there.
        if (r < table.rows.size())
            newPage();
    } while (r < table.rows.size());
    painter_.setPen(QPen(RuleColour, Pt(0.5)));
    // Closing rule under the last slice.
    painter_.drawLine(QPointF(area_.left(), y_), QPointF(area_.left() + tableWidth, y_));
    painter_.setPen(Qt::black);
    y_ += Mm(5);
}

void Layout::chart(const ReportChart& spec)
{
    // The chart is laid out at a screen size and drawn scaled into the page,
    // as lines and text.
    const QSizeF size(760, 760 * ChartAspect);
    // The scene owns the chart once it is added, and the chart parents the axes and series, so all
    // of them go with the scene at return.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setTitle(spec.title);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The legend is shown only when there is more than one series to tell apart.
    chart->legend()->setVisible(spec.series.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);

    const QPen grid(QColor(160, 160, 160), 1, Qt::DotLine);
    auto* bottom = new QValueAxis(chart);
    // One tick per month from 1 to 12.
    bottom->setRange(1, 12);
    bottom->setTickCount(12);
    bottom->setLabelFormat(QStringLiteral("%d"));
    bottom->setTitleText(QStringLiteral("Months"));
    bottom->setGridLinePen(grid);
    auto* left = new QValueAxis(chart);
    left->setTitleText(spec.valueAxisTitle);
    left->setGridLinePen(grid);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);

    // Starting both bounds at 0 keeps zero on the value axis.
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < spec.series.size(); ++i) {
        auto* series = new QLineSeries(chart);
        series->setName(spec.series[i].name);
        series->setPen(QPen(SeriesColour(i), 2));
        series->setPointsVisible(true);
        series->setMarkerSize(6);
        for (std::size_t m = 0; m < 12; ++m) {
            const double v = spec.series[i].values[m];
            // Non-finite values are left out of the line and of the range.
            if (std::isfinite(v)) {
                series->append(double(m + 1), v);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        chart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    // When high equals low, for example all values 0 or none finite, the range becomes low to
    // low+1, for example 0 to 1, so it is never empty.
    left->setRange(low, high > low ? high : low + 1);
    left->applyNiceNumbers();

    chart->resize(size);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    // Layout is activated and posted events are flushed so the chart's geometry is settled before
    // rendering.
    if (chart->layout())
        chart->layout()->activate();
    QCoreApplication::sendPostedEvents();

    const double h = chartHeight();
    room(h);
    // The 760-wide scene has the same 0.46 aspect as the target box, so it fills the full width at
    // height h.
    scene.render(&painter_, QRectF(area_.left(), y_, area_.width(), h), scene.sceneRect(), Qt::KeepAspectRatio);
    y_ += h + Mm(5);
}

} // namespace

QString WithDefaultSuffix(const QString& name, const QString& suffix)
{
    // "out" becomes "out.pdf"; "out.txt" or "a.b" is kept as given, since any suffix counts.
    return QFileInfo(name).suffix().isEmpty() ? name + QLatin1Char('.') + suffix : name;
}

int WriteReportPdf(const ReportModel& report, const QString& fileName)
{
    QPdfWriter writer(fileName);
    // Must match Dpi so that Mm and Pt give device dots.
    writer.setResolution(int(Dpi));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 12),
                                     QPageLayout::Millimeter));
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Velnor"));
    QPainter painter;
    // A file that cannot be opened raises IoError before anything is laid out.
    if (!painter.begin(&writer))
        throw IoError(QStringLiteral("Unable to write to file:\n%1").arg(fileName).toStdString());
    painter.setRenderHint(QPainter::Antialiasing);
    Layout layout(writer, painter, report.footer);
    layout.title(report.title);
    layout.details(report.details);
    for (const ReportSection& section : report.sections) {
        if (!section.heading.isEmpty())
            layout.heading(section.heading, section.blocks.empty() ? 0 : layout.firstLines(section.blocks.front()));
        for (const ReportBlock& block : section.blocks) {
            if (const auto* text = std::get_if<QString>(&block))
                layout.paragraph(*text);
            else if (const auto* table = std::get_if<ReportTable>(&block))
                layout.table(*table);
            else
                layout.chart(std::get<ReportChart>(block));
        }
    }
    layout.finish();
    // Failure while finishing the file is reported the same way as failure to open it.
    if (!painter.end())
        throw IoError(QStringLiteral("Unable to write to file:\n%1").arg(fileName).toStdString());
    return layout.pages();
}

QString ReportFilter()
{
    return QStringLiteral("PDF Files (*.pdf)");
}

bool SaveReportAs(Prompter& prompter, QWidget* parent, const ReportModel& report, const QString& proposedName)
{
    QString name = prompter.saveFileName(parent, QObject::tr("Report"), proposedName, ReportFilter());
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return false;
    name = WithDefaultSuffix(name, QStringLiteral("pdf"));
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The destructor restores the cursor on every exit, including when WriteReportPdf throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The page count is not used here; errors go to the caller as IoError.
    WriteReportPdf(report, name);
    return true;
}

} // namespace velnor::ui

#pragma once

#include <QString>

#include <array>
#include <utility>
#include <variant>
#include <vector>

class QWidget;

namespace velnor::ui {

class Prompter;

// The help context of the report's page of the user guide.
inline constexpr int ctxtReport = 62;

// A printable report: a title block, then sections of text, tables and line
// charts. It knows nothing of scenarios or forms; whoever has something to
// report fills one in and hands it to WriteReportPdf.

struct ReportColumn {
    QString heading;
    // Numbers are right-aligned.
    bool number = false;
};

// A table of text cells. A table longer than the room left on a page goes on
// to the next pages, its caption (marked as continued) and header row repeated.
struct ReportTable {
    QString caption;
    std::vector<ReportColumn> columns;
    // Each row holds one cell per column.
    std::vector<std::vector<QString>> rows;
};

// One line of a chart: a value for each of the twelve months.
struct ReportSeries {
    QString name;
    std::array<double, 12> values{};
};

// A line chart over the months 1 to 12. A chart of more than one series has a
// legend naming them.
struct ReportChart {
    QString title;
    QString valueAxisTitle;
    std::vector<ReportSeries> series;
};

// A paragraph (line breaks kept, long lines wrapped), a table or a chart.
using ReportBlock = std::variant<QString, ReportTable, ReportChart>;

struct ReportSection {
    QString heading;
    std::vector<ReportBlock> blocks;
};

struct ReportModel {
    QString title;
    // The title block under the title: a caption and its text on each line.
    std::vector<std::pair<QString, QString>> details;
    std::vector<ReportSection> sections;
    // Printed at the foot of every page beside the page number.
    QString footer;
};

// Writes the report as an A4 PDF; text stays text. Returns the number of
// pages. Throws IoError when the file cannot be written.
int WriteReportPdf(const ReportModel& report, const QString& fileName);

// A file name without an extension gets `suffix`.
QString WithDefaultSuffix(const QString& name, const QString& suffix);

// The PDF files filter of the report's file dialog.
QString ReportFilter();

// Asks for a file name (proposing `proposedName`) and writes the report
// there, a wait cursor showing meanwhile. False when the user cancels.
bool SaveReportAs(Prompter& prompter, QWidget* parent, const ReportModel& report, const QString& proposedName);

} // namespace velnor::ui

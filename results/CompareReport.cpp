/*
 * Turns a scenario comparison into a report model: a details block, then a Totals section, an
 * optional By category section and a By water user section. Model tables become report tables
 * through ToReportTable, and A/B monthly needs become two-series charts through MonthsChart, both
 * in the volume unit given in ComparisonReportInfo. The users table is assembled here directly,
 * with identifiers and names merged into one column each. CompareCellText is the one formatter
 * that every table cell goes through.
 */
#include "results/CompareReport.h"

#include "widgets/TextNumbers.h"

#include <QLocale>

namespace velnor::ui {

namespace {

ReportTable ToReportTable(const CompareTable& table, const QString& caption)
{
    ReportTable out;
    out.caption = caption;
    for (const CompareColumn& column : table.columns)
        out.columns.push_back({FromModel(column.title), column.kind != ColumnKind::Label});
    out.rows.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        std::vector<QString> cells;
        cells.reserve(row.size());
        for (const CompareCell& cell : row)
            cells.push_back(CompareCellText(cell));
        out.rows.push_back(std::move(cells));
    }
    return out;
}

ReportChart MonthsChart(const QString& title, const NeedsAB& needs, const ComparisonReportInfo& info)
{
    ReportChart chart;
    chart.title = title;
    chart.valueAxisTitle = QString::fromLatin1(VolumeUnitName(info.unit));
    ReportSeries a{QStringLiteral("A: ") + info.nameA, {}};
    ReportSeries b{QStringLiteral("B: ") + info.nameB, {}};
    // Each series always gets exactly twelve values, converted into info.unit.
    for (std::size_t m = 0; m < 12; ++m) {
        a.values[m] = InVolumeUnit(needs.a[m], info.unit);
        b.values[m] = InVolumeUnit(needs.b[m], info.unit);
    }
    chart.series = {a, b};
    return chart;
}

QString IdsText(const ComparedUser& u)
{
    const QString a = u.idA ? QString::number(*u.idA) : QString();
    const QString b = u.idB ? QString::number(*u.idB) : QString();
    // With one identifier, only that one shows; with two equal ones, it shows once; with none, the
    // text is empty. Only differing identifiers are joined, so idA 4 and idB 7 give "4 → 7".
    if (a.isEmpty() || b.isEmpty() || a == b)
        return a.isEmpty() ? b : a;
    return a + QStringLiteral(" \u2192 ") + b;
}

QString NamesText(const ComparedUser& u)
{
    // A user without an A identifier exists only in B, so B's name is used. With no B side, or the
    // same name on both sides, A's name stands alone.
    if (!u.idA)
        return FromModel(u.nameB);
    if (!u.idB || u.nameA == u.nameB)
        return FromModel(u.nameA);
    return FromModel(u.nameA) + QStringLiteral(" \u2192 ") + FromModel(u.nameB);
}

// The users' table of the form is too wide for a page: here a user's
// identifiers and names share a column each.
ReportTable UsersReportTable(const ScenarioComparison& comparison, VolumeUnit unit)
{
    const QString u = QStringLiteral(" (") + QString::fromLatin1(VolumeUnitName(unit)) + QStringLiteral(")");
    ReportTable table;
    table.caption = QStringLiteral("Water users");
    table.columns = {{QStringLiteral("Water user"), false}, {QStringLiteral("Category"), false},
                     {QStringLiteral("Id"), false},         {QStringLiteral("Change"), false},
                     {QStringLiteral("A") + u, true},       {QStringLiteral("B") + u, true},
                     {QStringLiteral("B \u2212 A"), true}, {QStringLiteral("Change %"), true}};
    table.rows.reserve(comparison.users.size());
    for (const ComparedUser& user : comparison.users) {
        // The difference B − A is taken after the unit conversion. The percentage uses the
        // unconverted yearly needs, because a ratio does not depend on the unit.
        const double a = InVolumeUnit(user.needs.yearA, unit), b = InVolumeUnit(user.needs.yearB, unit);
        table.rows.push_back({NamesText(user), FromModel(CategoryName(user.category)), IdsText(user),
                              QString::fromLatin1(UserMatchText(user.match)), CompareCellText(a),
                              CompareCellText(b), CompareCellText(b - a),
                              CompareCellText(ChangeInPercent(user.needs.yearA, user.needs.yearB))});
    }
    return table;
}

} // namespace

QString CompareCellText(const CompareCell& cell)
{
    // Any cell that is neither a string nor a double is read as a PercentChange.
    if (const auto* label = std::get_if<std::string>(&cell))
        return FromModel(*label);
    if (const auto* volume = std::get_if<double>(&cell))
        return FixedText("%3.3f", *volume);
    // PercentChangeText gets a formatter that writes the number with one decimal. The wording of
    // changes without a number comes from PercentChangeText itself.
    return FromModel(PercentChangeText(std::get<PercentChange>(cell),
                                       [](double p) { return ToModel(FixedText("%3.1f", p)); }));
}

ReportModel ComparisonReport(const ScenarioComparison& comparison, const ComparisonReportInfo& info)
{
    const QString unit = QString::fromLatin1(VolumeUnitName(info.unit));
    ReportModel report;
    report.title = QStringLiteral("Comparison of water needs");
    report.details = {{QStringLiteral("A"), info.nameA},
                      {QStringLiteral("B"), info.nameB},
                      {QStringLiteral("Date"), QLocale::c().toString(info.date, QStringLiteral("d MMM yyyy HH:mm"))},
                      {QStringLiteral("Unit"), unit}};
    report.footer = QStringLiteral("Velnor: %1 beside %2").arg(info.nameA, info.nameB);

    ReportSection totals{QStringLiteral("Totals"), {}};
    totals.blocks.emplace_back(QStringLiteral("Every water user but groups, month by month and for the year; "
                                              "a change in % against a need of 0 reads \"new\" or \"\u2014\"."));
    // The table comes from TotalsTable in the report's unit, while the chart reads
    // comparison.totals directly.
    totals.blocks.emplace_back(ToReportTable(TotalsTable(comparison, info.unit), QStringLiteral("Total water needs")));
    totals.blocks.emplace_back(MonthsChart(QStringLiteral("Total water needs"), comparison.totals, info));
    report.sections.push_back(std::move(totals));

    ReportSection categories{QStringLiteral("By category"), {}};
    for (const ComparedCategory& category : comparison.categories) {
        const QString name = FromModel(CategoryName(category.category));
        categories.blocks.emplace_back(ToReportTable(MonthsTable(category.needs, info.unit), name));
        categories.blocks.emplace_back(MonthsChart(name, category.needs, info));
    }
    // The category section is left out when there are no categories. The totals and users sections
    // are always added, even with zero users.
    if (!comparison.categories.empty())
        report.sections.push_back(std::move(categories));

    ReportSection users{QStringLiteral("By water user"), {}};
    users.blocks.emplace_back(QStringLiteral("Yearly needs, the largest change first. Users are paired by "
                                             "identifier, or by category and name where identifiers differ."));
    users.blocks.emplace_back(UsersReportTable(comparison, info.unit));
    report.sections.push_back(std::move(users));
    return report;
}

} // namespace velnor::ui

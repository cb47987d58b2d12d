/*
 * Turns a list of water users into a ReportModel for the PDF writer. It opens with a details
 * block, then a Totals section with a monthly table and chart, and a Categories section when any
 * category is present. It ends with a table of every user and, when groups exist, one member table
 * per group. Volumes pass through InVolumeUnit into info.unit and print with three decimals.
 * Monthly tables end in a Total row of yearly sums.
 */
#include "results/ScenarioReport.h"

#include "results/ResultSums.h"

#include "core/DataTables.h"
#include "widgets/TextNumbers.h"

namespace velnor::ui {

namespace {

QString CategoryName(int category)
{
    const int row = FindWatUsTypeIndxId(category);
    // A category id not found in the table is shown as its number.
    return row < 0 ? QString::number(category) : FromModel(WatUsTypRec[std::size_t(row)].Name);
}

QString Volume(double hm3, VolumeUnit unit)
{
    // Converts into the report's unit, then prints with three decimals.
    return FixedText("%3.3f", InVolumeUnit(hm3, unit));
}

QString OrDash(const QString& text)
{
    // A blank or whitespace-only text prints as an em dash, so no detail line is empty.
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

ReportSeries Series(const QString& name, const Months& hm3, VolumeUnit unit)
{
    ReportSeries s{name, {}};
    // Each month is converted separately, so the chart plots the same unit as the tables.
    for (std::size_t m = 0; m < hm3.size(); ++m)
        s.values[m] = InVolumeUnit(hm3[m], unit);
    return s;
}

// Months down, one column of needs per series, their yearly sums at the foot.
ReportTable MonthTable(const QString& caption, const std::vector<std::pair<QString, Months>>& columns, VolumeUnit unit)
{
    // The Month column is text; each series adds a right-aligned numeric column.
    ReportTable t{caption, {{QStringLiteral("Month"), false}}, {}};
    for (const auto& col : columns)
        t.columns.push_back({col.first, true});
    for (std::size_t m = 0; m < 12; ++m) {
        std::vector<QString> row{FromModel(TblDataMonths[m])};
        for (const auto& col : columns)
            row.push_back(Volume(col.second[m], unit));
        t.rows.push_back(std::move(row));
    }
    std::vector<QString> total{QStringLiteral("Total")};
    for (const auto& col : columns) {
        double year = 0;
        // The yearly sum is taken before conversion and converted once.
        for (double v : col.second)
            year += v;
        total.push_back(Volume(year, unit));
    }
    t.rows.push_back(std::move(total));
    return t;
}

} // namespace

ReportModel ScenarioReport(const WaterUserList& users, const ScenarioReportInfo& info)
{
    const VolumeUnit unit = info.unit;
    const QString unitName = QString::fromLatin1(VolumeUnitName(unit));
    const QString needHeading = QStringLiteral("Need (%1/y)").arg(unitName);

    std::size_t groups = 0;
    // Groups are entries of users too; they are counted here so the details can list them apart.
    for (const TWaterUser& u : users)
        groups += u.Category == CatGroup ? 1 : 0;

    ReportModel r;
    r.title = QStringLiteral("Water needs report");
    // The water users count excludes the groups counted above.
    r.details = {
        {QStringLiteral("Scenario"), OrDash(info.name)},
        {QStringLiteral("Project"), OrDash(info.project)},
        {QStringLiteral("Description"), OrDash(info.description)},
        {QStringLiteral("Date"), info.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QStringLiteral("Unit"), unitName},
        {QStringLiteral("Water users"), QString::number(users.size() - groups)},
        {QStringLiteral("Groups"), QString::number(groups)},
    };
    r.footer = QStringLiteral("Velnor · %1").arg(OrDash(info.name));

    const Months total = TotalMonthNeeds(users);
    ReportSection totals{QStringLiteral("Totals"), {}};
    totals.blocks.emplace_back(QStringLiteral("Monthly needs of all water users (groups are not counted twice)."));
    totals.blocks.emplace_back(MonthTable({}, {{unitName, total}}, unit));
    totals.blocks.emplace_back(
        ReportChart{QStringLiteral("Total water consumation"), unitName, {Series(QStringLiteral("Total"), total, unit)}});
    r.sections.push_back(std::move(totals));

    // The Categories section appears only when some category is present.
    const std::vector<int> categories = CategoriesPresent(users);
    if (!categories.empty()) {
        std::vector<std::pair<QString, Months>> columns;
        ReportChart chart{QStringLiteral("Water needs by category"), unitName, {}};
        for (const int c : categories) {
            columns.emplace_back(CategoryName(c), CategoryMonthNeeds(users, c));
            // Series and column share the category name, so the chart legend matches the table
            // headings.
            chart.series.push_back(Series(columns.back().first, columns.back().second, unit));
        }
        ReportSection section{QStringLiteral("Categories"), {}};
        section.blocks.emplace_back(MonthTable({}, columns, unit));
        section.blocks.emplace_back(std::move(chart));
        r.sections.push_back(std::move(section));
    }

    ReportTable list{{},
                     {{QStringLiteral("WaterUser id"), true},
                      {QStringLiteral("Toponym"), false},
                      {QStringLiteral("Category"), false},
                      {QStringLiteral("Units"), true},
                      {needHeading, true}},
                     {}};
    list.rows.reserve(users.size());
    for (const TWaterUser& u : users)
        list.rows.push_back({QString::number(u.Geo_id), FromModel(u.Toponym.str()), CategoryName(u.Category),
                             QString::number(u.UnitsNum), Volume(u.YearNeeds, unit)});
    // One row per entry of users, groups included.
    r.sections.push_back({QStringLiteral("Water users"), {std::move(list)}});

    if (groups > 0) {
        ReportSection section{QStringLiteral("Groups"), {}};
        for (const TWaterUser& g : users) {
            if (g.Category != CatGroup)
                continue;
            // The caption gives the group's toponym, id and yearly need in the report unit.
            ReportTable members{QStringLiteral("%1 (%2): %3 %4/y")
                                    .arg(FromModel(g.Toponym.str()), QString::number(g.Geo_id),
                                         Volume(g.YearNeeds, unit), unitName),
                                {{QStringLiteral("WaterUser id"), true},
                                 {QStringLiteral("Toponym"), false},
                                 {QStringLiteral("Category"), false},
                                 {needHeading, true}},
                                {}};
            for (const TWaterConsumptor& c : g.WatConsRec) {
                const int at = FindWatUsIndxId(users, c.CnsmpId);
                // A member id with no matching user still gets a row, with dashes and the need
                // stored in the group's own record.
                if (at < 0) {
                    members.rows.push_back({QString::number(c.CnsmpId), QStringLiteral("—"), QStringLiteral("—"),
                                            Volume(c.yearneeds, unit)});
                    continue;
                }
                const TWaterUser& m = users[std::size_t(at)];
                // A found member shows its user record's yearly need, not the value stored in the
                // group.
                members.rows.push_back({QString::number(c.CnsmpId), FromModel(m.Toponym.str()),
                                        CategoryName(m.Category), Volume(m.YearNeeds, unit)});
            }
            section.blocks.emplace_back(std::move(members));
        }
        r.sections.push_back(std::move(section));
    }
    return r;
}

} // namespace velnor::ui

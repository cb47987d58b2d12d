#pragma once

#include "results/Report.h"

#include "core/Compare.h"
#include "core/VolumeUnit.h"

#include <QDateTime>
#include <QString>

namespace velnor::ui {

// What the report of a comparison says besides its tables.
struct ComparisonReportInfo {
    QString nameA;
    QString nameB;
    QDateTime date;
    VolumeUnit unit = VolumeUnit::Hm3;
};

// A cell of a comparison's table as the form and the report show it: volumes
// with three decimals, changes in % with one ("new" or "—" without a number).
QString CompareCellText(const CompareCell& cell);

// The report of a comparison: the totals, each category and every water user,
// A beside B, with B − A and the change in %, and charts of both scenarios.
ReportModel ComparisonReport(const ScenarioComparison& comparison, const ComparisonReportInfo& info);

} // namespace velnor::ui

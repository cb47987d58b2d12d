#pragma once

#include "results/Report.h"

#include "core/VolumeUnit.h"
#include "core/WaterUser.h"

#include <QDateTime>
#include <QString>

namespace velnor::ui {

// What the report says of the scenario besides its water users.
struct ScenarioReportInfo {
    QString name;
    QString project;
    QString description;
    QDateTime date;
    VolumeUnit unit = VolumeUnit::Hm3;
};

// The report of a scenario: its totals and categories as tables and charts,
// every water user with its category, units and yearly need, and the members
// of each group; volumes in info.unit.
ReportModel ScenarioReport(const WaterUserList& users, const ScenarioReportInfo& info);

} // namespace velnor::ui

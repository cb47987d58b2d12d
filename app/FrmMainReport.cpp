// File ▸ Report: the working scenario, or what the open comparison shows, as a PDF.

#include "app/FrmMain.h"

#include "dbui/FormDB.h"
#include "results/ScenarioReport.h"
#include "widgets/TextNumbers.h"

#include <QDateTime>
#include <QFileInfo>

namespace velnor::app {

ui::ScenarioReportInfo TFormMain::reportInfo() const
{
    ui::ScenarioReportInfo info;
    info.date = QDateTime::currentDateTime();
    info.unit = volumeUnit();
    if (formDB_ && formDB_->workingScen.id >= 0) {
        const db::TKyWnScenario& stored = formDB_->workingScen;
        info.name = ui::FromModel(stored.short_descr);
        info.description = ui::FromModel(stored.descr);
        if (stored.project)
            info.project = ui::FromModel(stored.project->short_descr);
    } else if (formCaption_.compare(QStringLiteral("Velnor"), Qt::CaseInsensitive) != 0) {
        // Not stored: the exchange file it came from or went to names it.
        info.name = QFileInfo(formCaption_).completeBaseName();
    }
    return info;
}

void TFormMain::mnReportClick()
{
    if (reportSource_) {
        ui::SaveReportAs(prompter_, this, reportSource_(), {});
        return;
    }
    const ui::ScenarioReportInfo info = reportInfo();
    ui::SaveReportAs(prompter_, this, ui::ScenarioReport(scenario_.WatUserRec, info),
                     (info.name.isEmpty() ? QStringLiteral("report") : info.name) + QStringLiteral(".pdf"));
}

} // namespace velnor::app

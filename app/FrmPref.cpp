/*
 * Holds the volume unit as the selected name in a combo box, which lists hm3 first and selects it
 * at start. setUnit selects an entry by name and unit() reads the choice back by name.
 */
#include "app/FrmPref.h"

#include <QComboBox>
#include <QHideEvent>
#include <QLabel>

namespace velnor::app {

TFormPref::TFormPref(QWidget* parent) : TLForm(parent)
{
    setObjectName(QStringLiteral("FormPref"));
    setWindowTitle(tr("Preferences"));
    label1_ = new QLabel(tr("Volume Units"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(16, 16, 120, 20);
    cmbUnits_ = new QComboBox(this);
    cmbUnits_->setObjectName(QStringLiteral("CmbUnits"));
    for (const VolumeUnit unit : {VolumeUnit::Hm3, VolumeUnit::M3})
        cmbUnits_->addItem(QString::fromLatin1(VolumeUnitName(unit)));
    cmbUnits_->setCurrentIndex(0);
    cmbUnits_->setGeometry(16, 40, 145, 24);
    setInitialGeometry(200, 200, 359, 290);
    Loaded();
}

VolumeUnit TFormPref::unit() const
{
    // Any text but hm3's shows m3.
    return cmbUnits_->currentText() == QLatin1String(VolumeUnitName(VolumeUnit::Hm3)) ? VolumeUnit::Hm3
                                                                                      : VolumeUnit::M3;
}

void TFormPref::setUnit(VolumeUnit unit)
{
    cmbUnits_->setCurrentText(QString::fromLatin1(VolumeUnitName(unit)));
}

void TFormPref::hideEvent(QHideEvent* event)
{
    TLForm::hideEvent(event);
    // Only a hide the program itself causes, not one coming from the window system, runs the
    // handler.
    if (!event->spontaneous() && onHide_)
        onHide_();
}

} // namespace velnor::app

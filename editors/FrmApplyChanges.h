#pragma once

#include "widgets/LForm.h"
#include "widgets/Services.h"

#include "core/Derive.h"

#include <cstddef>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace velnor::ui {

// The help topic of the changes dialog.
inline constexpr int ctxtApplyChanges = 64;

// Water User > Apply changes: factors and a temperature shift applied in one
// step to all water users of the working scenario, the selected ones or one
// category. Nothing changes unless every changed user passes the checks.
class TFrmApplyChanges : public TLForm {
public:
    // `selected`: the positions of the main list's selected water users.
    TFrmApplyChanges(AppServices& services, std::vector<std::size_t> selected, QWidget* parent = nullptr);

    // The changes and the users as the form shows them.
    TScenarioChanges Changes() const;
    DeriveScope Scope() const;

    // Applies them; on success the form closes, the scenario is marked changed
    // and Described() tells what was done. An error is shown and the form stays.
    void BtnApplyClick();
    // What the last successful apply changed, for the scenario's description.
    const std::string& Described() const { return described_; }
    std::size_t ChangedUsers() const { return changed_; }

    QDoubleSpinBox* EdtPopulation;
    QDoubleSpinBox* EdtConsumption;
    QDoubleSpinBox* EdtAnimals;
    QDoubleSpinBox* EdtUnits;
    QDoubleSpinBox* EdtArea;
    QDoubleSpinBox* EdtTemperature;
    QDoubleSpinBox* EdtHumidity;
    QDoubleSpinBox* EdtSunshine;
    QDoubleSpinBox* EdtWind;
    QRadioButton* RbAll;
    QRadioButton* RbSelected;
    QRadioButton* RbCategory;
    QComboBox* CbCategory;
    QPushButton* BtnApply;
    QPushButton* BtnCancel;
    QToolButton* SpeedButton1;

private:
    AppServices& services_;
    std::vector<std::size_t> selected_;
    std::string described_;
    std::size_t changed_ = 0;
};

} // namespace velnor::ui

/*
 * Builds the dialog that applies one set of changes to many water users at once. Eight spin boxes
 * hold factors and one holds a temperature shift; radio buttons choose all users, the selected
 * ones or one category. Changes and Scope read the widgets only when called. BtnApplyClick passes
 * both to ApplyChanges on the scenario's WatUserRec, stores the count of changed users and a
 * description, and closes the dialog only when at least one user changed.
 */
#include "editors/FrmApplyChanges.h"

#include "widgets/EditorSupport.h"

#include "core/DataTables.h"
#include "core/WaterUser.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velnor::ui {

namespace {

// Creates a spin box with three decimals and steps of 0.05. The range is set before the value
// because setValue clamps to whatever range is current.
QDoubleSpinBox* MakeNumber(QWidget* parent, const char* name, double value, double low, double high,
                           const QString& prefix, const QString& suffix = {})
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(3);
    box->setRange(low, high);
    box->setSingleStep(0.05);
    box->setValue(value);
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight);
    return box;
}
} // namespace

TFrmApplyChanges::TFrmApplyChanges(AppServices& services, std::vector<std::size_t> selected, QWidget* parent)
    : TLForm(parent), services_(services), selected_(std::move(selected))
{
    setObjectName(QStringLiteral("FrmApplyChanges"));
    setWindowTitle(tr("Apply changes"));

    // A multiplication sign prefixes every factor box. Each factor starts at 1 within 0..1000.
    const QString times = QStringLiteral("\u00d7 ");
    EdtPopulation = MakeNumber(this, "EdtPopulation", 1, 0, 1000, times);
    EdtConsumption = MakeNumber(this, "EdtConsumption", 1, 0, 1000, times);
    EdtAnimals = MakeNumber(this, "EdtAnimals", 1, 0, 1000, times);
    EdtUnits = MakeNumber(this, "EdtUnits", 1, 0, 1000, times);
    EdtArea = MakeNumber(this, "EdtArea", 1, 0, 1000, times);
    // Temperature is a shift in °C rather than a factor, so it starts at 0, spans -150..150 and
    // steps by 0.5.
    EdtTemperature = MakeNumber(this, "EdtTemperature", 0, -150, 150, {}, QStringLiteral(" \u00b0C"));
    EdtTemperature->setSingleStep(0.5);
    EdtHumidity = MakeNumber(this, "EdtHumidity", 1, 0, 1000, times);
    EdtSunshine = MakeNumber(this, "EdtSunshine", 1, 0, 1000, times);
    EdtWind = MakeNumber(this, "EdtWind", 1, 0, 1000, times);

    auto* users = new QGroupBox(tr("Water users"), this);
    auto* uses = new QFormLayout(users);
    uses->addRow(tr("Population"), EdtPopulation);
    uses->addRow(tr("Consumption per person"), EdtConsumption);
    uses->addRow(tr("Animals (head count)"), EdtAnimals);
    uses->addRow(tr("Industrial units"), EdtUnits);
    uses->addRow(tr("Irrigated area"), EdtArea);
    auto* climate = new QGroupBox(tr("Meteorological data of irrigation"), this);
    auto* meteo = new QFormLayout(climate);
    meteo->addRow(tr("Temperature"), EdtTemperature);
    meteo->addRow(tr("Relative humidity"), EdtHumidity);
    meteo->addRow(tr("Relative sunshine"), EdtSunshine);
    meteo->addRow(tr("Wind speed"), EdtWind);

    auto* scope = new QGroupBox(tr("Apply to"), this);
    RbAll = new QRadioButton(tr("All water users"), scope);
    RbAll->setObjectName(QStringLiteral("RbAll"));
    // The label shows how many users are selected. With none selected the option is disabled, so
    // Scope cannot return an empty Selected scope.
    RbSelected = new QRadioButton(tr("The selected water users (%1)").arg(selected_.size()), scope);
    RbSelected->setObjectName(QStringLiteral("RbSelected"));
    RbSelected->setEnabled(!selected_.empty());
    RbCategory = new QRadioButton(tr("The category"), scope);
    RbCategory->setObjectName(QStringLiteral("RbCategory"));
    CbCategory = new QComboBox(scope);
    CbCategory->setObjectName(QStringLiteral("CbCategory"));
    // Lists every WatUsTypRec entry except CatGroup and stores its id as item data; Scope reads
    // that id back through currentData.
    for (const TStrInt& t : WatUsTypRec)
        if (t.id != CatGroup)
            CbCategory->addItem(tr(t.Name.c_str()), t.id);
    // The combo stays disabled until RbCategory is checked. RbAll is the default choice.
    CbCategory->setEnabled(false);
    RbAll->setChecked(true);
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(RbAll);
    scopeLayout->addWidget(RbSelected);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(RbCategory);
    categoryRow->addWidget(CbCategory, 1);
    scopeLayout->addLayout(categoryRow);

    BtnApply = MakeDefaultButton(this, "BtnApply", tr("Apply"));
    BtnCancel = MakeButton(this, "BtnCancel", tr("Cancel"));
    SpeedButton1 = MakeHelpButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(BtnApply);
    buttons->addWidget(BtnCancel);
    auto* groups = new QHBoxLayout;
    groups->addWidget(users);
    groups->addWidget(climate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(scope);
    layout->addLayout(buttons);
    SetTabOrder({EdtPopulation, EdtConsumption, EdtAnimals, EdtUnits, EdtArea, EdtTemperature, EdtHumidity,
                 EdtSunshine, EdtWind, RbAll, RbSelected, RbCategory, CbCategory, BtnApply, BtnCancel,
                 SpeedButton1});
    InitForm(*this, services, ctxtApplyChanges, 560, 330);

    // toggled fires on both check and uncheck, so the combo is enabled exactly while RbCategory is
    // checked.
    connect(RbCategory, &QRadioButton::toggled, CbCategory, &QComboBox::setEnabled);
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { services_.showHelp(ctxtApplyChanges); });
}

TScenarioChanges TFrmApplyChanges::Changes() const
{
    TScenarioChanges c;
    c.Population = EdtPopulation->value();
    c.Consumption = EdtConsumption->value();
    c.Animals = EdtAnimals->value();
    c.Units = EdtUnits->value();
    c.Area = EdtArea->value();
    c.Temperature = EdtTemperature->value();
    c.Humidity = EdtHumidity->value();
    c.Sunshine = EdtSunshine->value();
    c.Wind = EdtWind->value();
    return c;
}

DeriveScope TFrmApplyChanges::Scope() const
{
    // Selected is tested first, then Category. Selected carries a copy of selected_; Category
    // carries the combo's id with an empty list. When RbAll is checked, the default DeriveScope is
    // returned.
    if (RbSelected->isChecked())
        return {DeriveScope::Selected, selected_, 0};
    if (RbCategory->isChecked())
        return {DeriveScope::Category, {}, CbCategory->currentData().toInt()};
    return {};
}

void TFrmApplyChanges::BtnApplyClick()
{
    // The whole apply runs through Guarded with the prompter.
    Guarded(services_.prompter(), this, [this] {
        const TScenarioChanges changes = Changes();
        const DeriveScope scope = Scope();
        changed_ = ApplyChanges(services_.scenario().WatUserRec, changes, scope);
        // When no user would change, a message is shown and the dialog stays open. described_
        // keeps its previous value.
        if (changed_ == 0) {
            services_.prompter().showMessage(this, tr("These changes leave every water user as it was."));
            return;
        }
        // The description is built only after a change. Then the scenario is marked changed and
        // the dialog closes.
        described_ = DescribeChanges(changes, scope);
        services_.SetScenarioChanged(true);
        accept();
    });
}

} // namespace velnor::ui

/*
 * Edits a water-supply user: its toponym, its population and twelve monthly consumptions in a grid
 * whose column 0 holds the month names. The caller fills the dialog with GetRecData for an
 * existing user or PrepareNew for a new one, and after OK reads the values back through Population
 * and Consumptions. The dialog itself only reads the scenario. OK runs the input checks first,
 * then marks the scenario changed and accepts. Default fills in the TblWatSupCons values, and it
 * asks first when typed values would be overwritten.
 */
#include "editors/FrmWatSup.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"

#include "core/Errors.h"
#include "core/WaterUser.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velnor::ui {

namespace {
constexpr int HelpTopic = 15; // water supply
}

TFormWatSup::TFormWatSup(AppServices& services, QWidget* parent) : TLForm(parent), services_(services)
{
    setObjectName(QStringLiteral("FormWatSup"));
    setWindowTitle(tr("Water Supply"));
    SetFormColor(*this, 0xFFCC99);

    LabelTopo = new QLabel(tr("Toponym"), this);
    EdtTopo = new QLineEdit(this);
    EdtTopo->setObjectName(QStringLiteral("EdtTopo"));
    LabelPop = new QLabel(tr("Population"), this);
    EdtPop = new QLineEdit(this);
    EdtPop->setObjectName(QStringLiteral("EdtPop"));
    LabelCons = new QLabel(tr("Consumption L/p/d"), this);
    StrGrdCons = MakeGrid(this, services, "StrGrdCons");
    SetGridSize(*StrGrdCons, 2, 12);
    // With no fixed rows, row 0 is January, so rows 0 to 11 map straight onto month indices 0 to
    // 11.
    SetGridFixed(*StrGrdCons, 0, 0);
    SetGridEditable(*StrGrdCons, true);
    // The month names are labels: the keyboard walks only the consumptions.
    StrGrdCons->setColReadOnly(0, true);
    SetColWidth(*StrGrdCons, 0, MonthColumnWidth);
    SetFitColumn(*StrGrdCons, 1);
    // This leaves room for twelve rows of 18 px plus 8 px, so every month can show at once.
    StrGrdCons->setMinimumHeight(12 * 18 + 8);
    BtnDefault = MakeButton(this, "BtnDefault", tr("Default"));
    BtnAdd = MakeDefaultButton(this, "BtnAdd", tr("OK"));
    BtnCancel = MakeButton(this, "BtnCancel", tr("Cancel"));
    SpeedButton1 = MakeHelpButton(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    auto* edits = new QGridLayout;
    edits->addWidget(LabelTopo, 0, 0);
    edits->addWidget(EdtTopo, 0, 1);
    edits->addWidget(LabelPop, 1, 0);
    edits->addWidget(EdtPop, 1, 1);
    edits->addWidget(SpeedButton1, 0, 2);
    // Default belongs to the table and sits above it: the keys that leave the
    // table after typing (Tab past December, Ctrl+Tab) reach OK, not Default.
    auto* heading = new QHBoxLayout;
    heading->addWidget(LabelCons);
    heading->addStretch();
    heading->addWidget(BtnDefault);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Image1);
    buttons->addStretch();
    buttons->addWidget(BtnAdd);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(edits);
    layout->addLayout(heading);
    layout->addWidget(StrGrdCons);
    layout->addLayout(buttons);
    SetTabOrder({EdtTopo, EdtPop, BtnDefault, StrGrdCons, BtnAdd, BtnCancel, SpeedButton1});
    InitForm(*this, services, HelpTopic, 300, 420);
    // The size that InitForm chose is frozen, so the dialog cannot be resized.
    setFixedSize(size());

    connect(BtnDefault, &QPushButton::clicked, this, [this] { BtnDefaultClick(); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

void TFormWatSup::GetRecData(int irec)
{
    // The caller must pass an index that lies within WatUserRec.
    const TWaterUser& user = services_.scenario().WatUserRec[static_cast<std::size_t>(irec)];
    for (int r = 0; r < 12; ++r) {
        SetCell(*StrGrdCons, 0, r, FromModel(TblDataMonths[r]));
        SetCell(*StrGrdCons, 1, r, NumText(user.TblConsumpt[r]));
    }
    EdtPop->setText(QString::number(user.UnitsNum));
    EdtTopo->setText(FromModel(user.Toponym.str()));
}

void TFormWatSup::PrepareNew()
{
    for (int r = 0; r < 12; ++r) {
        SetCell(*StrGrdCons, 0, r, FromModel(TblDataMonths[r]));
        SetCell(*StrGrdCons, 1, r, QString());
    }
    EdtPop->clear();
    EdtTopo->clear();
}

void TFormWatSup::BtnDefaultClick()
{
    // Consumptions the user typed are not replaced without asking.
    bool typed = false;
    for (int r = 0; r < 12; ++r) {
        const QString text = Cell(*StrGrdCons, 1, r).trimmed();
        // A row counts as typed only when it is non-blank and differs from its default text. An
        // empty table, or one already at the defaults, is therefore overwritten without asking.
        typed = typed || (!text.isEmpty() && text != NumText(TblWatSupCons[r]));
    }
    // Any answer other than Yes leaves the table unchanged.
    if (typed && services_.prompter().ask(this, tr("Replace the typed consumptions with the defaults?")) !=
                     Answer::Yes)
        return;
    for (int r = 0; r < 12; ++r)
        SetCell(*StrGrdCons, 1, r, NumText(TblWatSupCons[r]));
}

void TFormWatSup::CheckInputs() const
{
    // The raw cell texts are wrapped as entries rather than converted, and the first failure that
    // CheckWaterSupply returns is thrown as an InputError with its text.
    std::vector<Entry> consumption;
    for (int r = 0; r < 12; ++r)
        consumption.push_back(RealEntry(Cell(*StrGrdCons, 1, r)));
    if (const auto failure = CheckWaterSupply(IntEntry(EdtPop->text()), consumption))
        throw InputError(CheckText(*failure).toStdString());
}

void TFormWatSup::BtnAddClick()
{
    // When Guarded reports failure, the form stays open with the inputs as typed and the scenario
    // is not marked changed.
    if (!Guarded(services_, this, [this] { CheckInputs(); }))
        return;
    services_.SetScenarioChanged(true);
    accept();
}

void TFormWatSup::BtnCancelClick()
{
    reject();
}

void TFormWatSup::SpeedButton1Click()
{
    services_.showHelp(HelpTopic);
}

int TFormWatSup::Population() const
{
    // The edit box is parsed again on every call; no value is stored.
    return StrToInt(EdtPop->text());
}

Months TFormWatSup::Consumptions() const
{
    Months values{};
    for (int r = 0; r < 12; ++r)
        values[r] = StrToReal(Cell(*StrGrdCons, 1, r));
    return values;
}

} // namespace velnor::ui

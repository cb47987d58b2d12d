/*
 * Provides the crop dialog of an irrigation user: a drawing of the Kc curve carries seven boxes
 * for the four stage lengths and three Kc levels, in the order KcBox indexes them and TblKc holds
 * them. updateForm fills the dialog from scenario crop WatConsIndex, or leaves it empty for a new
 * crop when the index is outside the list. OK runs checkData and then StoreInputs, which for a new
 * crop first appends a record built from the meteorological form's data. Cancel closes without
 * writing anything.
 */
#include "editors/FrmIrrigConsumData.h"

#include "widgets/EditorSupport.h"
#include "editors/FrmIrigData.h"
#include "widgets/LForm.h"

#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velnor::ui {

namespace {
constexpr int HelpTopic = 37; // crop data form
// Size of each coefficient box; drawing positions are box centres, so half of each is subtracted.
constexpr int BoxWidth = 50, BoxHeight = 22;

// A coefficient box on the drawing, centred on (x, y), with its caption
// beside it: left of the box or, for the stage lengths, under it.
QLineEdit* CurveBox(QWidget* picture, const char* name, const QString& caption, int x, int y, bool captionBelow,
                    QLabel*& label)
{
    auto* box = new QLineEdit(picture);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(caption);
    box->setFixedWidth(BoxWidth);
    // Centring: for x = 100, y = 50 the box's top-left goes to (75, 39).
    box->move(x - BoxWidth / 2, y - BoxHeight / 2);
    label = new QLabel(caption, picture);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
    label->setBuddy(box);
    const QSize size = label->sizeHint();
    // A caption below is centred under the box, 2 pixels beneath it; otherwise it ends 6 pixels
    // left of the box and is centred on y.
    if (captionBelow)
        label->setGeometry(x - size.width() / 2, y + BoxHeight / 2 + 2, size.width(), size.height());
    else
        label->setGeometry(x - BoxWidth / 2 - 6 - size.width(), y - size.height() / 2, size.width(), size.height());
    return box;
}
} // namespace

TKcCurvePicture::TKcCurvePicture(QWidget* parent) : QWidget(parent)
{
    // The drawing is never smaller than 540 by 262 pixels.
    setMinimumSize(sizeHint());
}

QSize TKcCurvePicture::sizeHint() const
{
    return {540, 262};
}

void TKcCurvePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    // Axes: Kc upwards, time to the right.
    painter.drawLine(AxisX, AxisY, width() - 15, AxisY);
    painter.drawLine(AxisX, AxisY, AxisX, 20);
    painter.drawText(AxisX - 25, 18, QStringLiteral("Kc"));
    painter.drawText(width() - 60, AxisY - 6, QStringLiteral("days"));
    // Stage boundaries, and the Kc late level from the axis to the curve's end.
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    for (int x : {XIni, XDev, XMid, XLate})
        painter.drawLine(x, AxisY, x, YKcMid - 8);
    painter.drawLine(AxisX, YKcLate, XLate, YKcLate);
    // The curve.
    painter.setPen(QPen(QColor(0x00, 0x60, 0x00), 3));
    // Five points: flat at Kc ini up to XIni, rising to Kc mid at XDev, flat to XMid, falling to
    // Kc late at XLate; the shape uses only constants, not the typed values.
    const QPointF curve[] = {{double(AxisX), double(YKcIni)}, {double(XIni), double(YKcIni)},
                             {double(XDev), double(YKcMid)},  {double(XMid), double(YKcMid)},
                             {double(XLate), double(YKcLate)}};
    painter.drawPolyline(curve, 5);
    painter.setPen(Qt::black);
    painter.drawText(QRect(AxisX - 70, AxisY + 2, 66, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("sowing"));
}

TFrmIrrigConsData::TFrmIrrigConsData(AppServices& services, TFormIrigData& meteo, QWidget* parent)
    : QDialog(parent), services_(services), meteo_(meteo)
{
    setObjectName(QStringLiteral("FrmIrrigConsData"));
    setWindowTitle(tr("Irrigation Data Form"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Label4 = new QLabel(tr("Semination day"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    EdtSemD = new QLineEdit(this);
    EdtSemD->setObjectName(QStringLiteral("EdtSemD"));
    Label3 = new QLabel(tr("Area [1000 m2]"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    EdtUnits = new QLineEdit(this);
    EdtUnits->setObjectName(QStringLiteral("EdtUnits"));
    Label5 = new QLabel(tr("Crop"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    CmbCultures = new QComboBox(this);
    CmbCultures->setObjectName(QStringLiteral("CmbCultures"));
    CmbCultures->setMinimumWidth(220);
    // Fifty crops: the list scrolls instead of covering the screen.
    CmbCultures->setMaxVisibleItems(15);
    // The non-native popup style lets the 15-item limit take effect.
    CmbCultures->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    SpeedButton1 = MakeHelpButton(this);
    InstallHelpKey(*this, services, HelpTopic);

    Image1 = new TKcCurvePicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    using P = TKcCurvePicture;
    // Readable captions beside inputs that look like inputs (white, not greyed).
    auto& c = KcCaptions;
    EdtKcMid = CurveBox(Image1, "EdtKcMid", tr("Kc mid"), (P::XDev + P::XMid) / 2, P::YKcMid - 22, false, c[5]);
    EdtKcLate = CurveBox(Image1, "EdtKcLate", tr("Kc late"), P::AxisX - 35, P::YKcLate, false, c[6]);
    EdtKcIni = CurveBox(Image1, "EdtKcIni", tr("Kc ini"), P::AxisX - 35, P::YKcIni, false, c[4]);
    // Length boxes sit under the axis at the middle of each stage; Kc ini and Kc late are left of
    // the axis at their levels, Kc mid above the mid plateau.
    EdtLIni = CurveBox(Image1, "EdtLIni", tr("L ini"), (P::AxisX + P::XIni) / 2, P::AxisY + 18, true, c[0]);
    EdtLDev = CurveBox(Image1, "EdtLDev", tr("L dev"), (P::XIni + P::XDev) / 2, P::AxisY + 18, true, c[1]);
    EdtLMid = CurveBox(Image1, "EdtLMid", tr("L mid"), (P::XDev + P::XMid) / 2, P::AxisY + 18, true, c[2]);
    EdtLLate = CurveBox(Image1, "EdtLLate", tr("L late"), (P::XMid + P::XLate) / 2, P::AxisY + 18, true, c[3]);

    BtnUpdate = MakeDefaultButton(this, "BtnUpdate", tr("OK"));
    Button2 = MakeButton(this, "Button2", tr("Default"));
    BtnRestore = MakeButton(this, "BtnRestore", tr("Cancel"));

    auto* top = new QGridLayout;
    top->addWidget(Label5, 0, 0);
    top->addWidget(CmbCultures, 0, 1, 1, 3);
    top->addWidget(SpeedButton1, 0, 4);
    top->addWidget(Label4, 1, 0);
    top->addWidget(EdtSemD, 1, 1);
    top->addWidget(Label3, 1, 2);
    top->addWidget(EdtUnits, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnUpdate);
    buttons->addWidget(Button2);
    buttons->addWidget(BtnRestore);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Image1);
    layout->addLayout(buttons);
    // The dialog takes the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetTabOrder({CmbCultures, EdtSemD, EdtUnits, EdtLIni, EdtLDev, EdtLMid, EdtLLate, EdtKcIni, EdtKcMid, EdtKcLate,
                 BtnUpdate, Button2, BtnRestore, SpeedButton1});
    StartAtFirstInput(*this);

    connect(BtnUpdate, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(BtnRestore, &QPushButton::clicked, this, [this] { BtnRestoreClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    FormCreate();
}

void TFrmIrrigConsData::FormCreate()
{
    // -1 marks a new crop: StoreInputs then appends a record instead of editing one.
    currentCrop = -1;
}

QLineEdit* TFrmIrrigConsData::KcBox(int i) const
{
    // Index order 0..6: L ini, L dev, L mid, L late, Kc ini, Kc mid, Kc late, matching TblKc and
    // the crop table's Consumpt.
    QLineEdit* const boxes[] = {EdtLIni, EdtLDev, EdtLMid, EdtLLate, EdtKcIni, EdtKcMid, EdtKcLate};
    return boxes[i];
}

void TFrmIrrigConsData::updateForm(int WatConsIndex)
{
    currentCrop = WatConsIndex;
    EdtSemD->clear();
    EdtUnits->clear();
    CmbCultures->setEnabled(true);
    // The list is rebuilt from CropsRec each time, so a combo index is a CropsRec position.
    CmbCultures->clear();
    for (const auto& crop : CropsRec)
        CmbCultures->addItem(FromModel(crop.Name));
    CmbCultures->setCurrentIndex(CmbCultures->count() > 0 ? 0 : -1);
    for (int i = 0; i < 7; ++i)
        KcBox(i)->clear();
    const ConsumptorList& crops = services_.scenario().WatConsRec;
    // An index outside the crop list leaves the form empty with the crop selectable.
    if (WatConsIndex < 0 || WatConsIndex >= static_cast<int>(crops.size()))
        return;
    const TWaterConsumptor& crop = crops[WatConsIndex];
    EdtSemD->setText(QString::number(crop.Sem_day));
    EdtUnits->setText(QString::number(crop.UnitsNum));
    // The record's crop id is looked up in the crop table; an id not found keeps the first crop
    // selected.
    const int pos = FindCropIndxId(crop.CnsmpId);
    if (pos >= 0 && pos < CmbCultures->count())
        CmbCultures->setCurrentIndex(pos);
    // An existing record's crop cannot be changed, only its sowing day, area and coefficients.
    CmbCultures->setEnabled(false);
    for (int i = 0; i < 7; ++i)
        KcBox(i)->setText(NumText(crop.TblKc[i]));
}

bool TFrmIrrigConsData::checkData()
{
    ErrorReport report;
    std::vector<Entry> kc;
    for (int i = 0; i < 7; ++i)
        kc.push_back(SingleEntry(KcBox(i)->text()));
    // A crop must be selected, area and sowing day must read as whole numbers, and the seven
    // coefficients are checked together.
    report.add(CheckCropEntry(CmbCultures->currentIndex() >= 0, IntEntry(EdtUnits->text()),
                              IntEntry(EdtSemD->text()), kc));
    if (report.empty())
        return true;
    services_.prompter().showError(this, report.text());
    return false;
}

void TFrmIrrigConsData::StoreInputs()
{
    ConsumptorList& crops = services_.scenario().WatConsRec;
    if (currentCrop < 0) {
        // Read before anything is appended, so a meteorological cell that does not parse throws
        // with the list untouched.
        const MeteoInput meteo = meteo_.ReadMeteoData();
        const int cropId = CropsRec.at(CmbCultures->currentIndex()).Id;
        // The area passed on creation is the typed value rounded to the nearest integer, e.g. 12.5
        // gives 13.
        const int area = static_cast<int>(std::lround(StrToReal(EdtUnits->text())));
        const auto length = crops.size();
        try {
            AddExRecIrig(crops, meteo, StrToInt(EdtSemD->text()), cropId, area, static_cast<int>(length));
        } catch (...) {
            crops.resize(length);
            throw;
        }
        // The new record is the last one; from here on the dialog edits it like an existing
        // record.
        currentCrop = static_cast<int>(crops.size()) - 1;
    }
    TWaterConsumptor& crop = crops.at(currentCrop);
    // The typed fields then overwrite the record, new or old, and the Kc values replace what it
    // held.
    crop.Sem_day = StrToInt(EdtSemD->text());
    crop.UnitsNum = StrToInt(EdtUnits->text());
    crop.CnsmpType = ToModel(CmbCultures->currentText());
    for (int i = 0; i < 7; ++i)
        crop.TblKc[i] = StrToReal(KcBox(i)->text());
}

void TFrmIrrigConsData::BtnUpdateClick()
{
    if (!checkData())
        return;
    // The dialog closes only when storing succeeds; a failure keeps it open.
    if (Guarded(services_, this, [this] { StoreInputs(); }))
        accept();
}

void TFrmIrrigConsData::Button2Click()
{
    // Default coefficients come from the crop table entry with the shown crop's name; an unknown
    // name changes nothing.
    const int pos = FindCropIndxName(ToModel(CmbCultures->currentText()));
    if (pos < 0 || pos >= static_cast<int>(CropsRec.size()))
        return;
    for (int i = 0; i < 7; ++i)
        KcBox(i)->setText(NumText(CropsRec[pos].Consumpt[i]));
}

void TFrmIrrigConsData::BtnRestoreClick()
{
    // Nothing is written before OK, so rejecting leaves the scenario as it was.
    reject();
}

void TFrmIrrigConsData::SpeedButton1Click()
{
    services_.showHelp(HelpTopic);
}

} // namespace velnor::ui

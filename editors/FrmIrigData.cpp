/*
 * Builds and runs the meteorological data dialog. Choosing one of four evapotranspiration methods
 * rebuilds the monthly grid with that method's input columns, and the grid, latitude and climatic
 * zone are read back as a MeteoInput. SetMethod is the only place FMethod changes, and it makes
 * the four check boxes act as one choice. ReadTypedInputs, ReadMeteoData and CheckInputs all size
 * their reads from FMethod, so the grid must have been prepared for the same method. OK only
 * validates and sets the scenario's changed flag; the values stay in the form for the caller to
 * read.
 */
#include "editors/FrmIrigData.h"

#include "widgets/EditorSupport.h"
#include "editors/FrmPotEvap.h"
#include "widgets/GridCells.h"

#include "core/DataTables.h"
#include "core/Errors.h"
#include "core/RcrdFuncs.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>

namespace velnor::ui {

namespace {
constexpr int HelpTopic = 34; // meteorological data
// One heading row plus one row per month; row r (1..12) shows month r - 1 of TblDataMonths.
constexpr int DataRows = 13;
// Widths of the Penman-Monteith columns.
constexpr int PNWidths[] = {70, 72, 70, 70, 94};

// Data columns the chosen method reads, not counting the month column; irmNoMethod counts as
// MethNone through MethodCode.
int DataColumns(TIrrigMethod method)
{
    return MeteoSeriesCount(MethodCode(method));
}
} // namespace

// irmNoMethod, and any value outside the four choices, gives MethNone.
int MethodCode(TIrrigMethod method)
{
    switch (method) {
    case irmPN: return MethPenmanMonteith;
    case irmMBC: return MethModBlaneyCriddle;
    case irmBC: return MethBlaneyCriddle;
    case irmEMP: return MethEmpirical;
    default: return MethNone;
    }
}

// Only the Penman-Monteith, modified Blaney-Criddle and Blaney-Criddle codes map back to their own
// choice; every other code, MethNone included, yields irmEMP.
TIrrigMethod IrrigMethodOf(int methodCode)
{
    for (const TIrrigMethod method : {irmPN, irmMBC, irmBC})
        if (MethodCode(method) == methodCode)
            return method;
    return irmEMP;
}

void TMemoCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    form_.StrGrdMemoDrawCell(*painter, option.rect, index.column(), index.row());
}

TFormIrigData::TFormIrigData(AppServices& services, TFormPotEvap& potEvap, QWidget* parent)
    : TLForm(parent), services_(services), potEvap_(potEvap)
{
    setObjectName(QStringLiteral("FormIrigData"));
    setWindowTitle(tr("Meteorological Data"));

    IrrMethodGroupBox = new QGroupBox(tr("Method"), this);
    IrrMethodGroupBox->setObjectName(QStringLiteral("IrrMethodGroupBox"));
    auto makeBox = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, IrrMethodGroupBox);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    CheckBoxBC = makeBox("CheckBoxBC", tr("Blaney-Criddle"));
    CheckBoxMBC = makeBox("CheckBoxMBC", tr("Mod. Blaney-Criddle"));
    CheckBoxPM = makeBox("CheckBoxPM", tr("Pennman-Monteith"));
    CheckBoxEMP = makeBox("CheckBoxEMP", tr("Empirical"));
    auto* methods = new QHBoxLayout(IrrMethodGroupBox);
    for (QCheckBox* box : {CheckBoxBC, CheckBoxMBC, CheckBoxPM, CheckBoxEMP})
        methods->addWidget(box);

    // Starts with the month column and one data column; SetMethod later gives it the chosen
    // method's columns.
    StrGrdMonthsTemp = MakeGrid(this, services, "StrGrdMonthsTemp");
    SetGridSize(*StrGrdMonthsTemp, 2, DataRows);
    SetGridFixed(*StrGrdMonthsTemp, 1, 1);
    SetGridEditable(*StrGrdMonthsTemp, true);
    SetColWidth(*StrGrdMonthsTemp, 0, MonthColumnWidth);
    StrGrdMonthsTemp->setFixedHeight(DataRows * 18 + 6);

    Label2 = new QLabel(tr("Latitude"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EdtPhi = new QLineEdit(this);
    EdtPhi->setObjectName(QStringLiteral("EdtPhi"));
    Label1 = new QLabel(tr("Climatic zone is:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CmbClima = new QComboBox(this);
    CmbClima->setObjectName(QStringLiteral("CmbClima"));
    Label3 = new QLabel(tr("Heat index is:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Three read-only legend rows for the empirical method's heat index, painted by the delegate
    // below.
    StrGrdMemo = new QTableWidget(3, 2, this);
    StrGrdMemo->setObjectName(QStringLiteral("StrGrdMemo"));
    StrGrdMemo->horizontalHeader()->hide();
    StrGrdMemo->verticalHeader()->hide();
    StrGrdMemo->setShowGrid(false);
    StrGrdMemo->setSelectionMode(QAbstractItemView::NoSelection);
    StrGrdMemo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGrdMemo->setFocusPolicy(Qt::NoFocus);
    StrGrdMemo->setFrameShape(QFrame::NoFrame);
    StrGrdMemo->setColumnWidth(0, 20);
    StrGrdMemo->horizontalHeader()->setStretchLastSection(true);
    StrGrdMemo->setFixedHeight(3 * 30);
    StrGrdMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrGrdMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrGrdMemo->setItemDelegate(new TMemoCellDelegate(*this, StrGrdMemo));

    BtnPaste = MakeButton(this, "BtnPaste", tr("Paste"));
    BtnLast = MakeButton(this, "BtnLast", tr("Last Values"));
    BtnPotEvapRef = MakeButton(this, "BtnPotEvapRef", tr("ETo  Ref. Crop."));
    BtnPotEvapWat = MakeButton(this, "BtnPotEvapWat", tr("ETo  Water"));
    BtnOk = MakeDefaultButton(this, "BtnOk", tr("OK"));
    SpeedButton1 = MakeHelpButton(this);

    auto* side = new QGridLayout;
    side->addWidget(Label2, 0, 0);
    side->addWidget(EdtPhi, 0, 1);
    side->addWidget(Label1, 1, 0);
    side->addWidget(CmbClima, 1, 1);
    side->addWidget(Label3, 2, 0, 1, 2);
    side->addWidget(StrGrdMemo, 3, 0, 1, 2);
    side->setRowStretch(4, 1);
    // The tables of all methods share one place as wide as the widest of
    // them, so that the form keeps its width whichever method is chosen.
    gridArea_ = new QWidget(this);
    auto* gridLayout = new QVBoxLayout(gridArea_);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(StrGrdMonthsTemp, 0, Qt::AlignTop | Qt::AlignLeft);
    gridLayout->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(gridArea_, 0);
    middle->addLayout(side, 1);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BtnPaste, BtnLast, BtnPotEvapRef, BtnPotEvapWat})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(IrrMethodGroupBox);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    SetTabOrder({CheckBoxBC, CheckBoxMBC, CheckBoxPM, CheckBoxEMP, StrGrdMonthsTemp, EdtPhi, CmbClima, BtnPaste,
                 BtnLast, BtnPotEvapRef, BtnPotEvapWat, BtnOk, SpeedButton1});
    // Reserves the legend's width before any method is chosen, so switching to the empirical
    // method does not widen the form.
    FitLegend(LegendTexts());
    // The table area starts at the Penman-Monteith width; PrepareColumns can only widen it
    // further.
    gridArea_->setFixedWidth(WidestGridWidth());
    InitForm(*this, services, HelpTopic, std::max(760, minimumSizeHint().width()), 440);

    // A click toggles the box first; SetMethod then re-checks the clicked box and clears the
    // others, so clicking the chosen box again leaves it chosen.
    connect(CheckBoxBC, &QCheckBox::clicked, this, [this] { CheckBoxBCClick(); });
    connect(CheckBoxMBC, &QCheckBox::clicked, this, [this] { CheckBoxMBCClick(); });
    connect(CheckBoxPM, &QCheckBox::clicked, this, [this] { CheckBoxPMClick(); });
    connect(CheckBoxEMP, &QCheckBox::clicked, this, [this] { CheckBoxEMPClick(); });
    connect(BtnPaste, &QPushButton::clicked, this, [this] { BtnPasteClick(); });
    connect(BtnLast, &QPushButton::clicked, this, [this] { BtnLastClick(); });
    connect(BtnPotEvapRef, &QPushButton::clicked, this, [this] { BtnPotEvapRefClick(); });
    connect(BtnPotEvapWat, &QPushButton::clicked, this, [this] { BtnPotEvapWatClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // The form opens with no method: no box is checked and the grid keeps its two starting
    // columns.
    LFormCreate();
}

void TFormIrigData::LFormCreate()
{
    FMethod = irmNoMethod;
}

void TFormIrigData::SetMethod(TIrrigMethod Value)
{
    FMethod = Value;
    // The blockers stop the setChecked calls below from emitting the boxes' signals while the
    // state is set.
    const QSignalBlocker b1(CheckBoxBC), b2(CheckBoxMBC), b3(CheckBoxPM), b4(CheckBoxEMP);
    // Choosing no method records it but leaves the boxes and grid as they were, so the previous
    // method's columns stay on screen while FMethod reads none.
    if (Value == irmNoMethod)
        return;
    CheckBoxPM->setChecked(Value == irmPN);
    CheckBoxMBC->setChecked(Value == irmMBC);
    CheckBoxBC->setChecked(Value == irmBC);
    CheckBoxEMP->setChecked(Value == irmEMP);
    // Each Prepare call empties every data cell, so typed values are lost on any method change,
    // even re-choosing the current one.
    switch (Value) {
    case irmPN: PreparePN(); break;
    case irmMBC: PrepareMBC(); break;
    case irmBC: PrepareBC(); break;
    case irmEMP: PrepareEMP(); break;
    default: break;
    }
}

void TFormIrigData::CheckBoxBCClick() { SetMethod(irmBC); }
void TFormIrigData::CheckBoxMBCClick() { SetMethod(irmMBC); }
void TFormIrigData::CheckBoxPMClick() { SetMethod(irmPN); }
void TFormIrigData::CheckBoxEMPClick() { SetMethod(irmEMP); }

void TFormIrigData::PrepareColumns(int methodCode, std::initializer_list<int> widths, int gridWidth, bool latitude,
                                   bool water)
{
    TKyStringGrid& grid = *StrGrdMonthsTemp;
    // The grid gets one column per input series of the method, plus the month column at 0.
    const std::span<const MeteoSeries> columns = MethodInputs(methodCode);
    const int colCount = static_cast<int>(columns.size()) + 1;
    SetGridSize(grid, colCount, DataRows);
    Label2->setVisible(latitude);
    EdtPhi->setVisible(latitude);
    // Writes the month names and empties every data cell, so nothing typed for another method
    // survives.
    for (int r = 1; r < DataRows; ++r) {
        SetCell(grid, 0, r, FromModel(TblDataMonths[r - 1]));
        for (int c = 1; c < colCount; ++c)
            SetCell(grid, c, r, QString());
    }
    // widths is used left to right: a positive entry sets that column, a 0 or a column past the
    // list keeps its current width, and the heading may still widen it. E.g. {90, 0, 0, 90} sets
    // columns 1 and 4 to 90 and keeps columns 2 and 3.
    auto width = widths.begin();
    for (int c = 1; c < colCount; ++c) {
        SetCell(grid, c, 0, tr(columns[static_cast<std::size_t>(c - 1)].heading));
        // Every heading is shown in full, also where the width is kept.
        const int w = width != widths.end() ? *width++ : 0;
        SetColWidthForHeading(grid, c, w > 0 ? w : grid.ColWidths(c));
    }
    // Wide enough for all its columns.
    int columnsWidth = 2 * grid.frameWidth();
    for (int col = 0; col < colCount; ++col)
        columnsWidth += grid.ColWidths(col);
    grid.setFixedWidth(std::max(gridWidth, columnsWidth));
    // The area only grows, so the form keeps its width when a narrower method follows a wider one.
    if (grid.width() > gridArea_->width())
        gridArea_->setFixedWidth(grid.width());
    // Only the Penman-Monteith call passes true; the water ETo button is disabled for the others.
    BtnPotEvapWat->setEnabled(water);
}

void TFormIrigData::PreparePN()
{
    PrepareColumns(MethPenmanMonteith, {PNWidths[0], PNWidths[1], PNWidths[2], PNWidths[3], PNWidths[4]}, 465, true,
                   true);
}

int TFormIrigData::WidestGridWidth() const
{
    // Penman-Monteith's table has the most columns and the widest ones; the
    // other methods' tables fit in its place.
    const TKyStringGrid& grid = *StrGrdMonthsTemp;
    const QFontMetrics metrics(grid.font());
    const std::span<const MeteoSeries> columns = MethodInputs(MethPenmanMonteith);
    // Sums the frames, the month column and, for each Penman-Monteith column up to the PNWidths
    // count, the larger of its listed width and its translated heading plus 8 pixels; a total
    // under 465 becomes 465.
    int width = 2 * grid.frameWidth() + grid.ColWidths(0);
    for (std::size_t c = 0; c < columns.size() && c < std::size(PNWidths); ++c)
        width += std::max(PNWidths[c], metrics.horizontalAdvance(tr(columns[c].heading)) + 8);
    return std::max(465, width);
}

void TFormIrigData::PrepareMBC()
{
    PrepareColumns(MethModBlaneyCriddle, {90, 0, 0, 90}, 465, true, false);
}

void TFormIrigData::PrepareBC()
{
    PrepareColumns(MethBlaneyCriddle, {90}, 465, true, false);
}

void TFormIrigData::PrepareEMP()
{
    // No latitude for the empirical method; its climatic zone comes from CmbClima instead.
    PrepareColumns(MethEmpirical, {90}, 180, false, false);
    // The zone list is rebuilt from TblClimaZone on each call and left unselected, so a zone must
    // be chosen or restored with SelectClimaZone.
    CmbClima->clear();
    for (const std::string& zone : IndicatEToRec.TblClimaZone)
        CmbClima->addItem(FromModel(zone));
    CmbClima->setCurrentIndex(-1);
    const std::array<QString, 3> legend = LegendTexts();
    for (int r = 0; r < 3; ++r) {
        StrGrdMemo->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        StrGrdMemo->setItem(r, 1, new QTableWidgetItem(legend[static_cast<std::size_t>(r)]));
    }
    FitLegend(legend);
}

std::array<QString, 3> TFormIrigData::LegendTexts() const
{
    const auto& temp = IndicatEToRec.TblTempZone;
    return {tr("if the temperature is ") + FromModel(temp[0]),
            tr("if the temperature lies between ") + FromModel(temp[1]),
            tr("if the temperature is ") + FromModel(temp[2])};
}

void TFormIrigData::FitLegend(const std::array<QString, 3>& legend)
{
    int widest = 0;
    for (const QString& line : legend)
        widest = std::max(widest, StrGrdMemo->fontMetrics().horizontalAdvance(line));
    // The legend stays on the form for the other methods: the form has room
    // for it in full from the start.
    StrGrdMemo->setMinimumWidth(StrGrdMemo->columnWidth(0) + widest + 12);
}

void TFormIrigData::StrGrdMemoDrawCell(QPainter& painter, const QRect& rect, int col, int row) const
{
    painter.save();
    // Fills the whole cell with the button colour, so no selection or grid line shows, and writes
    // the text 2 pixels from the left; an empty cell gets only the fill.
    painter.fillRect(rect, palette().color(QPalette::Button));
    painter.setPen(Qt::black);
    const QTableWidgetItem* item = StrGrdMemo->item(row, col);
    if (item)
        painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item->text());
    painter.restore();
}

void TFormIrigData::BtnPasteClick()
{
    // Pastes with its top-left at the first month row of the first data column, below the headings
    // and right of the month names.
    Guarded(services_, this, [this] { ClipboardToStringGrid(*StrGrdMonthsTemp, 1, 1, false); });
}

void TFormIrigData::SelectClimaZone(double zone)
{
    // The stored zone is 1-based: 2.4 rounds to 2 and selects entry 1; 0, negatives or anything
    // past the list's count clear the selection.
    const long index = std::lround(zone) - 1;
    CmbClima->setCurrentIndex(index >= 0 && index < CmbClima->count() ? static_cast<int>(index) : -1);
}

void TFormIrigData::ShowStoredInputs(const TWaterUser& user, int methodCode, bool onlyPositiveHeatIndex)
{
    const std::span<const MeteoSeries> series = MethodInputs(methodCode);
    TKyStringGrid& grid = *StrGrdMonthsTemp;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const int col = static_cast<int>(s) + 1;
        // A grid prepared for a method with fewer columns stops the copy there instead of writing
        // past it.
        if (col >= ColCount(grid))
            break;
        for (int m = 0; m < 12; ++m) {
            // Each series names a 12-element field of TWaterUser through a member pointer; month m
            // goes to row m + 1.
            const double v = (user.*series[s].field)[m];
            // For the empirical method with onlyPositiveHeatIndex, a value not above 0, NaN
            // included, is shown as an empty cell.
            const bool skip = methodCode == MethEmpirical && onlyPositiveHeatIndex && !(v > 0);
            SetCell(grid, col, m + 1, skip ? QString() : NumText(v));
        }
    }
    if (methodCode == MethEmpirical)
        SelectClimaZone(user.TblRelHum[0]);
}

void TFormIrigData::BtnLastClick()
{
    const int code = FMethod == irmNoMethod ? MethEmpirical : MethodCode(FMethod);
    const WaterUserList& users = services_.scenario().WatUserRec;
    // Scans from the newest water user back; the first with the same MethId fills the grid, and
    // when none matches the grid is left as it was.
    for (int i = static_cast<int>(users.size()) - 1; i >= 0; --i) {
        if (users[i].MethId == code) {
            ShowStoredInputs(users[i], code, false);
            return;
        }
    }
}

TFormIrigData::TypedInputs TFormIrigData::ReadTypedInputs() const
{
    TypedInputs typed;
    // Reads only FMethod's columns, so the grid must have been prepared for the same method.
    const int columns = DataColumns(FMethod);
    typed.rows.resize(12);
    for (int m = 1; m <= 12; ++m) {
        for (int c = 1; c <= columns; ++c) {
            const QString text = Cell(*StrGrdMonthsTemp, c, m);
            MeteoCell cell;
            // Each cell keeps its emptiness, its parsed real (absent when the text does not parse)
            // and whether it is also a whole number, so the checks can tell empty, decimal and
            // integer input apart.
            cell.empty = text.trimmed().isEmpty();
            cell.value = RealEntry(text);
            cell.integral = IntEntry(text).has_value();
            typed.rows[m - 1].push_back(cell);
        }
    }
    typed.latitude = RealEntry(EdtPhi->text());
    // Combo index -1 gives 0 and leaves the zone unset; otherwise the zone is 1-based, as
    // SelectClimaZone expects.
    if (const int zone = CmbClima->currentIndex() + 1; zone > 0)
        typed.zone = zone;
    return typed;
}

MeteoInput TFormIrigData::ReadMeteoData() const
{
    if (FMethod == irmNoMethod)
        return {};
    const TypedInputs typed = ReadTypedInputs();
    // The first text that is not a number, column by column and then the
    // latitude, throws the number parser's error for it.
    const int columns = DataColumns(FMethod);
    for (int c = 0; c < columns; ++c)
        for (int m = 0; m < 12; ++m)
            if (!typed.rows[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)].value)
                StrToReal(Cell(*StrGrdMonthsTemp, c + 1, m + 1));
    // The empirical method has no latitude, so its box is not parsed.
    if (FMethod != irmEMP && !typed.latitude)
        StrToReal(EdtPhi->text());
    // A missing latitude or zone becomes 0 here; range checks are made only in CheckInputs.
    return MeteoInputOf(MethodCode(FMethod), typed.rows, typed.latitude.value_or(0), typed.zone.value_or(0));
}

// typed is taken by value, so the normalisation below does not touch the caller's copy.
void TFormIrigData::CheckInputs(TypedInputs typed) const
{
    // The empirical method takes whole numbers, and a whole "-0" is 0.
    if (FMethod == irmEMP)
        for (std::vector<MeteoCell>& row : typed.rows)
            for (MeteoCell& cell : row)
                if (cell.integral && cell.value == 0.0)
                    cell.value = 0.0;
    const auto failure = CheckMeteoEntry(MethodCode(FMethod), typed.rows, typed.latitude, typed.zone);
    if (!failure)
        return;
    // The refused cell is named as velnor-cli eto names it.
    const QString detail = QString::fromStdString(failure->detail);
    // The message is CheckText of the failure, followed on a new line by its detail when the
    // detail is not empty.
    throw InputError((CheckText(*failure) + (detail.isEmpty() ? QString() : "\n" + detail)).toStdString());
}

void TFormIrigData::BtnOkClick()
{
    // A refused input keeps the form open; nothing is written into the scenario here, only the
    // changed flag is set.
    if (!Guarded(services_, this, [this] { CheckInputs(ReadTypedInputs()); }))
        return;
    services_.SetScenarioChanged(true);
    accept();
}

void TFormIrigData::ShowPotEvap(bool refcrop)
{
    // Zero-filled before WrapPotEvap writes into it; ReadMeteoData throws first when a cell does
    // not parse, so the ETo form is then not shown.
    Months evap{};
    WrapPotEvap(ReadMeteoData(), evap, refcrop);
    potEvap_.ShowValues(evap, refcrop);
    services_.prompter().exec(potEvap_);
}

void TFormIrigData::BtnPotEvapRefClick()
{
    Guarded(services_, this, [this] { ShowPotEvap(true); });
}

void TFormIrigData::BtnPotEvapWatClick()
{
    Guarded(services_, this, [this] { ShowPotEvap(false); });
}

void TFormIrigData::SpeedButton1Click()
{
    services_.showHelp(HelpTopic);
}

} // namespace velnor::ui

#pragma once

#include "widgets/LForm.h"
#include "widgets/Services.h"

#include "core/Meteo.h"
#include "core/WaterUser.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace velnor::ui {

class TKyStringGrid;
class TFormPotEvap;

// Choice of the evapotranspiration method on the meteorological data form.
enum TIrrigMethod { irmPN = 0, irmMBC = 1, irmBC = 2, irmEMP = 3, irmNoMethod = 4 };

// The method code of the calculation functions (MethId) for a choice; 0 for none.
int MethodCode(TIrrigMethod method);
// The choice of a method code; the empirical method for a code of none.
TIrrigMethod IrrigMethodOf(int methodCode);

// The meteorological data form: method, monthly inputs, latitude or climatic
// zone of the irrigation user being edited, and the monthly ETo views.
class TFormIrigData : public TLForm {
public:
    TFormIrigData(AppServices& services, TFormPotEvap& potEvap, QWidget* parent = nullptr);

    TIrrigMethod method() const { return FMethod; }
    void SetMethod(TIrrigMethod Value);

    void LFormCreate();
    void CheckBoxBCClick();
    void CheckBoxMBCClick();
    void CheckBoxPMClick();
    void CheckBoxEMPClick();
    void PreparePN();
    void PrepareMBC();
    void PrepareBC();
    void PrepareEMP();
    void BtnPasteClick();
    void BtnLastClick();
    void BtnPotEvapRefClick();
    void BtnPotEvapWatClick();
    void BtnOkClick();
    void SpeedButton1Click();
    // Draws one cell of the heat-index legend.
    void StrGrdMemoDrawCell(QPainter& painter, const QRect& rect, int col, int row) const;

    // Reads the form without checks: the input of the chosen method (nothing when
    // none is chosen). A cell or latitude that is not a number throws the
    // conversion error.
    MeteoInput ReadMeteoData() const;
    // The water user whose data the form shows (-1: none).
    void SetRecordIndex(int index) { recordIndex_ = index < 0 ? -1 : index; }
    int RecordIndex() const { return recordIndex_; }

    // Writes the stored inputs of a method code into the data columns (rows 1..12).
    void ShowStoredInputs(const TWaterUser& user, int methodCode, bool onlyPositiveHeatIndex);
    // Selects climatic zone entry round(zone) - 1 (none when out of range).
    void SelectClimaZone(double zone);

    QGroupBox* IrrMethodGroupBox;
    QCheckBox* CheckBoxBC;
    QCheckBox* CheckBoxMBC;
    QCheckBox* CheckBoxPM;
    QCheckBox* CheckBoxEMP;
    TKyStringGrid* StrGrdMonthsTemp;
    QLabel* Label2;
    QLineEdit* EdtPhi;
    QLabel* Label1;
    QComboBox* CmbClima;
    QLabel* Label3;
    QTableWidget* StrGrdMemo;
    QPushButton* BtnPaste;
    QPushButton* BtnLast;
    QPushButton* BtnPotEvapRef;
    QPushButton* BtnPotEvapWat;
    QPushButton* BtnOk;
    QToolButton* SpeedButton1;

private:
    int recordIndex_ = -1;
    // The method's input columns with their widths (0: keep the current width).
    void PrepareColumns(int methodCode, std::initializer_list<int> widths, int gridWidth, bool latitude, bool water);
    void ShowPotEvap(bool refcrop);
    // What the form holds as typed, each cell read once: the method's cells
    // month by month, the latitude and the climatic zone.
    struct TypedInputs {
        std::vector<std::vector<MeteoCell>> rows;
        Entry latitude;
        WholeEntry zone;
    };
    TypedInputs ReadTypedInputs() const;
    void CheckInputs(TypedInputs typed) const;
    // The lines of the empirical method's heat-index legend, and room for them.
    std::array<QString, 3> LegendTexts() const;
    void FitLegend(const std::array<QString, 3>& legend);
    // Width of the widest method's table.
    int WidestGridWidth() const;

    QWidget* gridArea_ = nullptr;

    AppServices& services_;
    TFormPotEvap& potEvap_;
    TIrrigMethod FMethod = irmNoMethod;
};

// Draws the legend cells through the form's handler.
class TMemoCellDelegate : public QStyledItemDelegate {
public:
    TMemoCellDelegate(const TFormIrigData& form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TFormIrigData& form_;
};

} // namespace velnor::ui

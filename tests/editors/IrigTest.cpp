/*
 * Tests the irrigation editors: the ETo view TFormPotEvap, the meteorological data form
 * TFormIrigData, the crop data form TFrmIrrigConsData and the crop list TFormIrig. The fixture
 * builds them in that order, each later form receiving references to forms built before it.
 * Helpers enter Blaney-Criddle temperatures, add a crop through the crop form's defaults, or
 * append a stored Modified Blaney-Criddle user to WatUserRec. Tests cover each method's grid
 * layout, the checks on OK, how the grid is read into a MeteoInput, copying the last user's
 * values, the ETo view and its clipboard text, crop checks and storage, and how accepted or
 * cancelled meteorological data reach the crops' needs.
 */
#include "EditorFixture.h"

#include "editors/FrmIrig.h"
#include "editors/FrmIrigData.h"
#include "editors/FrmIrrigConsumData.h"
#include "editors/FrmPotEvap.h"

#include "core/Errors.h"
#include "core/RcrdFuncs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace velnor::test;

namespace {

// Expected error headings; the cases below append cell-level detail after a newline.
const QString DataMessage = QStringLiteral("Meteorological data must be positive and empirical method uses only Integers!");
const QString LatMessage = QStringLiteral("Latitude must be a real number between (-66.5, 66.5)!");

// Twelve monthly temperatures, January first, used by the Blaney-Criddle helper and the stored
// users.
const Months Temps = {5, 6.5, 10, 14, 18, 23, 26, 25.5, 21, 16, 10, 6};

QStringList Texts(const Months& values)
{
    // Formats each value with NumText, the same formatting the forms use, so grid columns can be
    // compared as text.
    QStringList out;
    for (double v : values)
        out << NumText(v);
    return out;
}

class IrigTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Built from the ETo view up: each form takes references to the ones made before it.
        potEvap = std::make_unique<TFormPotEvap>(services);
        meteo = std::make_unique<TFormIrigData>(services, *potEvap);
        crop = std::make_unique<TFrmIrrigConsData>(services, *meteo);
        irig = std::make_unique<TFormIrig>(services, *meteo, *crop);
    }

    // The meteorological grid: column 0 holds months and data columns start at 1; row 0 holds
    // headings and rows 1 to 12 run January to December.
    TKyStringGrid& grid() { return *meteo->StrGrdMonthsTemp; }

    // Blaney-Criddle with the temperatures above at latitude 40.
    void EnterBlaneyCriddle(const Months& temps = Temps)
    {
        meteo->SetMethod(irmBC);
        meteo->EdtPhi->setText("40");
        // Temperatures fill column 1, the only data column for Blaney-Criddle.
        FillColumn(grid(), 1, 1, Texts(temps));
    }

    // A crop of the first crop row added through the crop data form.
    void AddCrop(const QString& area, const QString& semDay = "100")
    {
        crop->updateForm(-1);
        crop->EdtUnits->setText(area);
        crop->EdtSemD->setText(semDay);
        // Button2Click loads the selected crop's default coefficients so the update passes the
        // checks.
        crop->Button2Click();
        crop->BtnUpdateClick();
        ASSERT_EQ(crop->result(), QDialog::Accepted);
        // Resetting the result lets the next AddCrop's assertion see only its own outcome.
        crop->setResult(0);
    }

    // An irrigation user stored with Modified Blaney-Criddle.
    void StoredModBlaney()
    {
        // append returns a handle to the new last record, which the lines below write through.
        const auto u = WatUserRec.append();
        u->Category = CatIrrigation;
        u->Geo_id = 7;
        u->Toponym = "Valley";
        u->MethId = MethModBlaneyCriddle;
        u->Latitude = 38.25;
        // The stored temperatures are Temps; humidity, sunshine and wind are constant over the
        // year.
        u->TblMnthMinT = Temps;
        u->TblRelHum.fill(65);
        u->TblRelSun.fill(60);
        u->TblWindSp.fill(2.5);
    }

    std::unique_ptr<TFormPotEvap> potEvap;
    std::unique_ptr<TFormIrigData> meteo;
    std::unique_ptr<TFrmIrrigConsData> crop;
    std::unique_ptr<TFormIrig> irig;
};

TEST_F(IrigTest, MethodLayouts)
{
    meteo->SetMethod(irmPN);
    // Six columns: months plus five series; thirteen rows: heading plus twelve months.
    EXPECT_EQ(grid().ColCount(), 6);
    EXPECT_EQ(grid().RowCount(), 13);
    EXPECT_EQ(Column(grid(), 0, 1, 2), (QStringList{"January", "February"}));
    QStringList headings;
    for (int c = 1; c < 6; ++c)
        headings << grid().Cells(c, 0);
    EXPECT_EQ(headings, (QStringList{"Min Temp.(C)", "Max Temp.(C)", "Rel.Humidity", "Rel.Sunshine", "Wnd.Speed (m/s)"}));
    // The design widths, widened where a heading needs more room.
    EXPECT_EQ(grid().ColWidths(5), std::max(94, HeadingWidth(grid(), 5)));
    // The expected width is all column widths plus the frame on both sides, but no less than 465.
    int columns = 2 * grid().frameWidth();
    for (int c = 0; c < 6; ++c) {
        EXPECT_GE(grid().ColWidths(c), HeadingWidth(grid(), c)) << c;
        columns += grid().ColWidths(c);
    }
    EXPECT_EQ(grid().width(), std::max(465, columns));
    EXPECT_TRUE(meteo->BtnPotEvapWat->isEnabled());
    EXPECT_TRUE(meteo->CheckBoxPM->isChecked());
    EXPECT_FALSE(meteo->EdtPhi->isHidden());

    grid().setCells(3, 4, "70");
    meteo->CheckBoxPM->click(); // the current method again: empties the grid
    EXPECT_TRUE(grid().Cells(3, 4).isEmpty());
    EXPECT_EQ(meteo->method(), irmPN);

    // Modified Blaney-Criddle: four data columns, no open-water ETo and no climatic zones.
    meteo->CheckBoxMBC->click();
    EXPECT_EQ(meteo->method(), irmMBC);
    EXPECT_EQ(grid().ColCount(), 5);
    EXPECT_EQ(grid().Cells(1, 0), "Temperature (C)");
    EXPECT_FALSE(meteo->BtnPotEvapWat->isEnabled());
    EXPECT_FALSE(meteo->CheckBoxPM->isChecked());
    EXPECT_EQ(meteo->CmbClima->count(), 0);

    // Empirical: one heat index column in a 180-wide grid, no latitude, and four climatic zones
    // with none selected.
    meteo->CheckBoxEMP->click();
    EXPECT_EQ(grid().ColCount(), 2);
    EXPECT_EQ(grid().Cells(1, 0), "Heat index");
    EXPECT_EQ(grid().width(), 180);
    EXPECT_TRUE(meteo->EdtPhi->isHidden());
    EXPECT_TRUE(meteo->Label2->isHidden());
    EXPECT_EQ(meteo->CmbClima->count(), 4);
    EXPECT_EQ(meteo->CmbClima->currentIndex(), -1);
    // StrGrdMemo is a QTableWidget, addressed by row then column.
    EXPECT_EQ(meteo->StrGrdMemo->item(0, 1)->text(), QString::fromUtf8("if the temperature is less than 15°C"));
    EXPECT_EQ(meteo->StrGrdMemo->item(1, 1)->text(), QString::fromUtf8("if the temperature lies between 15-25°C"));
    EXPECT_EQ(meteo->StrGrdMemo->item(2, 0)->text(), "3");
    EXPECT_FALSE(meteo->BtnPotEvapWat->isEnabled());
}

TEST_F(IrigTest, OkChecksOneMessageAtATime)
{
    struct Case {
        const char* name;
        TIrrigMethod method;
        QString latitude;
        QString fill; // every data cell
        int zone;     // Empirical: climatic zone index
        std::function<void(TKyStringGrid&)> change;
        QString expected;
    };
    const auto none = [](TKyStringGrid&) {};
    // Each case fills every data cell with fill, selects zone (-1 for none), then applies change;
    // expected is the single error, or empty for acceptance. Latitudes of exactly 66.5 and -66.5
    // pass while 66.6 does not; in the change lambdas the month is the grid row and the column the
    // grid column.
    const Case cases[] = {
        {"north edge", irmBC, "66.5", "10", -1, none, {}},
        {"south edge", irmBC, "-66.5", "10", -1, none, {}},
        {"beyond", irmBC, "66.6", "10", -1, none, LatMessage},
        {"empty latitude", irmBC, "", "10", -1, none, LatMessage},
        {"latitude before cells", irmPN, "x", "", -1, none, LatMessage},
        {"winter below zero", irmPN, "40", "5", -1, [](TKyStringGrid& g) { g.setCells(1, 1, "-5"); }, {}},
        {"below the coldest", irmBC, "40", "10", -1, [](TKyStringGrid& g) { g.setCells(1, 2, "-95"); },
         QString::fromUtf8("Temperatures must lie between -90 and 60 \u00b0C!\nmonth 2, column 1: -95 is below -90")},
        {"negative humidity", irmMBC, "40", "5", -1, [](TKyStringGrid& g) { g.setCells(2, 3, "-1"); },
         DataMessage + "\nmonth 3, column 2: -1 is below 0"},
        {"letters", irmMBC, "40", "50", -1, [](TKyStringGrid& g) { g.setCells(4, 7, "calm"); },
         DataMessage + "\nmonth 7, column 4 is not a number"},
        {"empty cell", irmPN, "40", "5", -1, [](TKyStringGrid& g) { g.setCells(5, 12, ""); },
         DataMessage + "\nmonth 12, column 5 is empty"},
        {"Penman valid", irmPN, "40", "5", -1, none, {}},
        {"Empirical ignores latitude", irmEMP, "", "2", 1, none, {}},
        {"heat index 2.0", irmEMP, "", "2", 1, [](TKyStringGrid& g) { g.setCells(1, 5, "2.0"); },
         DataMessage + "\nmonth 5, column 1 is not a whole number"},
        {"heat index 4", irmEMP, "", "2", 1, [](TKyStringGrid& g) { g.setCells(1, 5, "4"); },
         "Values from 1 to 3 are expected as heat index!\nmonth 5, column 1: 4"},
        {"heat index 0", irmEMP, "", "2", 1, [](TKyStringGrid& g) { g.setCells(1, 5, "0"); },
         "Values from 1 to 3 are expected as heat index!\nmonth 5, column 1: 0"},
        {"heat index -0", irmEMP, "", "2", 1, [](TKyStringGrid& g) { g.setCells(1, 5, "-0"); },
         "Values from 1 to 3 are expected as heat index!\nmonth 5, column 1: 0"},
        {"no zone", irmEMP, "", "3", -1, none, "A climatic zone must be selected!"},
        {"zone checked before signs", irmEMP, "", "3", -1, [](TKyStringGrid& g) { g.setCells(1, 1, "-1"); },
         "A climatic zone must be selected!"},
    };
    // The cases fix the order of the checks: an invalid latitude with empty cells reports only the
    // latitude, and for Empirical a missing zone is reported before a negative cell; a heat index
    // of -0 is reported as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter().clear();
        // Resetting the changed mark and the result keeps one case's outcome from leaking into the
        // next.
        services.changed = false;
        meteo->setResult(0);
        meteo->SetMethod(c.method);
        meteo->EdtPhi->setText(c.latitude);
        // Column 0 holds month names, so filling starts at column 1.
        for (int col = 1; col < grid().ColCount(); ++col)
            FillColumn(grid(), col, 1, Repeat(c.fill));
        meteo->CmbClima->setCurrentIndex(c.zone);
        c.change(grid());
        meteo->BtnOkClick();
        // Accepted cases must mark the scenario changed with no error; refused ones must show
        // exactly the expected error and mark nothing.
        ExpectOkOutcome(*meteo, services, c.expected);
    }
}

TEST_F(IrigTest, ReadMeteoDataLaysTheSeriesOutBlockByBlock)
{
    // With no method chosen nothing is read: MethNone and no data.
    MeteoInput input = meteo->ReadMeteoData(); // no method yet: nothing is read
    EXPECT_EQ(input.method, MethNone);
    EXPECT_TRUE(input.data.empty());

    // The empirical method reads the zone and not the latitude ...
    meteo->SetMethod(irmEMP);
    FillColumn(grid(), 1, 1, Repeat("2"));
    meteo->CmbClima->setCurrentIndex(2);
    meteo->EdtPhi->setText("5");
    input = meteo->ReadMeteoData();
    EXPECT_EQ(input.data, std::vector<double>(12, 2));
    EXPECT_EQ(input.phi, 0);
    // The zone is stored one above its combo index: index 2 gives arid 3, and the latitude is read
    // as 0 whatever the box says.
    EXPECT_EQ(input.arid, 3);
    EXPECT_EQ(input.method, 1);

    // ... the others the latitude and not the zone, which stays selected.
    meteo->SetMethod(irmMBC);
    ASSERT_EQ(meteo->CmbClima->currentIndex(), 2);
    meteo->EdtPhi->setText("41.5");
    // Each cell holds col*100+month, so a value shows where it came from.
    for (int col = 1; col <= 4; ++col)
        for (int m = 1; m <= 12; ++m)
            grid().setCells(col, m, QString::number(col * 100 + m));
    input = meteo->ReadMeteoData();
    // Four columns of twelve months, laid out one column after another at data[(col-1)*12 +
    // (month-1)]; for example, column 2 January is index 12 and holds 201.
    ASSERT_EQ(input.data.size(), 48u);
    EXPECT_EQ(input.data[0], 101);
    EXPECT_EQ(input.data[11], 112);
    EXPECT_EQ(input.data[12], 201);
    EXPECT_EQ(input.data[47], 412);
    EXPECT_EQ(input.phi, 41.5);
    // arid is 0 for non-empirical methods even though zone index 2 is still selected.
    EXPECT_EQ(input.arid, 0);
    EXPECT_EQ(input.method, 3);

    // A text that is not a number throws the parser's error for it, cells
    // column by column before the latitude.
    const auto errorOf = [this] {
        try {
            meteo->ReadMeteoData();
        } catch (const VelnorError& e) {
            return QString::fromStdString(e.what());
        }
        return QString();
    };
    meteo->EdtPhi->setText("north");
    grid().setCells(3, 2, "dry");
    grid().setCells(2, 4, "warm");
    // "warm" in column 2 row 4 is reported before "dry" in column 3 row 2 because columns are read
    // one after another, and the latitude only after every cell.
    EXPECT_EQ(errorOf(), "\"warm\" is not a valid floating point value");
    grid().setCells(2, 4, "7");
    EXPECT_EQ(errorOf(), "\"dry\" is not a valid floating point value");
    grid().setCells(3, 2, "7");
    EXPECT_EQ(errorOf(), "\"north\" is not a valid floating point value");
}

TEST_F(IrigTest, LastValuesCopiesTheLastUserWithTheSameMethod)
{
    meteo->SetMethod(irmBC);
    meteo->BtnLastClick(); // nobody has Blaney-Criddle: nothing changes
    EXPECT_EQ(Column(grid(), 1, 1, 12), Repeat(""));

    // An earlier Blaney-Criddle user, then a Modified Blaney-Criddle one; Last skips the latter
    // and takes the former's temperatures, leaving the latitude box unchanged.
    const auto first = WatUserRec.append();
    first->MethId = MethBlaneyCriddle;
    first->TblMnthMinT.fill(11);
    first->Latitude = 12;
    StoredModBlaney();
    meteo->EdtPhi->setText("30");
    meteo->BtnLastClick();
    EXPECT_EQ(Column(grid(), 1, 1, 12), Repeat("11"));
    EXPECT_EQ(meteo->EdtPhi->text(), "30");

    // A newer Blaney-Criddle user is now the last one with that method, so its values win.
    const auto later = WatUserRec.append();
    later->MethId = MethBlaneyCriddle;
    later->TblMnthMinT = Temps;
    meteo->BtnLastClick();
    EXPECT_EQ(Column(grid(), 1, 1, 12), Texts(Temps));

    meteo->SetMethod(irmMBC);
    meteo->BtnLastClick();
    // Column 2 is the stored humidity and column 4 the wind speed of the Modified Blaney-Criddle
    // user.
    EXPECT_EQ(grid().Cells(2, 1), "65");
    EXPECT_EQ(grid().Cells(4, 12), "2.5");

    const auto emp = WatUserRec.append();
    emp->MethId = MethEmpirical;
    emp->TblMnthMinT.fill(3);
    // For the empirical method the temperature table holds the heat indices and TblRelHum[0] the
    // zone, stored as 2 and shown as combo index 1.
    emp->TblRelHum[0] = 2;
    meteo->SetMethod(irmEMP);
    meteo->BtnLastClick();
    EXPECT_EQ(Column(grid(), 1, 1, 12), Repeat("3"));
    EXPECT_EQ(meteo->CmbClima->currentIndex(), 1);
}

TEST_F(IrigTest, EtoViewShowsMonthsWithOneDecimalAndTheUnroundedTotal)
{
    EnterBlaneyCriddle();
    // The expected ETo is computed directly from the same input, and the total is summed from the
    // unrounded monthly values.
    std::vector<double> data(Temps.begin(), Temps.end());
    Months expected{};
    WrapPotEvap(MeteoInput{MethBlaneyCriddle, 40, 0, data}, expected, true);
    double total = 0;
    for (double v : expected)
        total += v;

    // Confirms that the dialog run is the ETo view itself, and accepts it without interaction.
    prompter().onExec = [this](QDialog& d) {
        EXPECT_EQ(&d, potEvap.get());
        return int(QDialog::Accepted);
    };
    meteo->BtnPotEvapRefClick();
    ASSERT_TRUE(prompter().errors().isEmpty());
    const TKyStringGrid& g = *potEvap->StrGrdTot;
    EXPECT_EQ(potEvap->windowTitle(), "ETo of Reference Crop");
    EXPECT_EQ(g.Cells(1, 0), "mm");
    EXPECT_EQ(g.Cells(0, 1), "January");
    // Row 7 is July, expected[6]; "%7.1f" pads to seven characters, so 123.456 becomes "  123.5".
    EXPECT_EQ(g.Cells(1, 7), QString::asprintf("%7.1f", expected[6]));
    EXPECT_EQ(g.Cells(1, 7).size(), 7);
    EXPECT_EQ(g.Cells(0, 13), "Total");
    EXPECT_EQ(g.Cells(1, 13), QString::asprintf("%7.1f", total));

    potEvap->BtnCopyClick();
    const QString copied = QApplication::clipboard()->text();
    // Copy writes tab-separated rows ending in CRLF: the heading, twelve months and Total,
    // fourteen lines.
    EXPECT_TRUE(copied.startsWith("\tmm\r\nJanuary\t" + QString::asprintf("%7.1f", expected[0]) + "\r\n"));
    EXPECT_TRUE(copied.endsWith("Total\t" + QString::asprintf("%7.1f", total) + "\r\n"));
    EXPECT_EQ(copied.count("\r\n"), 14);

    // The open-water view leaves the unit cell alone.
    meteo->SetMethod(irmPN);
    meteo->EdtPhi->setText("40");
    FillColumn(grid(), 1, 1, Repeat("10"));
    FillColumn(grid(), 2, 1, Repeat("24"));
    FillColumn(grid(), 3, 1, Repeat("60"));
    FillColumn(grid(), 4, 1, Repeat("0.6"));
    FillColumn(grid(), 5, 1, Repeat("2"));
    // A marker in the unit cell shows whether the open-water view writes it.
    potEvap->StrGrdTot->setCells(1, 0, "unit");
    meteo->BtnPotEvapWatClick();
    EXPECT_EQ(potEvap->windowTitle(), "ETo of Water");
    EXPECT_EQ(g.Cells(1, 0), "unit");

    // An unreadable cell: the conversion error, and no view.
    prompter().clear();
    // An empty cell cannot be converted: one error and no ETo dialog.
    grid().setCells(2, 3, "");
    meteo->BtnPotEvapRefClick();
    EXPECT_EQ(prompter().errors().size(), 1);
    EXPECT_TRUE(prompter().texts(test::ScriptedPrompter::Kind::Dialog).isEmpty());
}

TEST_F(IrigTest, PasteFillsTheGridFromItsFirstDataCell)
{
    meteo->SetMethod(irmBC);
    // Two tab-separated columns start at cell (1, 1); the grid gains a column to take the second.
    QApplication::clipboard()->setText("12\t1\r\n13\t2\r\n");
    meteo->BtnPasteClick();
    EXPECT_EQ(grid().Cells(1, 1), "12");
    EXPECT_EQ(grid().Cells(1, 2), "13");
    EXPECT_EQ(grid().Cells(2, 2), "2");
    EXPECT_EQ(grid().ColCount(), 3);
}

TEST_F(IrigTest, CropChecksReportEveryProblemInOrder)
{
    struct Case {
        const char* name;
        QString area, semDay;
        bool defaults;
        QStringList lines;
    };
    // Semination days 1 and 365 pass while 0 and 366 fail, and an area of 0 passes. Without the
    // defaults every coefficient is empty and each gets its own line, Kc mid and Kc late first.
    const Case cases[] = {
        {"first day", "10", "1", true, {}},
        {"last day and no area", "0", "365", true, {}},
        {"day 0", "10", "0", true, {"The semination day must be an integer between 1 and 365"}},
        {"day 366", "10", "366", true, {"The semination day must be an integer between 1 and 365"}},
        {"negative area", "-1", "5", true, {"The area must be a positive integer number"}},
        {"empty coefficients", "10", "5", false,
         {"Coefficient Kc mid must be a positive real number", "Coefficient Kc late must be a positive real number",
          "Coefficient Kc ini must be a positive real number", "Coefficient L ini must be a positive real number",
          "Coefficient L dev must be a positive real number", "Coefficient L mid must be a positive real number",
          "Coefficient L late must be a positive real number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter().clear();
        crop->updateForm(-1);
        crop->EdtUnits->setText(c.area);
        crop->EdtSemD->setText(c.semDay);
        if (c.defaults)
            crop->Button2Click();
        EXPECT_EQ(crop->checkData(), c.lines.isEmpty());
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(prompter().errors(), QStringList{"Error Messages:\n\r" + c.lines.join("\n\r")});
        }
    }
    prompter().clear();
    crop->updateForm(-1);
    // No crop plus six negative coefficients: splitting on "\n\r" yields the heading, "No Crop
    // selected" and six coefficient lines, eight in all.
    crop->CmbCultures->setCurrentIndex(-1);
    crop->EdtUnits->setText("1");
    crop->EdtSemD->setText("1");
    crop->EdtKcMid->setText("1");
    for (QLineEdit* e : {crop->EdtKcLate, crop->EdtKcIni, crop->EdtLIni, crop->EdtLDev, crop->EdtLMid, crop->EdtLLate})
        e->setText("-1");
    EXPECT_FALSE(crop->checkData());
    const QStringList lines = prompter().errors().value(0).split("\n\r");
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.value(1), "No Crop selected");
}

TEST_F(IrigTest, CropDefaultsAndStoring)
{
    EnterBlaneyCriddle();
    crop->updateForm(-1);
    // A new record preselects the first of the fifty crops.
    EXPECT_EQ(crop->CmbCultures->currentText(), "Cereals: Barley");
    EXPECT_EQ(crop->CmbCultures->count(), 50);
    crop->EdtSemD->setText("60");
    crop->EdtUnits->setText("12");
    // The defaults fill the growth-stage lengths and coefficients but keep the typed semination
    // day.
    crop->Button2Click();
    EXPECT_EQ(crop->EdtSemD->text(), "60");
    const QStringList shown{crop->EdtLIni->text(),  crop->EdtLDev->text(),  crop->EdtLMid->text(),
                            crop->EdtLLate->text(), crop->EdtKcIni->text(), crop->EdtKcMid->text(),
                            crop->EdtKcLate->text()};
    EXPECT_EQ(shown, (QStringList{"20", "45", "105", "135", "0.3", "1.15", "0.25"}));
    crop->EdtKcMid->setText("1.2");
    crop->BtnUpdateClick();
    ASSERT_EQ(WatConsRec.size(), 1u);
    const TWaterConsumptor& c = WatConsRec[0];
    // CnsmpId 1 belongs to the first crop; TblKc[5] receives the edited Kc mid.
    EXPECT_EQ(c.CnsmpId, 1);
    EXPECT_EQ(c.CnsmpType.str(), "Cereals: Barley");
    EXPECT_EQ(c.UnitsNum, 12);
    EXPECT_EQ(c.Sem_day, 60);
    EXPECT_DOUBLE_EQ(c.TblKc[5], 1.2);
    // currentCrop becomes 0, the index of the appended record.
    EXPECT_EQ(crop->currentCrop, 0);

    crop->updateForm(0);
    // Loading an existing crop fixes its kind, and updating rewrites the record in place.
    EXPECT_FALSE(crop->CmbCultures->isEnabled());
    EXPECT_EQ(crop->CmbCultures->currentIndex(), 0);
    EXPECT_EQ(crop->EdtKcMid->text(), "1.2");
    EXPECT_EQ(crop->EdtSemD->text(), "60");
    crop->EdtUnits->setText("3");
    crop->BtnUpdateClick();
    EXPECT_EQ(WatConsRec.size(), 1u);
    EXPECT_EQ(WatConsRec[0].UnitsNum, 3);
    EXPECT_EQ(WatConsRec[0].CnsmpId, 1);
}

TEST_F(IrigTest, ListFormatsNeedsWithThreeDecimals)
{
    // The list shows yearneeds as stored, without recalculating.
    WatConsRec.resize(1);
    WatConsRec[0].CnsmpType = "Cereals: Barley";
    WatConsRec[0].Sem_day = 90;
    WatConsRec[0].UnitsNum = 5;
    WatConsRec[0].yearneeds = 0.0256;
    irig->RefreshGrid();
    const TKyStringGrid& g = *irig->StrGrdIrig;
    EXPECT_EQ(g.Cells(3, 0), "Needs (hm3/year)");
    EXPECT_EQ(g.Cells(1, 1), "90");
    EXPECT_EQ(g.Cells(2, 1), "5");
    // Three decimals: 0.0256 hm3 shows as 0.026, and in m3 it is 25600.000, one million times
    // larger.
    EXPECT_EQ(g.Cells(3, 1), "0.026");
    services.unit = VolumeUnit::M3;
    irig->RefreshGrid();
    EXPECT_EQ(g.Cells(3, 0), "Needs (m3/year)");
    EXPECT_EQ(g.Cells(3, 1), "25600.000");
}

TEST_F(IrigTest, NewCropNeedsMeteorologicalDataFirst)
{
    meteo->SetMethod(irmBC);
    // Blaney-Criddle is chosen but the grid is empty, so adding a crop is refused before its
    // dialog opens.
    irig->ToolBtnAddClick();
    EXPECT_EQ(prompter().errors(), QStringList{"Meteorological Data must be given first!"});
    EXPECT_TRUE(prompter().texts(test::ScriptedPrompter::Kind::Dialog).isEmpty());
}

TEST_F(IrigTest, GetRecDataShowsTheStoredDataOfEachMethod)
{
    StoredModBlaney();
    WatConsRec.resize(1); // the caller has copied the crops
    // GetRecData loads the user's toponym into the list and points the meteorological form at that
    // record, with its stored method and values.
    irig->GetRecData(0);
    EXPECT_EQ(irig->EdtTopo->text(), "Valley");
    EXPECT_EQ(meteo->RecordIndex(), 0);
    EXPECT_EQ(meteo->method(), irmMBC);
    EXPECT_EQ(Column(grid(), 1, 1, 12), Texts(Temps));
    EXPECT_EQ(Column(grid(), 2, 1, 12), Repeat("65"));
    EXPECT_EQ(Column(grid(), 3, 1, 12), Repeat("60"));
    EXPECT_EQ(Column(grid(), 4, 1, 12), Repeat("2.5"));
    EXPECT_EQ(meteo->EdtPhi->text(), "38.25");

    // A stored heat index of 0 shows as an empty cell (row 4 is April), and TblRelHum[0] of 4
    // selects zone index 3.
    const auto emp = WatUserRec.append();
    emp->MethId = MethEmpirical;
    emp->TblMnthMinT.fill(2);
    emp->TblMnthMinT[3] = 0;
    emp->TblRelHum[0] = 4;
    irig->GetRecData(1);
    EXPECT_EQ(meteo->method(), irmEMP);
    EXPECT_EQ(grid().Cells(1, 3), "2");
    EXPECT_EQ(grid().Cells(1, 4), "");
    EXPECT_EQ(meteo->CmbClima->currentIndex(), 3);
    EXPECT_EQ(meteo->EdtPhi->text(), "38.25"); // Empirical keeps the latitude box

    // A record with default values leaves the empirical layout, with no zone and empty cells.
    WatUserRec.append(); // no data yet
    irig->GetRecData(2);
    EXPECT_EQ(meteo->method(), irmEMP);
    EXPECT_EQ(meteo->CmbClima->currentIndex(), -1);
    EXPECT_EQ(Column(grid(), 1, 1, 12), Repeat(""));
}

TEST_F(IrigTest, AcceptedMeteorologicalDataRecomputeTheCropsAndAreStoredAtOnce)
{
    WatUserRec.append();
    // The meteorological form points at record 0, so accepted data are stored there.
    meteo->SetRecordIndex(0);
    EnterBlaneyCriddle();
    AddCrop("10");
    irig->RecalculateNeeds();
    // The baseline need from the original temperatures.
    const double before = WatConsRec[0].yearneeds;
    ASSERT_GT(before, 0);

    // The typed toponym is replaced when the list reloads the record, whose Toponym is empty.
    irig->EdtTopo->setText("typed");
    prompter().execQueue.push_back([this](QDialog& d) {
        EXPECT_EQ(&d, meteo.get());
        // Every month 5 degrees warmer, which raises the need.
        Months warmer = Temps;
        for (double& t : warmer)
            t += 5;
        EnterBlaneyCriddle(warmer);
        meteo->BtnOkClick();
        return meteo->result();
    });
    irig->BtnMetDatClick();
    EXPECT_TRUE(irig->EdtTopo->text().isEmpty()); // reloaded from the record
    EXPECT_GT(WatConsRec[0].yearneeds, before);
    // The list cell shows the new need with three decimals.
    EXPECT_EQ(irig->StrGrdIrig->Cells(3, 1), FixedText("%5.3f", WatConsRec[0].yearneeds));
    EXPECT_EQ(WatUserRec[0].MethId, MethBlaneyCriddle);
    EXPECT_EQ(WatUserRec[0].Latitude, 40);
    EXPECT_EQ(WatUserRec[0].TblMnthMinT[0], Temps[0] + 5);

    // Cancel: what was typed is dropped and the stored data come back.
    const double after = WatConsRec[0].yearneeds;
    // Cancelling after an edit reloads the stored values and leaves the need as it was.
    prompter().execQueue.push_back([this](QDialog&) {
        grid().setCells(1, 1, "35");
        return int(QDialog::Rejected);
    });
    irig->BtnMetDatClick();
    EXPECT_EQ(grid().Cells(1, 1), NumText(Temps[0] + 5));
    EXPECT_EQ(WatConsRec[0].yearneeds, after);
}

TEST_F(IrigTest, RecalculationOnAnUnreadableGridShowsTheErrorAndChangesNoCrop)
{
    const auto emp = WatUserRec.append();
    emp->MethId = MethEmpirical;
    emp->TblMnthMinT.fill(2);
    // Heat indices of 2 and zone index 1: data the empirical check accepts.
    emp->TblRelHum[0] = 2;
    irig->GetRecData(0);
    AddCrop("10");
    AddCrop("20");
    irig->RecalculateNeeds();
    // A copy of the crops to compare against after the add.
    const ConsumptorList before = WatConsRec;

    emp->TblMnthMinT[5] = 0; // stored data the check would refuse
    irig->GetRecData(0);
    // The new crop is given defaults and stored through the crop form while the stored
    // meteorological data fail the check.
    prompter().execQueue.push_back([this](QDialog&) {
        crop->EdtUnits->setText("99");
        crop->EdtSemD->setText("10");
        crop->Button2Click();
        crop->BtnUpdateClick(); // the new crop cannot be worked out either
        return crop->result();
    });
    irig->ToolBtnAddClick();
    // Two errors are shown, and the crop list keeps its size, units, needs and monthly
    // consumptions.
    EXPECT_EQ(prompter().errors().size(), 2);
    ASSERT_EQ(WatConsRec.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(WatConsRec[i].UnitsNum, before[i].UnitsNum);
        EXPECT_EQ(WatConsRec[i].yearneeds, before[i].yearneeds);
        EXPECT_EQ(WatConsRec[i].TblConsp, before[i].TblConsp);
    }
}

} // namespace

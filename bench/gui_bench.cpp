// Main window figures with 100,000 water users: rebuilding the list
// (refreshForm, target under 150 ms), one edit confirmed through an editor
// (under 100 ms) and importing an exchange file (target:
// at disk speed, shown next to reading the same file alone), and the peak
// memory of the process, which holds two lists while an import replaces one.
// Prints the figures; it is not a test.

#include "BenchApp.h"
#include "BenchScenario.h"
#include "core/ExchangeFile.h"
#include "editors/FrmWatSup.h"
#include "widgets/KyStringGrid.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include <sys/resource.h>

using namespace velnor;
using namespace velnor::bench;

namespace {
constexpr int Users = 100000;
} // namespace

int main(int argc, char** argv)
{
    BenchApp forms(argc, argv);
    test::ScriptedPrompter& prompter = forms.prompter;
    WaterUserList& WatUserRec = forms.scenario.WatUserRec;
    app::TFormMain* const main = forms.main.get();
    main->resize(528, 600);
    main->show();
    QApplication::processEvents();

    ListScenario(WatUserRec, Users, true);
    std::vector<double> refresh;
    for (int run = 0; run < 7; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        main->refreshForm();
        refresh.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    // One edit confirmed in the main window: the water-supply editor opens on the
    // fifth user (a town in a group) as a click and Water User > Edit open it,
    // OK stores it, the group's needs and the list follow.
    ui::TKyStringGrid* const grid = main->StrGrdAllNeeds();
    const QPoint cell(grid->columnViewportPosition(1) + 3, grid->rowViewportPosition(4) + 3);
    QMouseEvent press(QEvent::MouseButtonPress, cell, grid->viewport()->mapToGlobal(cell), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    std::vector<double> edits;
    int confirmed = 0;
    for (int run = 0; run < 5; ++run) {
        prompter.execQueue.push_back([&confirmed, run](QDialog& d) {
            auto* editor = dynamic_cast<ui::TFormWatSup*>(&d);
            if (!editor)
                return 0;
            editor->EdtPop->setText(QString::number(1000 + run));
            editor->BtnDefaultClick(); // the generated town has no consumption
            editor->BtnAddClick();
            confirmed += editor->result() != 0;
            return editor->result();
        });
        const auto t0 = std::chrono::steady_clock::now();
        main->mnEditClick();
        edits.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    if (confirmed != 5 || WatUserRec[4].UnitsNum != 1004) {
        std::fprintf(stderr, "the edit was not confirmed\n");
        return 1;
    }

    // The first paint of the rebuilt list, for scale.
    const auto p0 = std::chrono::steady_clock::now();
    main->StrGrdAllNeeds()->viewport()->repaint();
    const double paint = Ms(std::chrono::steady_clock::now() - p0);

    // The file holds a scenario of every category built by the editors' operations,
    // which import checks as the editors would.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("bench.bin"));
    Generate(forms.scenario, Users);
    const std::size_t inFile = WatUserRec.size();
    WriteExchangeFile(file.toStdString(), WatUserRec);
    std::vector<double> import;
    for (int run = 0; run < 3; ++run) {
        main->SetScenarioChanged(false);
        prompter.fileNames = {file};
        const auto t0 = std::chrono::steady_clock::now();
        main->mnImportClick();
        import.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    if (WatUserRec.size() != inFile || !prompter.errors().isEmpty()) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(prompter.errors().join(QStringLiteral("; "))));
        return 1;
    }

    // The floor of an import: reading the file through in blocks.
    std::vector<double> read;
    std::size_t bytes = 0;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        std::ifstream in(file.toStdString(), std::ios::binary);
        std::vector<char> block(1 << 20);
        bytes = 0;
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            bytes += static_cast<std::size_t>(in.gcount());
        read.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }

    const double r = Median(refresh);
    const double im = Median(import);
    std::printf("users                      %d\n", Users);
    std::printf("refreshForm (median of 7)  %8.1f ms   target < 150 ms  %s\n", r, r < 150 ? "ok" : "SLOW");
    std::printf("first paint of the list    %8.1f ms\n", paint);
    const double edit = Median(edits);
    std::printf("one edit confirmed         %8.1f ms   target < 100 ms  %s  (editor opened, OK, groups and list"
                " refreshed; median of 5)\n", edit, edit < 100 ? "ok" : "SLOW");
    std::printf("import (median of 3)       %8.1f ms   of a %.1f MB file\n", im, bytes / 1e6);
    std::printf("  reading the file alone   %8.1f ms   import / read %.2f\n", Median(read), im / Median(read));
    std::printf("import / refreshForm       %8.1f\n", im / r);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = static_cast<double>(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
    std::printf("peak memory                %8.0f MiB  target < 1024 MiB  %s  (main window, %zu users imported"
                " over %zu)\n", peak, peak < 1024 ? "ok" : "OVER", inFile, inFile);
    return 0;
}

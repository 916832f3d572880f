// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// The tool exporting 110 s of the 3-minute 1080p30 file of the export benchmark (made
// once if missing), passthrough, with the working sheet on screen. Measured in the same
// run:
//   - how often the sheet's fraction is redrawn while the export runs (goal: at least 5
//     times a second) and the longest the main thread went without turning its event loop;
//   - how long "Cancel" takes to stop the export (goal: under 500 ms), and that nothing is
//     left at the destination or in the temporary folder;
//   - the export's own pace against `ffmpeg -ss -to -c copy` of the same range.
// Runs under a display (xvfb-run); the files live in PLONTRIM_BENCH_MEDIA (default:
// "media" beside this program). Run from an optimised build without sanitizers.
// Usage: tool_export_cancel_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "platform/desktop/desktop.h"
#include "support/bench_tools.h"
#include "tool/tool_view.h"
#include "workbench/qml_module.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The save panel answers with the destination; nothing else is asked for.
class AnsweringDesktop : public Desktop {
public:
    fs::path destination;

    std::optional<std::vector<fs::path>> chooseOpen(const std::vector<std::string>&) override {
        return std::nullopt;
    }
    std::optional<fs::path> chooseSave(const QString&, const std::vector<std::string>&) override {
        return destination;
    }
    void reveal(const fs::path&) override {}
    void openUrl(const QString&) override {}
    void beep() override {}
    QIcon applicationIcon() const override { return {}; }
};

std::vector<fs::path> stagedFiles() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind("plon-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

// What one export looked like from the main thread.
struct Watch {
    int fractionRedraws = 0;
    double longestGapMs = 0;
    double seconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::optional<bench::Options> options = bench::parseOptions(argc, argv, 5);
    if (!options)
        return 2;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    applyProcessSettings();
    registerPlonTrimModule();
    try {
        const fs::path source = bench::threeMinutes1080p(options->media);
        const fs::path work = options->media / "tool-export-bench";
        fs::remove_all(work);
        fs::create_directories(work);

        AnsweringDesktop desktop;
        Workbench workbench(desktop);
        ToolView tool;
        tool.setWorkbench(&workbench);
        tool.appear();

        QQmlEngine engine;
        engine.rootContext()->setContextProperty("bench", &workbench);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Window\nimport PlonTrim\n"
                          "Window { width: 760; height: 460; visible: true; color: PlonStyle.ink\n"
                          "  WorkSheetView { workbench: bench } }",
                          QUrl("qrc:/bench/ExportSheet.qml"));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            throw std::runtime_error(component.errorString().toStdString());
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("no window: run under a display (xvfb-run)");

        tool.importFiles({source});
        if (!QTest::qWaitFor([&] { return !workbench.busy(); }, 120000) || tool.empty())
            throw std::runtime_error("the file did not open");
        tool.setStart(0, 10);
        tool.setEnd(0, 120);
        const double start = tool.project().clips[0].start.seconds();
        const double end = tool.project().clips[0].end.seconds();

        // Counts the redraws that show a new fraction and the main thread's longest gap.
        Watch watch;
        double drawnFraction = -1;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] {
            if (workbench.busy() && workbench.fraction() != drawnFraction) {
                drawnFraction = workbench.fraction();
                ++watch.fractionRedraws;
            }
        });
        QElapsedTimer beat;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (workbench.busy())
                watch.longestGapMs = std::max(watch.longestGapMs, beat.nsecsElapsed() / 1e6);
            beat.restart();
        });
        ticker.start(5);

        auto exportOnce = [&](const fs::path& destination) {
            desktop.destination = destination;
            watch = {};
            drawnFraction = -1;
            beat.start();
            tool.prepareExport();
        };

        // A whole export, watched.
        std::vector<double> rates, gaps, paces;
        for (int run = 0; run < options->runs; ++run) {
            const fs::path out = work / ("whole-" + std::to_string(run) + ".mp4");
            QElapsedTimer timer;
            timer.start();
            exportOnce(out);
            if (!QTest::qWaitFor([&] { return !workbench.busy(); }, 600000))
                throw std::runtime_error("the export never finished");
            const double seconds = timer.nsecsElapsed() / 1e9;
            if (!workbench.sheet() || workbench.sheet()->title != "Video saved")
                throw std::runtime_error("the export failed");
            workbench.sheetCancel();
            rates.push_back(watch.fractionRedraws / seconds);
            gaps.push_back(watch.longestGapMs);
            const fs::path theirs = work / "ffmpeg.mp4";
            fs::remove(theirs);
            const double reference =
                bench::run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-ss", std::to_string(start),
                            "-to", std::to_string(end), "-i", source.string(), "-c", "copy", "-map",
                            "0", theirs.string()})
                    .seconds;
            paces.push_back(seconds / reference);
            fs::remove(out);
        }

        // Cancelled part way: how long until it stops, and what it leaves.
        std::vector<double> cancels;
        int leftovers = 0;
        const std::vector<fs::path> stagedBefore = stagedFiles();
        for (int run = 0; run < options->runs; ++run) {
            const fs::path out = work / ("cancelled-" + std::to_string(run) + ".mp4");
            exportOnce(out);
            const double at = 0.15 + 0.1 * (run % 5);
            if (!QTest::qWaitFor([&] { return workbench.fraction() >= at; }, 600000))
                throw std::runtime_error("the export never got going");
            QElapsedTimer timer;
            timer.start();
            workbench.sheetCancel();
            if (!QTest::qWaitFor([&] { return !workbench.busy(); }, 30000))
                throw std::runtime_error("the export did not stop");
            cancels.push_back(timer.nsecsElapsed() / 1e6);
            if (fs::exists(out) || workbench.sheet())
                ++leftovers;
        }
        if (stagedFiles() != stagedBefore)
            ++leftovers;

        std::printf("exporting %.0f s of 3 min 1080p30 (15 Mbit/s) from the tool, passthrough, "
                    "%d runs\n",
                    end - start, options->runs);
        std::printf("  sheet fraction redrawn  median %5.1f per second  lowest %5.1f"
                    "   (goal: >= 5)\n",
                    bench::median(rates), *std::min_element(rates.begin(), rates.end()));
        std::printf("  longest main-thread gap  median %5.1f ms  worst %5.1f ms\n",
                    bench::median(gaps), *std::max_element(gaps.begin(), gaps.end()));
        std::printf("  export time  %.2f x ffmpeg -c copy of the same range (median)\n",
                    bench::median(paces));
        std::printf("  Cancel to stopped  median %5.1f ms  worst %5.1f ms   (goal: < 500 ms)\n",
                    bench::median(cancels), *std::max_element(cancels.begin(), cancels.end()));
        std::printf("  left behind after cancelling (destination, sheet, staged files): %d\n",
                    leftovers);
        fs::remove_all(work);
        return leftovers == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tool_export_cancel_bench: %s\n", error.what());
        return 1;
    }
}

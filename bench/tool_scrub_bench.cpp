// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Scrubbing the range bar across a 1080p30 clip with 2 s GOPs, as a hand does: 60 pointer
// positions a second for 3 s, each one an exact seek of the preview, then the pointer
// stops late in a GOP (where an exact seek costs most). Measured in the same run:
//   - the latency from the pointer stopping until the preview shows the frame under it
//     (goal: under 150 ms), against ffmpeg decoding that one frame exactly;
//   - positions per frame the preview drew while scrubbing (how many seeks were skipped
//     in favour of the newest), and whether the last latency grows from sweep to sweep
//     (a backlog of seeks would make it grow).
// Runs under a display (xvfb-run); the clip lives in PLONTRIM_BENCH_MEDIA (default:
// "media" beside this program). Usage: tool_scrub_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "platform/desktop/system_desktop.h"
#include "platform/media/types/cm_time.h"
#include "platform/player/player_surface.h"
#include "support/bench_tools.h"
#include "tool/range_bar_geometry.h"
#include "tool/tool_view.h"
#include "workbench/qml_module.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double fps = 30;
constexpr double pointerRate = 60;
constexpr double sweepSeconds = 3;
constexpr double barWidth = 900;

// Lets the event loop run until the given time on the timer.
void runUntil(const QElapsedTimer& clock, double milliseconds) {
    while (clock.nsecsElapsed() / 1e6 < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<bench::Options> options = bench::parseOptions(argc, argv, 8);
    if (!options)
        return 2;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    applyProcessSettings();
    registerPlonTrimModule();
    try {
        const fs::path file =
            bench::makeMedia(options->media, "gop2-20s-1080p.mp4", "1920x1080", "-crf 20", 20, 1);

        SystemDesktop desktop;
        Workbench workbench(desktop);
        ToolView tool(nullptr, MpvOptions{"no"});
        tool.setWorkbench(&workbench);
        tool.appear();

        QQuickWindow window;
        window.resize(960, 540);
        auto* surface = new PlayerSurface(window.contentItem());
        surface->setSize(QSizeF(960, 540));
        surface->setPlayer(tool.player());
        int framesDrawn = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++framesDrawn; });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw std::runtime_error("no window: run under a display (xvfb-run)");

        tool.importFiles({file});
        if (!QTest::qWaitFor([&] { return !workbench.busy(); }, 60000) || tool.empty())
            throw std::runtime_error("the clip did not open");
        if (!QTest::qWaitFor([&] { return tool.player()->loaded(); }, 10000))
            throw std::runtime_error("the preview never loaded");
        tool.setBarWidth(barWidth);
        const TrimClip& clip = tool.project().clips.front();
        const RangeBarGeometry bar{clip.first.seconds(), clip.last.seconds(), barWidth};
        const double span = clip.last.seconds() - clip.first.seconds();

        std::vector<double> latencies, ratios, references;
        for (int run = 0; run < options->runs; ++run) {
            // Ends on a frame 1.5 to 1.97 s after a keyframe, somewhere in the clip.
            const int gop = 1 + (run * 3) % 8;
            const double last = clip.first.seconds() + gop * 2.0 + (45 + (run * 5) % 15) / fps;
            const int positions = static_cast<int>(pointerRate * sweepSeconds);
            QElapsedTimer clock;
            clock.start();
            const int framesBefore = framesDrawn;
            for (int i = 0; i < positions; ++i) {
                // Back and forth over most of the clip, arriving at the last position.
                const double phase = static_cast<double>(i + 1) / positions;
                const double wave = 0.45 * span * std::sin(phase * 3 * M_PI);
                const double t = std::clamp(last + wave * (1 - phase), clip.first.seconds(),
                                            clip.last.seconds());
                tool.scrub(bar.x(i + 1 == positions ? last : t));
                runUntil(clock, 1000.0 * (i + 1) / pointerRate);
            }
            // The pointer stops on the last position: wait for its frame.
            const double target = bar.time(bar.x(last));
            QElapsedTimer stopped;
            stopped.start();
            if (!QTest::qWaitFor(
                    [&] {
                        return !tool.player()->seeking() &&
                               std::abs(tool.player()->currentTime().seconds() - target) <
                                   0.5 / fps;
                    },
                    10000))
                throw std::runtime_error("the preview never showed the last position");
            // The frame reaches the screen on the next redraw.
            const int drawn = framesDrawn;
            // A redraw that never comes shows up as a long latency, not as a failure.
            static_cast<void>(QTest::qWaitFor([&] { return framesDrawn > drawn; }, 1000));
            latencies.push_back(stopped.nsecsElapsed() / 1e6);
            ratios.push_back(static_cast<double>(positions) /
                             std::max(1, framesDrawn - framesBefore));

            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.4f", target);
            references.push_back(
                1000 * bench::run({"ffmpeg", "-v", "error", "-nostdin", "-ss", seconds, "-i",
                                   file.string(), "-frames:v", "1", "-f", "null", "-"})
                           .seconds);
            runUntil(clock, clock.nsecsElapsed() / 1e6 + 300);
        }

        std::printf("scrubbing the range bar, 1080p30, 2 s GOPs, %d sweeps of %.0f s at %.0f "
                    "positions/s\n",
                    options->runs, sweepSeconds, pointerRate);
        std::printf("  last frame after the pointer stops  median %6.1f ms  worst %6.1f ms"
                    "   (goal: < 150 ms)\n",
                    bench::median(latencies),
                    *std::max_element(latencies.begin(), latencies.end()));
        std::printf("  reference: ffmpeg decoding that frame  median %6.1f ms\n",
                    bench::median(references));
        std::printf("  ratio  %.2f x the reference\n",
                    bench::median(latencies) / bench::median(references));
        std::printf("  positions per frame drawn while scrubbing  median %.2f\n",
                    bench::median(ratios));
        std::printf("  last latency per sweep (a backlog would make it grow):");
        for (double latency : latencies)
            std::printf(" %.0f", latency);
        std::printf(" ms\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tool_scrub_bench: %s\n", error.what());
        return 1;
    }
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// The timeline's cost to the main thread, in the real trim tool under a display:
//   - while the strip and envelope of 3 minutes of 1080p30 H.264 are made, the longest
//     time the main thread goes without turning its event loop (goal: <= 20 ms), against
//     the same window only redrawing 60 times a second in the same run;
//   - scrubbing a 2-hour clip with 3,600 keyframes, the slowest frame drawn with the
//     keyframe ticks shown against the same scrub with them hidden (goal: no more than
//     16 ms slower).
// Runs under a display (xvfb-run); the clips live in PLONTRIM_BENCH_MEDIA (default:
// "media" beside this program). Usage: tool_timeline_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "platform/desktop/system_desktop.h"
#include "support/bench_tools.h"
#include "tool/range_bar_geometry.h"
#include "tool/tool_view.h"
#include "workbench/qml_module.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

const QByteArray toolWindow = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 1280
  height: 720
  color: PlonStyle.ink
  TrimToolView {
    objectName: "trimTool"
    anchors.fill: parent
    workbench: bench
  }
}
)";

QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// The longest gap between turns of the event loop while `busy` holds (at most `limitMs`).
double longestGap(const std::function<bool()>& busy, double limitMs) {
    QElapsedTimer clock;
    clock.start();
    double last = 0, longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    });
    ticks.start();
    while (busy() && clock.nsecsElapsed() / 1e6 < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return longest;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<bench::Options> options = bench::parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    applyProcessSettings();
    registerPlonTrimModule();
    try {
        const fs::path hd = bench::threeMinutes1080p(options->media);
        const fs::path longClip =
            bench::makeMedia(options->media, "low-2h-180p.mp4", "320x180", "-crf 30", 60, 120);

        SystemDesktop desktop;
        Workbench workbench(desktop);
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("bench", &workbench);
        QQmlComponent component(&engine);
        component.setData(toolWindow, QUrl("qrc:/plontrim/bench/TimelineWindow.qml"));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            throw std::runtime_error(component.errorString().toStdString());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("no window: run under a display (xvfb-run)");
        QQuickItem* root = window->contentItem();
        auto* tool =
            qvariant_cast<ToolView*>(QQmlProperty::read(findItem(root, "trimTool"), "tool"));
        auto waitIdle = [&] {
            if (!QTest::qWaitFor([&] { return !workbench.busy(); }, 120000))
                throw std::runtime_error("the import did not finish");
        };

        // 1. The event loop while a strip is made, and while idle.
        std::vector<double> working, idle;
        for (int run = 0; run < options->runs; ++run) {
            if (!tool->empty())
                tool->remove(QString::fromStdString(tool->project().clips.front().id.toString()));
            QTest::qWait(200);
            workbench.open({hd});
            waitIdle();
            // The cache would make a second strip free: a new import is a new clip.
            working.push_back(longestGap([&] { return !tool->timeline()->idle(); }, 60000));
            // The reference: the same window redrawn 60 times a second and nothing else (with
            // a software renderer and the basic render loop, drawing is on this thread too).
            QTimer redraw;
            QObject::connect(&redraw, &QTimer::timeout, window.get(), &QQuickWindow::update);
            redraw.start(16);
            idle.push_back(longestGap([] { return true; }, 2000));
        }
        std::printf("the main thread while a strip and envelope are made (3 min 1080p)\n");
        std::printf("  longest gap: median %.1f ms, worst %.1f ms (goal <= 20 ms); redrawing "
                    "alone %.1f ms\n",
                    bench::median(working), *std::max_element(working.begin(), working.end()),
                    bench::median(idle));

        // 2. Scrubbing a 2-hour clip, ticks shown and hidden.
        tool->remove(QString::fromStdString(tool->project().clips.front().id.toString()));
        workbench.open({longClip});
        waitIdle();
        static_cast<void>(QTest::qWaitFor([&] { return tool->timeline()->idle(); }, 120000));
        QQuickItem* ticks = findItem(root, "keyframeTicks");
        const TrimClip& clip = tool->project().clips.front();
        const RangeBarGeometry bar{clip.first.seconds(), clip.last.seconds(), tool->barWidth()};
        auto slowestFrame = [&](bool shown) {
            ticks->setVisible(shown);
            QElapsedTimer clock;
            clock.start();
            double last = -1, slowest = 0;
            auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] {
                const double now = clock.nsecsElapsed() / 1e6;
                if (last >= 0)
                    slowest = std::max(slowest, now - last);
                last = now;
            });
            for (int i = 0; i < 180; ++i) {
                const double t =
                    clip.first.seconds() + (clip.last.seconds() - clip.first.seconds()) *
                                               (0.5 + 0.45 * std::sin(i * 0.05));
                tool->scrub(bar.x(t));
                const double until = clock.nsecsElapsed() / 1e6 + 1000.0 / 60;
                while (clock.nsecsElapsed() / 1e6 < until)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            QObject::disconnect(connection);
            return slowest;
        };
        std::vector<double> with, without;
        for (int run = 0; run < options->runs; ++run) {
            without.push_back(slowestFrame(false));
            with.push_back(slowestFrame(true));
        }
        std::printf("scrubbing 2 hours with %zu keyframes (%d ticks drawn)\n",
                    clip.keyframes.size() - 1, QQmlProperty::read(ticks, "tickCount").toInt());
        std::printf("  slowest frame: with ticks %.1f ms, without %.1f ms, difference %.1f ms "
                    "(goal <= 16 ms)\n",
                    bench::median(with), bench::median(without),
                    bench::median(with) - bench::median(without));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tool_timeline_bench: %s\n", error.what());
        return 1;
    }
}

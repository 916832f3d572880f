// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// What starting PlonTrim costs, side by side with a plain Qt Quick window that loads the same
// Controls style (a window of the welcome window's size with one button, run by this
// program itself), in the same run on the same display:
//   - the time from starting the process until its first window has been drawn (goal: the
//     welcome window within 1.3 x the plain window's time);
//   - resident memory once idle after that (goal: within 1.3 x the plain window's);
//   - resident memory with one and with three clips opened from the command line, against
//     mpv holding the same clips (paused, in a window of the preview's size).
// Runs under a display (xvfb-run) and a session bus of its own (dbus-run-session); the
// clips live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program).
// Usage: startup_cost_bench [--runs N]

#include "support/bench_tools.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* plainWindowOption = "--plain-window";

// The reference window: the welcome window's size and colour, one Basic-style button.
int runPlainWindow(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "import QtQuick.Controls.Basic\n"
                    "Window {\n"
                    "  width: 770; height: 418; visible: true; color: '#0a0b0e'\n"
                    "  Button { anchors.centerIn: parent; text: 'Open Videos…' }\n"
                    "}\n");
    return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}

// How the app draws: with the scene graph it chooses for the display, or with OpenGL
// whatever the display (the user's QSG_RHI_BACKEND, which it respects).
enum class Drawing { chosen, openGL };

// Every program measured here logs each frame the scene graph renders.
std::vector<std::string> environmentFor(const fs::path& settings,
                                        Drawing drawing = Drawing::chosen) {
    std::vector<std::string> environment = {"QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true",
                                            "XDG_CONFIG_HOME=" + settings.string()};
    if (drawing == Drawing::openGL)
        environment.emplace_back("QSG_RHI_BACKEND=opengl");
    return environment;
}

// Seconds from the start until the child's first rendered frame.
double untilFirstFrame(bench::Background& child, Clock::time_point started) {
    std::string text;
    // "frame rendered" (OpenGL) or "Frame rendered" (software).
    while (text.find("rendered") == std::string::npos) {
        pollfd wait{child.standardError(), POLLIN, 0};
        if (poll(&wait, 1, 20000) <= 0)
            throw std::runtime_error("no frame drawn within 20 s");
        char chunk[4096];
        const ssize_t got = read(child.standardError(), chunk, sizeof chunk);
        if (got <= 0)
            throw std::runtime_error("the program ended before it drew");
        text.append(chunk, static_cast<size_t>(got));
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}

// Keeps reading (and dropping) the child's log so that it never blocks on a full pipe.
void drain(bench::Background& child) {
    pollfd wait{child.standardError(), POLLIN, 0};
    char chunk[4096];
    while (poll(&wait, 1, 0) > 0 && read(child.standardError(), chunk, sizeof chunk) > 0) {
    }
}

// Resident memory once it has stopped moving: two seconds within half a megabyte.
long settledKilobytes(bench::Background& child, double atLeastSeconds) {
    const auto started = Clock::now();
    std::vector<long> samples;
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        drain(child);
        if (!child.running())
            throw std::runtime_error("the program ended while idle");
        samples.push_back(bench::residentKilobytes(child.pid()));
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        if (samples.size() >= 8 && elapsed >= atLeastSeconds) {
            const auto last = samples.end() - 8;
            const auto [low, high] = std::minmax_element(last, samples.end());
            if (*high - *low < 512 || elapsed > 30)
                return samples.back();
        }
    }
}

struct Start {
    double firstFrame = 0;
    long idleKilobytes = 0;
};

Start start(const std::vector<std::string>& command, const fs::path& settings,
            Drawing drawing = Drawing::chosen) {
    const auto started = Clock::now();
    bench::Background child(command, environmentFor(settings, drawing), true);
    Start result;
    result.firstFrame = untilFirstFrame(child, started);
    result.idleKilobytes = settledKilobytes(child, 2);
    return result;
}

// mpv logs no frames: its memory is read once it has settled.
long holding(const std::vector<std::string>& command, const fs::path& settings, bool logsFrames,
             Drawing drawing = Drawing::chosen) {
    bench::Background child(command, environmentFor(settings, drawing), true);
    if (logsFrames)
        untilFirstFrame(child, Clock::now());
    return settledKilobytes(child, 4);
}

double megabytes(long kilobytes) {
    return static_cast<double>(kilobytes) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], plainWindowOption) == 0)
        return runPlainWindow(argc, argv);
    const std::optional<bench::Options> options = bench::parseOptions(argc, argv, 5);
    if (!options)
        return 2;
    try {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const fs::path app = options->cli.parent_path() / "plontrim";
        if (!fs::exists(app))
            throw std::runtime_error("no plontrim at " + app.string());
        const fs::path clip =
            bench::makeMedia(options->media, "play-9s-360p.mp4", "640x360", "-crf 23", 9, 1);
        std::vector<std::string> clips = {clip.string()};
        for (const char* copy : {"play-9s-360p-2.mp4", "play-9s-360p-3.mp4"}) {
            const fs::path path = options->media / copy;
            if (!fs::exists(path))
                fs::copy_file(clip, path);
            clips.push_back(path.string());
        }
        QTemporaryDir scratch;
        const fs::path settings = scratch.path().toStdString();

        std::vector<double> ourFrames, glFrames, plainFrames, ourIdle, glIdle, plainIdle;
        for (int run = 0; run < options->runs; ++run) {
            const Start ours = start({app.string()}, settings);
            const Start gl = start({app.string()}, settings, Drawing::openGL);
            const Start plain = start({self.string(), plainWindowOption}, settings);
            ourFrames.push_back(ours.firstFrame * 1000);
            glFrames.push_back(gl.firstFrame * 1000);
            plainFrames.push_back(plain.firstFrame * 1000);
            ourIdle.push_back(megabytes(ours.idleKilobytes));
            glIdle.push_back(megabytes(gl.idleKilobytes));
            plainIdle.push_back(megabytes(plain.idleKilobytes));
        }
        const double plainFrame = bench::median(plainFrames);
        const double plainMemory = bench::median(plainIdle);
        const double frameRatio = bench::median(ourFrames) / plainFrame;
        const double idleRatio = bench::median(ourIdle) / plainMemory;
        std::printf("start-up, %d runs each (medians); PlonTrim with the scene graph it chooses "
                    "here, and with OpenGL\n",
                    options->runs);
        std::printf("  first window drawn   PlonTrim %6.0f ms   plain window %6.0f ms   ratio "
                    "%.2f   (goal: <= 1.3)\n",
                    bench::median(ourFrames), plainFrame, frameRatio);
        std::printf("           with OpenGL PlonTrim %6.0f ms   ratio %.2f\n",
                    bench::median(glFrames), bench::median(glFrames) / plainFrame);
        std::printf("  resident when idle   PlonTrim %6.1f MB   plain window %6.1f MB   ratio "
                    "%.2f   (goal: <= 1.3)\n",
                    bench::median(ourIdle), plainMemory, idleRatio);
        std::printf("           with OpenGL PlonTrim %6.1f MB   ratio %.2f\n\n",
                    bench::median(glIdle), bench::median(glIdle) / plainMemory);

        const std::vector<std::string> mpv = {"mpv",
                                              "--no-config",
                                              "--load-scripts=no",
                                              "--osc=no",
                                              "--vo=gpu",
                                              "--gpu-sw=yes",
                                              "--hwdec=no",
                                              "--pause",
                                              "--keep-open=yes",
                                              "--geometry=898x291",
                                              "--ao=pipewire,pulse,alsa",
                                              "--audio-fallback-to-null=yes"};
        std::printf("resident holding clips (9 s 640x360), opened at start\n");
        for (size_t count : {size_t(1), size_t(3)}) {
            std::vector<std::string> ours = {app.string()}, theirs = mpv;
            ours.insert(ours.end(), clips.begin(), clips.begin() + static_cast<long>(count));
            theirs.insert(theirs.end(), clips.begin(), clips.begin() + static_cast<long>(count));
            const double our = megabytes(holding(ours, settings, true));
            const double gl = megabytes(holding(ours, settings, true, Drawing::openGL));
            const double their = megabytes(holding(theirs, settings, false));
            std::printf("  %zu clip%s   PlonTrim %6.1f MB   mpv %6.1f MB   ratio %.2f   "
                        "(with OpenGL %6.1f MB, ratio %.2f)\n",
                        count, count == 1 ? " " : "s", our, their, our / their, gl, gl / their);
        }
        std::printf("\n%s\n",
                    frameRatio <= 1.3 && idleRatio <= 1.3 ? "within the goals" : "over the goals");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_cost_bench: %s\n", error.what());
        return 1;
    }
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// What playing a clip in the preview costs, side by side with mpv playing it: the CPU time
// of the whole app (the workspace window as the app makes it, every thread) per second of
// video played, against `mpv --vo=gpu --hwdec=no` in a window of the preview's size, in the
// same run on the same display. Subjects: a 9 s 640x360 clip and the 3-minute 1080p30 file
// of the inspection benchmark (both made once if missing). Each run plays from the start,
// lets playback settle, then measures a stretch of steady playback in both; the frames each
// dropped in that stretch (mpv's decoder and output counts) and the frames the app's window
// drew are printed too. Goal: at most 1.2 x mpv's CPU time. The app's scene graph is the
// one it chooses on this display (QSG_RHI_BACKEND=opengl or QT_QUICK_BACKEND override it).
// Runs under a display (xvfb-run) and a session bus of its own (dbus-run-session); the files
// live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program).
// With PLONTRIM_BENCH_SCREENSHOTS=DIR it saves the workspace paused on a frame of the first
// clip, and playing it, there. Usage: preview_play_bench [--runs N]

#include "platform/base/process_settings.h"
#include "platform/desktop/scene_graph_choice.h"
#include "platform/desktop/system_desktop.h"
#include "platform/player/media_player.h"
#include "platform/player/player_core.h"
#include "shell/app_delegate.h"
#include "support/bench_tools.h"
#include "tool/tool_descriptor.h"
#include "tool/tool_view.h"
#include "workbench/qml_module.h"

#include <QApplication>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mpv/client.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one stretch of steady playback cost.
struct Stretch {
    double cpu = 0;        // seconds of CPU time, all threads
    double played = 0;     // seconds of video played
    long long dropped = 0; // frames dropped by the decoder and by the video output
    int drawn = -1;        // frames the window drew; -1 when not known
    double cpuPerPlayed() const { return played > 0 ? cpu / played : 0; }
};

struct Subject {
    const char* what;
    fs::path file;
    double settle;  // seconds played before measuring
    double stretch; // seconds measured
};

double processCpuSeconds() {
    return bench::cpuSeconds(static_cast<int>(getpid()));
}

// The app's own way of waiting: an event loop that sleeps until something happens (a
// polling loop would add its own CPU time to the app's).
void runEventsFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

long long droppedFrames(mpv_handle* handle) {
    long long total = 0;
    for (const char* name : {"frame-drop-count", "decoder-frame-drop-count"}) {
        int64_t value = 0;
        if (mpv_get_property(handle, name, MPV_FORMAT_INT64, &value) >= 0)
            total += value;
    }
    return total;
}

// The app, as its main() makes it, with the subject opened in the workspace.
class App {
public:
    explicit App(const fs::path& file)
        : m_settings(m_settingsFolder.filePath("settings.ini"), QSettings::IniFormat),
          m_delegate(m_desktop, m_engine, m_settings, QStringLiteral("bench")) {
        m_delegate.willFinishLaunching();
        m_delegate.openRequest({file});
        m_delegate.didFinishLaunching();
        QQuickWindow* window = m_delegate.mainWindow();
        if (!window || !QTest::qWaitForWindowExposed(window))
            throw std::runtime_error("no workspace window: run under a display (xvfb-run)");
        auto* area = window->findChild<QQuickItem*>(QStringLiteral("workspaceToolArea"));
        m_tool = area ? area->property("tool").value<ToolView*>() : nullptr;
        m_surface = window->findChild<QQuickItem*>(QStringLiteral("playerSurface"));
        if (!m_tool || !m_surface)
            throw std::runtime_error("the workspace has no tool or preview");
        if (!QTest::qWaitFor([&] { return !m_delegate.workbench().busy() && !m_tool->empty(); },
                             60000))
            throw std::runtime_error("the clip did not open");
        if (!QTest::qWaitFor([&] { return m_tool->player()->loaded(); }, 10000))
            throw std::runtime_error("the preview never loaded");
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++m_drawn; });
    }

    QSize previewSize() const {
        return QSize(qRound(m_surface->width()), qRound(m_surface->height()));
    }

    // The workspace paused on an exact frame, and while playing, as pictures to look at and
    // to compare between builds.
    void saveScreenshots(const QString& folder) {
        QQuickWindow* window = m_delegate.mainWindow();
        m_tool->seek(4.0);
        static_cast<void>(QTest::qWaitFor([&] { return m_tool->player()->settled(); }, 10000));
        QTest::qWait(500);
        shown(window).save(folder + "/workspace_paused.png");
        m_tool->togglePlayback();
        QTest::qWait(1000);
        shown(window).save(folder + "/workspace_playing.png");
        m_tool->togglePlayback();
    }

    // What the screen shows of the window, as the user sees it with either scene graph
    // (the software one's own grab leaves out the textures made during the frame).
    static QImage shown(QQuickWindow* window) {
        return window->screen()->grabWindow(window->winId()).toImage();
    }

    Stretch play(const Subject& subject) {
        m_tool->seek(0);
        static_cast<void>(QTest::qWaitFor([&] { return m_tool->player()->settled(); }, 10000));
        m_tool->togglePlayback();
        if (!QTest::qWaitFor([&] { return m_tool->current() >= subject.settle; },
                             static_cast<int>(subject.settle * 4000 + 5000)))
            throw std::runtime_error("the preview did not play");
        mpv_handle* handle = m_tool->player()->core()->handle();
        const double cpu = processCpuSeconds();
        const double from = m_tool->player()->currentTime().seconds();
        const long long dropped = droppedFrames(handle);
        const int drawn = m_drawn;
        runEventsFor(subject.stretch);
        Stretch result{processCpuSeconds() - cpu, m_tool->player()->currentTime().seconds() - from,
                       droppedFrames(handle) - dropped, m_drawn - drawn};
        m_tool->togglePlayback();
        return result;
    }

private:
    QTemporaryDir m_settingsFolder;
    QSettings m_settings;
    SystemDesktop m_desktop;
    QQmlEngine m_engine;
    AppDelegate m_delegate;
    ToolView* m_tool = nullptr;
    QQuickItem* m_surface = nullptr;
    int m_drawn = 0;
};

// mpv's JSON IPC, enough to read numeric properties.
class MpvIpc {
public:
    explicit MpvIpc(const std::string& path) : m_path(path) {}
    ~MpvIpc() {
        if (m_socket >= 0)
            close(m_socket);
    }

    bool connected() {
        if (m_socket >= 0)
            return true;
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(socket);
            return false;
        }
        m_socket = socket;
        return true;
    }

    // The property's number, or none while mpv does not have it (no file playing yet).
    std::optional<double> number(const std::string& property) {
        const int id = ++m_request;
        const std::string request = "{\"command\":[\"get_property\",\"" + property +
                                    "\"],\"request_id\":" + std::to_string(id) + "}\n";
        if (send(m_socket, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()))
            throw std::runtime_error("mpv's IPC went away");
        const std::string tag = "\"request_id\":" + std::to_string(id);
        while (true) {
            const std::string line = readLine();
            if (line.find(tag) == std::string::npos)
                continue; // an event, or an earlier answer
            const size_t data = line.find("\"data\":");
            if (data == std::string::npos ||
                line.find("\"error\":\"success\"") == std::string::npos)
                return std::nullopt;
            return std::stod(line.substr(data + 7));
        }
    }

    void quit() {
        const std::string request = "{\"command\":[\"quit\"]}\n";
        static_cast<void>(send(m_socket, request.data(), request.size(), MSG_NOSIGNAL));
    }

private:
    std::string readLine() {
        while (true) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t got = read(m_socket, chunk, sizeof chunk);
            if (got <= 0)
                throw std::runtime_error("mpv's IPC went away");
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    std::string m_path;
    int m_socket = -1;
    int m_request = 0;
    std::string m_buffer;
};

// The reference: mpv on its own, with the same embedding options as the app's player. Its
// OpenGL output refuses a software rasteriser (llvmpipe) unless told to use it.
Stretch playInMpv(const Subject& subject, QSize size, const fs::path& folder) {
    const fs::path socket = folder / "mpv-bench.socket";
    fs::remove(socket);
    bench::Background mpv(
        {"mpv", "--no-config", "--load-scripts=no", "--osc=no", "--osd-level=0", "--vo=gpu",
         "--gpu-sw=yes", "--hwdec=no",
         "--geometry=" + std::to_string(size.width()) + "x" + std::to_string(size.height()),
         "--no-keepaspect-window", "--ao=pipewire,pulse,alsa", "--audio-fallback-to-null=yes",
         "--video-latency-hacks=yes", "--keep-open=yes", "--input-ipc-server=" + socket.string(),
         subject.file.string()});
    MpvIpc ipc(socket.string());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(subject.settle * 4 + 20);
    auto playbackTime = [&] { return ipc.number("playback-time").value_or(0); };
    while (!ipc.connected() || playbackTime() < subject.settle) {
        if (!mpv.running())
            throw std::runtime_error("mpv ended before it played");
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("mpv did not play");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto dropped = [&] {
        return static_cast<long long>(ipc.number("frame-drop-count").value_or(0) +
                                      ipc.number("decoder-frame-drop-count").value_or(0));
    };
    const double cpu = bench::cpuSeconds(mpv.pid());
    const double from = playbackTime();
    const long long droppedBefore = dropped();
    std::this_thread::sleep_for(std::chrono::duration<double>(subject.stretch));
    Stretch result{bench::cpuSeconds(mpv.pid()) - cpu, playbackTime() - from,
                   dropped() - droppedBefore, -1};
    ipc.quit();
    return result;
}

void print(const char* who, const std::vector<Stretch>& runs) {
    for (const Stretch& run : runs)
        std::printf("    %-8s %5.2f s CPU for %5.2f s played = %4.0f %%   dropped %3lld%s\n", who,
                    run.cpu, run.played, 100 * run.cpuPerPlayed(), run.dropped,
                    run.drawn >= 0 ? ("   drew " + std::to_string(run.drawn) + " frames").c_str()
                                   : "");
}

double medianCost(const std::vector<Stretch>& runs) {
    std::vector<double> costs;
    for (const Stretch& run : runs)
        costs.push_back(run.cpuPerPlayed());
    return bench::median(costs);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<bench::Options> options = bench::parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    QApplication app(argc, argv);
    // The scene graph the app would choose here; QSG_RHI_BACKEND=opengl measures OpenGL.
    const SceneGraphChoice choice = applySceneGraphChoice();
    applyProcessSettings();
    QApplication::setApplicationName(ToolDescriptor::name);
    registerPlonTrimModule();
    try {
        const std::vector<Subject> subjects = {
            {"9 s 640x360",
             bench::makeMedia(options->media, "play-9s-360p.mp4", "640x360", "-crf 23", 9, 1), 1.0,
             6.0},
            {"3 min 1080p30, 15 Mbit/s", bench::threeMinutes1080p(options->media), 2.0, 15.0},
        };
        const QTemporaryDir scratch;
        bool withinGoal = true;
        for (const Subject& subject : subjects) {
            std::vector<Stretch> ours, theirs;
            QSize size;
            {
                App workspace(subject.file);
                size = workspace.previewSize();
                if (const QString folder = qEnvironmentVariable("PLONTRIM_BENCH_SCREENSHOTS");
                    !folder.isEmpty() && &subject == &subjects.front())
                    workspace.saveScreenshots(folder);
                for (int run = 0; run < options->runs; ++run) {
                    ours.push_back(workspace.play(subject));
                    theirs.push_back(playInMpv(subject, size, scratch.path().toStdString()));
                }
            }
            const double ratio = medianCost(ours) / std::max(1e-9, medianCost(theirs));
            withinGoal = withinGoal && ratio <= 1.2;
            std::printf("%s, preview %dx%d, %d runs, scene graph %s\n", subject.what, size.width(),
                        size.height(), options->runs,
                        choice == SceneGraphChoice::userChoice
                            ? qPrintable(qEnvironmentVariable("QT_QUICK_BACKEND") + "/" +
                                         qEnvironmentVariable("QSG_RHI_BACKEND"))
                            : sceneGraphChoiceName(choice));
            print("PlonTrim", ours);
            print("mpv", theirs);
            std::printf("  ratio  %.2f x mpv's CPU time   (goal: <= 1.2)\n\n", ratio);
        }
        std::printf(withinGoal ? "within the goal\n" : "over the goal\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "preview_play_bench: %s\n", error.what());
        return 1;
    }
}

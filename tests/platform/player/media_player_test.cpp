// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/media_player.h"

#include "platform/media/types/cm_time.h"
#include "platform/player/mpv_names.h"
#include "platform/player/player_core.h"
#include "platform/player/player_surface.h"
#include "support/fixtures.h"
#include "support/process.h"
#include "support/qt/child_process.h"
#include "support/qt/screenshots.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mpv/client.h>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double frame = 1.0 / 30;

// Generous: a loaded machine running the sanitizer build takes seconds for a seek; the
// wait ends as soon as the condition holds.
template <typename Condition> bool eventually(Condition condition, int timeoutMs = 30000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Whether this process holds the file open.
bool holdsOpen(const fs::path& file) {
    const fs::path wanted = fs::canonical(file);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target == wanted)
            return true;
    }
    return false;
}

// The processes this process has started and not yet reaped, over all its threads.
std::set<pid_t> childProcesses() {
    std::set<pid_t> children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        pid_t pid = 0;
        while (list >> pid)
            children.insert(pid);
    }
    return children;
}

int colours(const QImage& image, QRect area);
QImage referenceFrame(const fs::path& file, double seconds, const std::string& name);
double difference(const QImage& a, const QImage& b);

// A window with a player surface filling it, over a background colour the picture can be
// told from, and one player with a time observer at 1/30 s.
class PlayerTest : public ::testing::Test {
protected:
    static constexpr QRgb background = 0xff2040a0;

    QQuickWindow window;
    PlayerSurface* surface = nullptr;
    MediaPlayer player{MpvOptions{"no"}};
    std::vector<double> times;
    MediaPlayer::ObserverToken token = 0;

    void SetUp() override {
        window.setColor(QColor::fromRgb(background));
        window.resize(640, 240);
        surface = new PlayerSurface(window.contentItem());
        surface->setSize(QSizeF(640, 240));
        surface->setPlayer(&player);
        token = player.addPeriodicTimeObserver(
            CMTime::make(1, 30), [this](const CMTime& time) { times.push_back(time.seconds()); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void load(const fs::path& file) {
        player.replaceCurrentItem(file);
        ASSERT_TRUE(eventually([&] { return player.loaded() && !times.empty(); }));
    }

    // Waits until the observer reports a time near the expected one.
    ::testing::AssertionResult reaches(double expected) {
        const bool reached =
            eventually([&] { return !times.empty() && std::abs(times.back() - expected) < 1e-3; });
        if (reached)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected " << expected << ", last reported "
                                             << (times.empty() ? std::nan("") : times.back());
    }

    // The picture's box in the middle of the surface, at the video's own size.
    QImage boxed(const QImage& window) {
        const qreal ratio = this->window.effectiveDevicePixelRatio();
        return window.copy(QRect(QPoint(160, 0) * ratio, QSize(320, 240) * ratio))
            .scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }

    QImage grab() { return windowPicture(window).convertToFormat(QImage::Format_RGB32); }

    // The window once the surface's middle shows a picture (or after a while).
    QImage pictureShown() {
        QImage picture;
        eventually([&] {
            picture = grab();
            const qreal ratio = window.effectiveDevicePixelRatio();
            return colours(picture, QRect(QPoint(170, 10) * ratio, QPoint(470, 230) * ratio)) > 20;
        });
        return picture;
    }
};

// The frame at a time as ffmpeg decodes it, for comparison with what the surface shows.
QImage referenceFrame(const fs::path& file, double seconds, const std::string& name) {
    const fs::path out = scratchDirectory(name) / "frame.png";
    const ProcessResult made =
        runProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-ss", std::to_string(seconds), "-i",
                    file.string(), "-frames:v", "1", out.string()});
    return made.exitCode == 0 ? QImage(QString::fromStdString(out.string())) : QImage();
}

// Mean absolute difference per channel between two pictures of the same size.
double difference(const QImage& a, const QImage& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * a.width() * a.height());
}

bool isBlack(QRgb pixel) {
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

// Distinct colours in a rectangle; a test pattern has many, a bar or a fill one.
int colours(const QImage& image, QRect area) {
    std::set<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            seen.insert(image.pixel(x, y) & 0xf0f0f0);
    return static_cast<int>(seen.size());
}

} // namespace

TEST_F(PlayerTest, LoadingShowsTheFirstFrameLetterboxed) {
    load(fixture("gop2_9s.mp4"));
    EXPECT_NEAR(times.front(), 0.0, 1e-3);
    const QImage picture = pictureShown();
    keepScreenshot(picture, "player_first_frame");
    const qreal ratio = window.effectiveDevicePixelRatio();
    auto at = [&](int x, int y) { return picture.pixel(qRound(x * ratio), qRound(y * ratio)); };
    // A 4:3 picture in a 640x240 surface: 320 wide in the middle, black bars either side.
    EXPECT_TRUE(isBlack(at(40, 120)));
    EXPECT_TRUE(isBlack(at(600, 120)));
    EXPECT_GT(
        colours(picture, QRect(QPoint(170 * ratio, 10 * ratio), QPoint(470 * ratio, 230 * ratio))),
        20);
    // Upright and undistorted in its box: the same picture ffmpeg decodes.
    const QImage shown = boxed(picture);
    const QImage expected = referenceFrame(fixture("gop2_9s.mp4"), 0, "player_first_frame")
                                .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), QSize(320, 240));
    const double upright = difference(shown, expected);
    EXPECT_LT(upright, 8) << upright;
    EXPECT_GT(difference(shown.mirrored(false, true), expected), 2 * upright + 10)
        << "upside down must fail";
}

TEST_F(PlayerTest, ExactSeekAndFrameSteps) {
    load(fixture("gop2_9s.mp4"));
    // 4.5 s lies between keyframes (every 2 s): an exact seek must not land on 4.0.
    player.seek(CMTime::fromSeconds(4.5, 60000));
    EXPECT_TRUE(reaches(4.5));
    EXPECT_FALSE(player.seeking());
    EXPECT_NEAR(player.currentTime().seconds(), 4.5, 1e-3);
    // The picture is the frame at 4.5 s, not the keyframe at 4.0 s before it.
    const QImage shown = boxed(pictureShown());
    const fs::path file = fixture("gop2_9s.mp4");
    const double there = difference(shown, referenceFrame(file, 4.5, "player_seek_45"));
    EXPECT_LT(there, 8);
    EXPECT_GT(difference(shown, referenceFrame(file, 4.0, "player_seek_40")), there + 5);

    player.step(1);
    EXPECT_TRUE(reaches(4.5 + frame));
    player.step(-1);
    EXPECT_TRUE(reaches(4.5));
    // At once forward again, to the time heard before the step back.
    player.step(1);
    EXPECT_TRUE(reaches(4.5 + frame));
    player.step(-4);
    EXPECT_TRUE(reaches(4.5 - 3 * frame));
    EXPECT_FALSE(player.playing());
}

// Every step moves exactly one frame (or n) from the frame the last one left shown, in
// either direction and in any order; steps asked for while a seek runs follow it. mpv
// once ignored a step forward made just after a step back had finished.
TEST_F(PlayerTest, StepSequencesLandOnTheirFrames) {
    enum class Pace {
        WaitForEach, // each step once the one before is shown
        Burst,       // all at once, once the seek before them is done
        DuringSeek,  // all at once, right after the seek
    };
    struct Sequence {
        const char* name;
        int startFrame;
        std::vector<int> steps;
        Pace pace;
    };
    const Sequence sequences[] = {
        {"back, then forward", 180, {-1, 1}, Pace::WaitForEach},
        {"back twice, then forward twice", 180, {-1, -1, 1, 1}, Pace::WaitForEach},
        {"forward, back, forward", 180, {1, -1, 1}, Pace::WaitForEach},
        {"back over a keyframe and forward again", 61, {-1, -1, 1, 1}, Pace::WaitForEach},
        {"several frames back, then single steps", 135, {-3, 1, -1, 2}, Pace::WaitForEach},
        {"forward and back at once", 180, {1, -1}, Pace::Burst},
        {"back and forward at once", 180, {-1, 1, 1}, Pace::Burst},
        {"forward right after a seek", 135, {1}, Pace::DuringSeek},
        {"back and forward right after a seek", 135, {-1, 1}, Pace::DuringSeek},
        {"forward twice and back right after a seek", 180, {1, 1, -1}, Pace::DuringSeek},
    };
    // The fixture's frames lie at n/30 s: n * 2000 at the player's timescale of 60000.
    auto frameTime = [](int frame) { return CMTime::make(frame * 2000, 60000); };
    auto settlesAt = [&](int frame) -> ::testing::AssertionResult {
        if (eventually(
                [&] { return player.settled() && player.currentTime() == frameTime(frame); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected frame " << frame << " at " << frameTime(frame).seconds() << " s, shown "
               << player.currentTime().seconds() << " s" << (player.seeking() ? ", seeking" : "");
    };
    load(fixture("gop2_9s.mp4"));
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        player.seek(frameTime(sequence.startFrame));
        int frame = sequence.startFrame;
        if (sequence.pace != Pace::DuringSeek) {
            ASSERT_TRUE(settlesAt(frame));
        }
        for (const int steps : sequence.steps) {
            player.step(steps);
            frame += steps;
            if (sequence.pace == Pace::WaitForEach) {
                ASSERT_TRUE(settlesAt(frame)) << "after a step by " << steps;
            }
        }
        ASSERT_TRUE(settlesAt(frame));
        // And stays there, paused.
        QTest::qWait(200);
        EXPECT_EQ(player.currentTime(), frameTime(frame));
        EXPECT_FALSE(player.playing());
    }
}

// The scene graph leaves its own drawing state behind (blending, for the style's shaders);
// the picture must come out at full brightness all the same, frame after frame.
TEST_F(PlayerTest, ThePictureKeepsItsColoursBesideTheStylesButtons) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The style's primary button: a gradient fill and a glow, drawn through shaders.
    component.setData(
        "import QtQuick\nimport PlonTrim\nPlonButton { text: 'Export…'; primary: true }", QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* translucent = qobject_cast<QQuickItem*>(made.get());
    ASSERT_NE(translucent, nullptr) << component.errorString().toStdString();
    translucent->setParentItem(window.contentItem());
    translucent->setZ(1);

    load(fixture("gop2_9s.mp4"));
    pictureShown();
    // A later frame is drawn after the translucent item has been drawn at least once.
    player.seek(CMTime::fromSeconds(4.5, 60000));
    ASSERT_TRUE(reaches(4.5));
    QTest::qWait(200);
    const QImage shown = boxed(pictureShown());
    const double off =
        difference(shown, referenceFrame(fixture("gop2_9s.mp4"), 4.5, "player_blend"));
    EXPECT_LT(off, 8) << off;
    translucent->setParentItem(nullptr);
}

// mpv never restarts playback for a seek it cannot make: one asked for once its file went
// away is answered with an error, one under way when the file goes ends with the file.
// Either way the seek is over, and steps are not held back.
TEST_F(PlayerTest, ASeekWhoseFileWentAwayEnds) {
    const fs::path file = fixture("gop2_9s.mp4");
    mpv_handle* handle = player.core()->handle();
    const char* stop[] = {mpv::command::stop, nullptr};
    auto idle = [&] {
        int yes = 0;
        return mpv_get_property(handle, mpv::property::idleActive, MPV_FORMAT_FLAG, &yes) >= 0 &&
               yes;
    };
    for (const bool seekFirst : {false, true}) {
        SCOPED_TRACE(seekFirst ? "seek, then the file goes" : "the file goes, then a seek");
        times.clear();
        load(file);
        if (seekFirst)
            player.seek(CMTime::fromSeconds(4.5, 60000));
        ASSERT_GE(mpv_command(handle, stop), 0);
        ASSERT_TRUE(eventually(idle));
        if (!seekFirst)
            player.seek(CMTime::fromSeconds(4.5, 60000));
        player.step(1);
        EXPECT_TRUE(eventually([&] { return !player.seeking(); }));
        // A step back is a seek of its own, answered the same way.
        player.step(-1);
        EXPECT_TRUE(eventually([&] { return !player.seeking(); }));
        player.replaceCurrentItem(std::nullopt);
    }
}

TEST_F(PlayerTest, ObserverFiresWhilePlayingAndStopsAfterRemoval) {
    load(fixture("gop2_9s.mp4"));
    player.seek(CMTime::make(1, 1));
    ASSERT_TRUE(reaches(1.0));
    times.clear();
    // A slower observer beside the one at 1/30 s hears every half second of media time.
    std::vector<double> halves;
    const auto halfToken = player.addPeriodicTimeObserver(
        CMTime::make(1, 2), [&](const CMTime& time) { halves.push_back(time.seconds()); });
    player.play();
    ASSERT_TRUE(eventually([&] { return times.size() >= 40; }));
    EXPECT_TRUE(player.playing());
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i], times[i - 1]);
    EXPECT_GT(times.back(), 1.0);
    keepScreenshot(grab(), "player_playing");
    ASSERT_GE(halves.size(), 3u);
    // The first two calls are the start of playback; then one per half second.
    for (size_t i = 2; i < halves.size(); ++i)
        EXPECT_NEAR(halves[i] - halves[i - 1], 0.5, 1.0 / 30 + 1e-3);
    player.removeTimeObserver(halfToken);

    player.removeTimeObserver(token);
    const size_t heard = times.size();
    QTest::qWait(300);
    EXPECT_EQ(times.size(), heard);
    player.pause();
    ASSERT_TRUE(eventually([&] { return !player.playing(); }));
}

TEST_F(PlayerTest, NoItemShowsNothingAndReleasesTheFile) {
    const fs::path file = fixture("gop2_9s.mp4");
    load(file);
    ASSERT_TRUE(holdsOpen(file));
    player.replaceCurrentItem(std::nullopt);
    EXPECT_FALSE(player.currentItem());
    EXPECT_TRUE(eventually([&] { return !holdsOpen(file); }));

    QTest::qWait(300);
    const QImage picture = grab();
    for (QPoint point : {QPoint(40, 120), QPoint(320, 120), QPoint(600, 20)})
        EXPECT_EQ(picture.pixel(point * window.effectiveDevicePixelRatio()) & 0xffffff,
                  background & 0xffffff);

    // Stepping with no item does nothing.
    const size_t heard = times.size();
    player.step(1);
    QTest::qWait(100);
    EXPECT_EQ(times.size(), heard);
}

TEST_F(PlayerTest, AnUnreadableFileShowsNoPicture) {
    const fs::path file = scratchDirectory("player_unreadable") / "not a video.mp4";
    std::ofstream(file) << "plain text, not a movie";
    player.replaceCurrentItem(file);
    QTest::qWait(500);
    EXPECT_FALSE(player.loaded());
    EXPECT_TRUE(times.empty());
    // The player still takes the next file.
    load(fixture("gop2_9s.mp4"));
}

TEST(PlayerWithoutSurface, AnItemWaitsForTheFirstSurface) {
    MediaPlayer player{MpvOptions{"no"}};
    std::vector<double> times;
    player.addPeriodicTimeObserver(CMTime::make(1, 30),
                                   [&](const CMTime& time) { times.push_back(time.seconds()); });
    player.replaceCurrentItem(fixture("gop2_9s.mp4"));
    player.seek(CMTime::fromSeconds(2.5, 60000));
    QTest::qWait(200);
    EXPECT_FALSE(player.loaded());

    QQuickWindow window;
    window.resize(320, 240);
    auto* surface = new PlayerSurface(window.contentItem());
    surface->setSize(QSizeF(320, 240));
    surface->setPlayer(&player);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(eventually([&] { return !times.empty() && std::abs(times.back() - 2.5) < 1e-3; }));
}

// Hardware decoding, the app's default, needs the window system's display in mpv's
// renderer; the decoder in use is known once the video decodes. Without a render node (no
// GPU, as under Xvfb on this machine's kind) it is software decoding.
TEST(PlayerHardwareDecoding, TheRendererHasTheDisplayAndTheDecoderIsReported) {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        GTEST_SKIP() << "mpv's OpenGL renderer only: the scene graph is "
                     << qPrintable(qEnvironmentVariable("QT_QUICK_BACKEND"));
    QQuickWindow window;
    window.resize(320, 240);
    auto* surface = new PlayerSurface(window.contentItem());
    surface->setSize(QSizeF(320, 240));
    MediaPlayer player;
    EXPECT_EQ(player.hardwareDecoding(), "");
    surface->setPlayer(&player);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    player.replaceCurrentItem(fixture("gop2_9s.mp4"));
    ASSERT_TRUE(eventually([&] { return player.loaded() && !player.hardwareDecoding().empty(); }));

    const std::optional<PlayerSurface::RenderParameters> made = surface->renderParameters();
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->api, "opengl");
    EXPECT_EQ(made->display, QGuiApplication::platformName() == "xcb" ? "x11" : "wayland");
    bool renderNode = false;
    if (fs::exists("/dev/dri"))
        for (const auto& entry : fs::directory_iterator("/dev/dri"))
            renderNode = renderNode || entry.path().filename().string().starts_with("renderD");
    if (!renderNode) {
        EXPECT_EQ(player.hardwareDecoding(), "no");
    }

    // An empty player forgets the decoder with its video.
    player.replaceCurrentItem(std::nullopt);
    EXPECT_TRUE(eventually([&] { return player.hardwareDecoding().empty(); }));
}

// The software scene graph is chosen once per process, so the check runs in a child
// process of this test program with QT_QUICK_BACKEND set.
TEST(PlayerSoftwareRenderer, DrawsThePictureWithoutOpenGL) {
    if (qEnvironmentVariable("QT_QUICK_BACKEND") == "software") {
        QQuickWindow window;
        window.setColor(Qt::black);
        // The surface away from the window's corner: its picture must be drawn where the
        // item is, not at the window's origin.
        const QRect placed(40, 30, 320, 240);
        window.resize(placed.right() + 41, placed.bottom() + 31);
        // The check reads the screen, shared with other tests' windows, which open at the
        // top left: this one keeps to the opposite corner.
        const QRect screen = window.screen()->geometry();
        window.setPosition(screen.right() - window.width() - 10,
                           screen.bottom() - window.height() - 10);
        auto* surface = new PlayerSurface(window.contentItem());
        surface->setPosition(placed.topLeft());
        surface->setSize(placed.size());
        MediaPlayer player{MpvOptions{"no"}};
        surface->setPlayer(&player);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        double reported = NAN;
        player.addPeriodicTimeObserver(CMTime::make(1, 30),
                                       [&](const CMTime& time) { reported = time.seconds(); });
        player.replaceCurrentItem(fixture("gop2_9s.mp4"));
        player.seek(CMTime::fromSeconds(4.5, 60000));
        ASSERT_TRUE(eventually([&] { return std::abs(reported - 4.5) < 1e-3; }));
        // mpv's own software renderer, which needs no display.
        const std::optional<PlayerSurface::RenderParameters> made = surface->renderParameters();
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->api, "sw");
        EXPECT_EQ(made->display, "none");
        QTest::qWait(300);
        QImage picture;
        EXPECT_TRUE(eventually([&] {
            picture = windowPicture(window).convertToFormat(QImage::Format_RGB32);
            return colours(picture, placed.adjusted(10, 10, -10, -10)) > 20;
        }));
        keepScreenshot(picture, "player_software");
        const QImage expected = referenceFrame(fixture("gop2_9s.mp4"), 4.5, "player_software")
                                    .convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(difference(picture.copy(placed), expected), 8);
        // Nothing drawn above or left of it.
        EXPECT_EQ(colours(picture, QRect(0, 0, window.width(), placed.top() - 1)), 1);
        EXPECT_EQ(colours(picture, QRect(0, 0, placed.left() - 1, window.height())), 1);
        return;
    }
    EXPECT_TRUE(passesInChildProcess("PlayerSoftwareRenderer.DrawsThePictureWithoutOpenGL",
                                     [](QProcessEnvironment& environment) {
                                         environment.insert("QT_QUICK_BACKEND", "software");
                                     }));
}

// The player's window in a process without a session bus address: a test run with one
// runs the test again in a child process without it.
class PlayerWithoutSessionBus : public PlayerTest {
protected:
    static bool hasBus() { return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"); }

    void SetUp() override {
        if (!hasBus())
            PlayerTest::SetUp();
    }
};

// A machine with no session bus and no sound device, as a fresh one: playing a clip with
// sound starts no other process (an audio output that autolaunched D-Bus once forked this
// process in the middle of playback, and the child hung under the sanitizers), and the
// sound goes to the desktop's sound server, to ALSA or to nowhere while the picture plays.
TEST_F(PlayerWithoutSessionBus, PlaysAClipWithSoundAndStartsNoProcess) {
    if (hasBus()) {
        EXPECT_TRUE(
            passesInChildProcess("PlayerWithoutSessionBus.*", [](QProcessEnvironment& environment) {
                environment.remove("DBUS_SESSION_BUS_ADDRESS");
            }));
        return;
    }
    // This process's own display server runs already.
    const std::set<pid_t> before = childProcesses();
    std::set<pid_t> started;
    auto watch = [&] {
        for (pid_t pid : childProcesses())
            if (!before.contains(pid))
                started.insert(pid);
    };
    player.replaceCurrentItem(fixture("gop2_9s.mp4"));
    ASSERT_TRUE(eventually([&] {
        watch();
        return player.loaded() && !times.empty();
    }));
    player.play();
    // Two seconds of sound and picture, watched throughout.
    EXPECT_TRUE(eventually(
        [&] {
            watch();
            return !times.empty() && times.back() >= 2.0;
        },
        30000));
    EXPECT_TRUE(started.empty()) << started.size() << " processes started, the first "
                                 << (started.empty() ? 0 : *started.begin());

    char* output = mpv_get_property_string(player.core()->handle(), mpv::property::currentAo);
    const std::string audio = output ? output : "";
    mpv_free(output);
    EXPECT_TRUE(std::set<std::string>({"pipewire", "pulse", "alsa", "null"}).contains(audio))
        << "the sound went to '" << audio << "'";
    player.pause();
}

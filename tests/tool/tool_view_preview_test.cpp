// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_view.h"

#include "model/time_label.h"
#include "support/process.h"
#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "tool/tool_view_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double frame = 1.0 / 30;

// The tool's player on a bare surface the size of the 320x240 fixtures, so the picture
// can be compared pixel for pixel with ffmpeg's decode of the same frame.
const QByteArray surfaceWindow = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 320
  height: 240
  color: "#2040a0"
  PlayerSurface {
    anchors.fill: parent
    player: tool.player
  }
}
)";

QImage decodedFrame(const fs::path& file, double seconds, const std::string& name) {
    const fs::path png = scratchDirectory(name) / "frame.png";
    const ProcessResult made =
        runProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-ss", std::to_string(seconds), "-i",
                    file.string(), "-frames:v", "1", png.string()});
    if (made.exitCode != 0)
        return {};
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 255;
    long long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    return static_cast<double>(total) / (3.0 * a.width() * a.height());
}

class ToolPreviewTest : public ::testing::Test, protected ToolFixture {
protected:
    QmlWindow view{surfaceWindow, {{"tool", &tool}}};

    bool near(double expected, double tolerance = 1e-3) {
        return QTest::qWaitFor([&] { return std::abs(tool.current() - expected) < tolerance; },
                               10000);
    }
    const TrimClip& clip() const { return tool.project().clips.at(0); }
    QImage picture() {
        const QImage grabbed = view.grab();
        return grabbed.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    // Waits until the surface shows the frame ffmpeg decodes at that time.
    double settledDifference(const QImage& expected) {
        double best = 255;
        // The best match seen is the answer, whether or not it ever came close enough.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                best = std::min(best, meanDifference(picture(), expected));
                return best < 8;
            },
            5000));
        return best;
    }
};

} // namespace

TEST_F(ToolPreviewTest, AClipStartingAt4ShowsTheFrameThere) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), fixture("Clip.MOV")}));
    tool.setStart(0, 4);
    tool.select(id(1));
    tool.select(id(0)); // reloads the trimmed clip
    ASSERT_TRUE(near(4.0));
    EXPECT_FALSE(tool.playing());
    const fs::path file = fixture("gop2_9s.mp4");
    const double there = settledDifference(decodedFrame(file, 4.0, "tool_preview_4"));
    keepScreenshot(view.grab(), "tool_preview_start_4");
    EXPECT_LT(there, 8);
    EXPECT_GT(meanDifference(picture(), decodedFrame(file, 0, "tool_preview_0")), there + 5);
}

TEST_F(ToolPreviewTest, PlaybackStartsAtTheStartAndStopsAtTheEndByItself) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.setEnd(0, 2);
    tool.setStart(0, 0);
    tool.seek(5); // outside the range: playing starts from the start
    ASSERT_TRUE(near(5));
    // Every playhead time the tool takes, and the one it had when it stopped playing.
    std::vector<double> times;
    std::vector<size_t> stoppedAfter; // how many times had been heard then
    QObject::connect(&tool, &ToolView::currentChanged, [&] { times.push_back(tool.current()); });
    QObject::connect(&tool, &ToolView::playingChanged, [&] {
        if (!tool.playing())
            stoppedAfter.push_back(times.size());
    });
    tool.togglePlayback();
    EXPECT_TRUE(tool.playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.playing(); }, 10000));
    ASSERT_EQ(stoppedAfter.size(), 1u);
    const size_t stopped = stoppedAfter[0];
    ASSERT_GE(stopped, 2u);
    EXPECT_EQ(times.front(), 0) << "played from the start, not from 5 s";
    // It stops on the first time it hears at or past the end point, not later.
    EXPECT_GE(times[stopped - 1], 2.0);
    EXPECT_LT(times[stopped - 2], 2.0);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.begin() + static_cast<long>(stopped)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tool.player()->playing(); }));

    // From the end it restarts at the start; pausing and resuming continue from the playhead.
    times.clear();
    tool.togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.current() > 0.3; }));
    EXPECT_EQ(times.front(), 0) << "restarted at the start";
    tool.togglePlayback();
    EXPECT_FALSE(tool.playing());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tool.player()->settled() && !tool.player()->playing(); }));
    const double paused = tool.current();
    EXPECT_LT(paused, 2.0);
    times.clear();
    tool.togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.current() > paused; }));
    EXPECT_TRUE(std::all_of(times.begin(), times.end(), [&](double t) { return t >= paused; }))
        << "resumed where it was, not from the start";
    tool.togglePlayback();
}

TEST_F(ToolPreviewTest, ATrimPointSetWhilePlayingPausesOnTheSnappedPoint) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.seek(1.3);
    ASSERT_TRUE(near(1.3));
    tool.togglePlayback();
    ASSERT_TRUE(tool.playing());
    // Set while playing, before any later time is heard: 1.3 s is nearest the keyframe at 2 s.
    tool.setStartAtCurrent();
    EXPECT_FALSE(tool.playing());
    EXPECT_EQ(clip().start.seconds(), 2);
    ASSERT_TRUE(near(2.0));
    // Paused there, not playing on: the player has nothing under way and is paused.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tool.player()->settled() && !tool.player()->playing(); }));
    EXPECT_NEAR(tool.current(), 2.0, 1e-3);
    EXPECT_FALSE(tool.playing());
}

TEST_F(ToolPreviewTest, NextFrameWhilePlayingPausesAndMovesOneFrame) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.current() > 0.5; }));
    tool.step(1);
    EXPECT_FALSE(tool.playing());
    // The player settles where it paused, then one frame on.
    QTest::qWait(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.player()->playing(); }));
    const double settled = tool.current();
    tool.step(1);
    ASSERT_TRUE(near(settled + frame, 2e-3));
    tool.step(-1);
    ASSERT_TRUE(near(settled, 2e-3));
    EXPECT_EQ(tool.currentLabel(), QString::fromStdString(timeLabel(tool.current())));
}

#include "tool/tool_view.h"

#include "model/time_label.h"
#include "support/process.h"
#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "tool/tool_view_support.h"

#include <gtest/gtest.h>

#include <cmath>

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
    tool.togglePlayback();
    EXPECT_TRUE(tool.playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.playing(); }, 10000));
    EXPECT_GE(tool.current(), 2.0);
    EXPECT_LT(tool.current(), 2.0 + 0.2) << "stopped at the end point, not later";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tool.player()->playing(); }));

    // From the end it restarts at the start; pausing and resuming continue from the playhead.
    tool.togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.current() > 0.3 && tool.current() < 1.5; }));
    tool.togglePlayback();
    EXPECT_FALSE(tool.playing());
    QTest::qWait(200);
    const double paused = tool.current();
    EXPECT_LT(paused, 2.0);
    tool.togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.current() > paused + 0.1; }));
    EXPECT_GT(tool.current(), paused) << "resumed where it was, not from the start";
    tool.togglePlayback();
}

TEST_F(ToolPreviewTest, ATrimPointSetWhilePlayingPausesOnTheSnappedPoint) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.seek(1);
    tool.togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.current() > 1.3; }));
    tool.setStartAtCurrent(); // about 1.3 s: the keyframe at 2 s is the closest
    EXPECT_FALSE(tool.playing());
    EXPECT_EQ(clip().start.seconds(), 2);
    ASSERT_TRUE(near(2.0));
    QTest::qWait(300);
    EXPECT_NEAR(tool.current(), 2.0, 1e-3) << "paused, not playing on";
    EXPECT_FALSE(tool.player()->playing());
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

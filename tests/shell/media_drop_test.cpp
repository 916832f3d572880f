// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// open() replaces the word dropsEnabled with true or false before this text is loaded. Each
// receive appends one entry to calls; the extra brackets around the mapped list matter, because
// concat would otherwise flatten it and three files in one call would look like three calls.
const QByteArray dropWindow = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 420
  height: 260
  color: "#0a0b0e"
  property var calls: []
  MediaDrop {
    objectName: "drop"
    anchors.fill: parent
    isEnabled: dropsEnabled
    onReceive: (urls) => calls = calls.concat([urls.map((url) => url.toString())])
    Text {
      anchors.centerIn: parent
      text: "Drop videos here"
      color: "white"
      font.pixelSize: 20
    }
  }
}
)";

// Drags and drops file URLs onto a MediaDrop with the events the platform's drag and drop
// sends a window.
class MediaDropTest : public ::testing::Test {
protected:
    std::unique_ptr<QmlWindow> view;
    // The drag events hold only a pointer to this object, so it lives in the fixture. drop() sends
    // whatever URLs the last hover() put in it.
    QMimeData payload;
    // Half of the 420 by 260 window declared above, so the two sizes have to change together.
    const QPoint middle{210, 130};

    void open(bool enabled) {
        view = std::make_unique<QmlWindow>(
            QByteArray(dropWindow).replace("dropsEnabled", enabled ? "true" : "false"));
    }

    QQuickItem* ring() const { return view->find("mediaDropRing"); }

    // Enters and moves over the middle; true when the window took the drag.
    bool hover(const QList<QUrl>& urls) {
        // The URLs must be set before the enter event is sent, since the target judges the drag by
        // them.
        payload.setUrls(urls);
        QDragEnterEvent enter(middle, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->window(), &enter);
        QDragMoveEvent move(middle + QPoint(1, 1), Qt::CopyAction, &payload, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(view->window(), &move);
        // The answer comes from the move event, after the enter event has already been handled.
        return move.isAccepted();
    }

    // Drops what hovers; true when the drop was accepted.
    bool drop() {
        QDropEvent dropped(middle + QPoint(1, 1), Qt::CopyAction, &payload, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(view->window(), &dropped);
        // Acceptance alone is not enough: an event can be accepted while its action is
        // Qt::IgnoreAction, which tells the drag's source that nothing was taken.
        return dropped.isAccepted() && dropped.dropAction() != Qt::IgnoreAction;
    }

    void leave() {
        QDragLeaveEvent left;
        QCoreApplication::sendEvent(view->window(), &left);
    }

    // Reads the QML property afresh each time, so tests can poll it with qWaitFor() until a
    // delivery arrives.
    std::vector<QStringList> calls() {
        std::vector<QStringList> result;
        for (const QVariant& call : QQmlProperty::read(view->window(), "calls").toList())
            result.push_back(call.toStringList());
        return result;
    }
};

} // namespace

TEST_F(MediaDropTest, ThreeFilesAreDeliveredInOrderInOneCall) {
    open(true);
    QTemporaryDir folder;
    const QList<QUrl> files = {QUrl::fromLocalFile(folder.filePath("c.mp4")),
                               QUrl::fromLocalFile(folder.filePath("a b.mov")),
                               QUrl::fromLocalFile(folder.filePath("ü.m4v"))};
    EXPECT_FALSE(ring()->isVisible());
    ASSERT_TRUE(hover(files));
    EXPECT_TRUE(ring()->isVisible()) << "the ring shows while files hover";
    keepScreenshot(view->grab(), "media_drop_ring");
    EXPECT_TRUE(drop());
    EXPECT_FALSE(ring()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls().empty(); }));
    // The wait above ends at the first delivery. These 20 ms let a second one arrive, which the
    // comparison with a single call would then catch.
    QTest::qWait(20);
    EXPECT_EQ(calls(), (std::vector<QStringList>{
                           {files[0].toString(), files[1].toString(), files[2].toString()}}));
}

TEST_F(MediaDropTest, OnlyTheLocalFilesOfAMixedDropAreDelivered) {
    open(true);
    const QUrl file = QUrl::fromLocalFile("/videos/clip.mp4");
    // One local file is enough for the drag to be taken, even behind a web address; the address is
    // filtered out of what is delivered.
    ASSERT_TRUE(hover({QUrl("https://example.org/page"), file}));
    EXPECT_TRUE(drop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls().empty(); }));
    EXPECT_EQ(calls(), (std::vector<QStringList>{{file.toString()}}));
}

TEST_F(MediaDropTest, WebLinksAloneNeitherLightTheRingNorDeliver) {
    open(true);
    EXPECT_FALSE(hover({QUrl("https://example.org/video.mp4")}));
    EXPECT_FALSE(ring()->isVisible());
    EXPECT_FALSE(drop());
    // An absent delivery cannot be polled for, so the test allows a fixed time for a late one
    // before it looks.
    QTest::qWait(50);
    EXPECT_TRUE(calls().empty());
}

TEST_F(MediaDropTest, ADisabledTargetRefusesTheDropThoughTheRingShows) {
    open(false);
    // A disabled target still takes the hover and lights its ring; the refusal comes only with the
    // drop.
    ASSERT_TRUE(hover({QUrl::fromLocalFile("/videos/clip.mp4")}));
    EXPECT_TRUE(ring()->isVisible());
    EXPECT_FALSE(drop()) << "the drop is refused";
    QTest::qWait(50);
    EXPECT_TRUE(calls().empty());
    leave();
    EXPECT_FALSE(ring()->isVisible());
}

TEST_F(MediaDropTest, AFolderIsDeliveredAsItIs) {
    open(true);
    QTemporaryDir folder;
    // The folder's own URL is expected back, neither expanded into the files inside nor given a
    // trailing slash.
    const QUrl url = QUrl::fromLocalFile(folder.path());
    ASSERT_TRUE(hover({url}));
    EXPECT_TRUE(drop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls().empty(); }));
    EXPECT_EQ(calls(), (std::vector<QStringList>{{url.toString()}}));
}

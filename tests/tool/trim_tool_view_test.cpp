#include "tool/tool_view.h"

#include "support/fixtures.h"
#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "support/qt/scripted_desktop.h"
#include "workbench/workbench.h"

#include <QQmlProperty>
#include <gtest/gtest.h>

namespace {

const QByteArray toolWindow = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 940
  height: 690
  color: PlonStyle.ink
  TrimToolView {
    objectName: "trimTool"
    anchors.fill: parent
    workbench: bench
  }
  WorkSheetView {
    workbench: bench
  }
}
)";

class TrimToolViewTest : public ::testing::Test {
protected:
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    QmlWindow view{toolWindow, {{"bench", &workbench}}};

    ToolView* tool() const {
        return qvariant_cast<ToolView*>(QQmlProperty::read(view.find("trimTool"), "tool"));
    }
    QString text(const char* name) const {
        return QQmlProperty::read(view.find(name), "text").toString();
    }
    void shoot(const QString& name) {
        QTest::qWait(100);
        keepScreenshot(view.grab(), name);
    }
};

} // namespace

TEST_F(TrimToolViewTest, EmptyStateShowsTheDropZoneAndADisabledExport) {
    ASSERT_NE(tool(), nullptr);
    EXPECT_TRUE(view.find("dropZone")->isVisible());
    EXPECT_FALSE(view.find("headerRow")->isVisible());
    EXPECT_EQ(text("openVideosButton"), "Open Videos…");
    EXPECT_EQ(text("totalLength"), "0:00.00");
    EXPECT_FALSE(view.find("exportButton")->isEnabled());
    shoot("tool_empty");
}

TEST_F(TrimToolViewTest, ImportedClipsShowTilesAndTheTrimPanel) {
    workbench.open({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->project().clips.size() == 2; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("trimPanel")->isVisible(); }));
    EXPECT_EQ(text("clipCount"), "2 of 3");
    QTest::qWait(500);
    shoot("tool_one_selected");
    QTest::qWait(2000);
    shoot("tool_one_selected_later");
}

#include "platform/player/player_surface.h"
#include "tool/tool_descriptor.h"
#include "workbench/workbench_types.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

// The Qt tests share one application object, made before any test runs; views need a
// real display, which ./test provides through Xvfb. The QML types are registered as the
// application registers them, and the scene graph draws with OpenGL as in the app.
int main(int argc, char** argv) {
    // A test that checks another renderer runs itself again with QT_QUICK_BACKEND set.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    registerWorkbenchTypes(ToolDescriptor::name);
    registerPlayerTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

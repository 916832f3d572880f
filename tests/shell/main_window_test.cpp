/*
 * Loads the application's root QML view in a plain engine and checks that it yields exactly one
 * window, titled as expected and exposed on screen.
 */
#include "workbench/qml_module.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledPlonTrim) {
    QQmlApplicationEngine engine;
    engine.load(plonTrimView("shell/Main.qml"));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "PlonTrim");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->close();
}

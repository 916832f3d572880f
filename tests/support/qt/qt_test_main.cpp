#include <QApplication>
#include <gtest/gtest.h>

// The Qt tests share one application object, made before any test runs; views need a
// real display, which ./test provides through Xvfb.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

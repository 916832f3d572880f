// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/process_settings.h"
#include "tool/tool_descriptor.h"
#include "workbench/qml_module.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

// A virtual X server of this test process's own. Tests run in parallel, and windows of
// different processes on one shared display overlap and take each other's keyboard focus;
// on a display of its own each test has the screen and the keyboard to itself. Without
// Xvfb the display the process was given is used.
class OwnDisplay {
public:
    OwnDisplay() {
        if (std::getenv("PLONTRIM_SHARED_DISPLAY"))
            return;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        const pid_t parent = getpid();
        m_server = fork();
        if (m_server == 0) {
            // A test process that aborts never stops its server: the server goes with it,
            // or it would hold the test runner's output pipe open until the timeout.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        if (m_server < 0) {
            close(pipeEnds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (number.empty()) {
            stop();
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnDisplay() { stop(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

private:
    void stop() {
        if (m_server <= 0)
            return;
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        m_server = -1;
    }

    pid_t m_server = -1;
};

// A cache folder of this test process's own. The graphical effects write the shaders they
// build to the cache folder without regard for other processes, and tests in parallel read
// each other's half-written files ("Failed to deserialize QShader"), drawing the effect as
// nothing.
class OwnCacheFolder {
public:
    OwnCacheFolder() {
        const char* base = std::getenv("XDG_CACHE_HOME");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qt-test.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        // Mesa's compiled shaders stay shared: its cache is safe between processes, and
        // compiling them again in every test would slow each first window down.
        if (base && *base)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(base) + "/mesa_shader_cache").c_str(), 0);
        setenv("XDG_CACHE_HOME", m_path.c_str(), 1);
    }
    ~OwnCacheFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    OwnCacheFolder(const OwnCacheFolder&) = delete;
    OwnCacheFolder& operator=(const OwnCacheFolder&) = delete;

private:
    std::string m_path;
};

} // namespace

// The Qt tests share one application object, made before any test runs. The QML types are
// registered as the application registers them, and the scene graph draws with OpenGL as
// in the app.
int main(int argc, char** argv) {
    OwnDisplay display;
    OwnCacheFolder cache;
    // A test that checks another renderer runs itself again with QT_QUICK_BACKEND set.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    int result = 0;
    {
        QApplication app(argc, argv);
        applyProcessSettings();
        QApplication::setApplicationName(ToolDescriptor::name);
        registerPlonTrimModule();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}

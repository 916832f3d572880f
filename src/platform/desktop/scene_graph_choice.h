// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

// Which scene graph draws the windows. Where OpenGL would only be emulated on the CPU (a
// rasteriser such as llvmpipe, on machines without a usable GPU), Qt's software scene graph
// is far cheaper: it repaints only the parts of a window that changed, where the OpenGL
// one rasterises the whole window again for every frame of video.
enum class SceneGraphChoice {
    userChoice, // the user named a scene graph or a graphics API: left to Qt
    openGL,
    software,
};

// What the choice reads: the environment's words and the Qt platform plugin in use.
struct SceneGraphInputs {
    QString quickBackend;   // QT_QUICK_BACKEND
    QString rhiBackend;     // QSG_RHI_BACKEND
    QString alwaysSoftware; // LIBGL_ALWAYS_SOFTWARE
    QString galliumDriver;  // GALLIUM_DRIVER
    QString platform;       // QGuiApplication::platformName(): "xcb", "wayland", ...
};

// What it may ask of the machine, only where the inputs leave it open.
struct SceneGraphProbes {
    // The X server offers direct rendering (DRI3 or DRI2), the way to a GPU.
    std::function<bool()> x11DirectRendering;
    // A GPU render node (/dev/dri/renderD*) this process may open.
    std::function<bool()> renderNodeAccessible;
};

// The probes of this machine, over the application's own X connection.
SceneGraphProbes machineSceneGraphProbes();

SceneGraphChoice chooseSceneGraph(const SceneGraphInputs& inputs, const SceneGraphProbes& probes);

const char* sceneGraphChoiceName(SceneGraphChoice choice);

// Chooses for this process and tells Qt Quick: after the application object (whose
// platform plugin and X connection it reads), before the first window. Loads no OpenGL
// driver.
SceneGraphChoice applySceneGraphChoice();

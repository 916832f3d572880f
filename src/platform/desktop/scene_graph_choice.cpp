// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/scene_graph_choice.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// Decides whether Qt Quick draws with OpenGL or in software, and applies it.
// applySceneGraphChoice() gathers the environment and platform name, chooseSceneGraph() decides
// from them and the probes, and the result goes to QQuickWindow. It has to run after the
// QGuiApplication exists, which the platform name and X11 connection come from, and before the
// first QQuickWindow, since Qt fixes the graphics API then.
Q_LOGGING_CATEGORY(graphicsLog, "plontrim.graphics")

// Mesa's reading of a yes/no variable.
bool saysYes(const QString& value) {
    const QString word = value.trimmed().toLower();
    return word == QLatin1String("1") || word == QLatin1String("true") ||
           word == QLatin1String("yes") || word == QLatin1String("y");
}

bool hasExtension(xcb_connection_t* connection, xcb_query_extension_cookie_t cookie) {
    // xcb replies are allocated with malloc, hence free as the deleter. A null reply counts as an
    // absent extension.
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->present;
}

bool x11DirectRendering() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true; // unknown: keep OpenGL, as before
    // Both asked at once: one round trip.
    const auto dri3 = xcb_query_extension(connection, 4, "DRI3");
    const auto dri2 = xcb_query_extension(connection, 4, "DRI2");
    // Both replies are fetched before they are combined; a short-circuit on the first would leave
    // the second uncollected.
    const bool three = hasExtension(connection, dri3);
    const bool two = hasExtension(connection, dri2);
    return three || two;
}

bool renderNodeAccessible() {
    std::error_code error;
    // If the folder is missing or unreadable, the error overload yields an end iterator, so the
    // loop is skipped and the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        // "renderD128" matches, "card0" does not. One node open to this user for both reading and
        // writing is enough.
        if (name.rfind("renderD", 0) == 0 && access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

SceneGraphProbes machineSceneGraphProbes() {
    return {&x11DirectRendering, &renderNodeAccessible};
}

// The order is the priority: an explicit Qt backend wins over everything, then a request for
// software Mesa, then the probe. A probe runs only on its own platform, so x11DirectRendering is
// not called under Wayland.
SceneGraphChoice chooseSceneGraph(const SceneGraphInputs& inputs, const SceneGraphProbes& probes) {
    if (!inputs.quickBackend.isEmpty() || !inputs.rhiBackend.isEmpty())
        return SceneGraphChoice::userChoice;
    const QString gallium = inputs.galliumDriver.trimmed();
    if (saysYes(inputs.alwaysSoftware) || gallium == QLatin1String("llvmpipe") ||
        gallium == QLatin1String("softpipe"))
        return SceneGraphChoice::software;
    if (inputs.platform == QLatin1String("xcb"))
        return probes.x11DirectRendering() ? SceneGraphChoice::openGL : SceneGraphChoice::software;
    // A prefix test, so that variants such as "wayland-egl" count as well.
    if (inputs.platform.startsWith(QLatin1String("wayland")))
        return probes.renderNodeAccessible() ? SceneGraphChoice::openGL
                                             : SceneGraphChoice::software;
    // Other platforms, "offscreen" for one, get OpenGL without a probe.
    return SceneGraphChoice::openGL;
}

const char* sceneGraphChoiceName(SceneGraphChoice choice) {
    switch (choice) {
    case SceneGraphChoice::userChoice:
        return "as the environment asks";
    case SceneGraphChoice::openGL:
        return "opengl";
    case SceneGraphChoice::software:
        return "software";
    }
    return "";
}

SceneGraphChoice applySceneGraphChoice() {
    const SceneGraphInputs inputs{
        qEnvironmentVariable("QT_QUICK_BACKEND"), qEnvironmentVariable("QSG_RHI_BACKEND"),
        qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE"), qEnvironmentVariable("GALLIUM_DRIVER"),
        QGuiApplication::platformName()};
    const SceneGraphChoice choice = chooseSceneGraph(inputs, machineSceneGraphProbes());
    switch (choice) {
    // With no API set here, Qt reads its own variables and follows them.
    case SceneGraphChoice::userChoice:
        break;
    case SceneGraphChoice::openGL:
        // The preview draws through mpv's OpenGL renderer.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        break;
    case SceneGraphChoice::software:
        // The preview then draws through mpv's software renderer.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        break;
    }
    qCDebug(graphicsLog, "scene graph: %s (platform %s)", sceneGraphChoiceName(choice),
            qPrintable(inputs.platform));
    return choice;
}

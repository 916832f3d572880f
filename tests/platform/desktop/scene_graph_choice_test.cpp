// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/scene_graph_choice.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Choice = SceneGraphChoice;

// A probe's answer in a row; none where the choice must not ask it.
using Answer = std::optional<bool>;

// The rows fill inputs by position: the user's scene graph, the user's graphics API, Mesa's
// software switch, the Gallium driver and the platform name.
struct Case {
    const char* what;
    SceneGraphInputs inputs;
    Answer x11DirectRendering;
    Answer renderNode;
    Choice expected;
};

} // namespace

// The rows show the order of precedence: the user's own choice beats Mesa's settings, and these
// beat a probe. With "opengl", "1" and "llvmpipe" together, the result is userChoice and neither
// probe is asked.
TEST(SceneGraphChoice, SoftwareWhereOpenGLWouldOnlyBeEmulated) {
    const Case cases[] = {
        {"a GPU on X11", {"", "", "", "", "xcb"}, true, {}, Choice::openGL},
        {"an X server without direct rendering (Xvfb, remote)",
         {"", "", "", "", "xcb"},
         false,
         {},
         Choice::software},
        {"a GPU on Wayland", {"", "", "", "", "wayland"}, {}, true, Choice::openGL},
        {"Wayland's EGL plugin with no render node",
         {"", "", "", "", "wayland-egl"},
         {},
         false,
         Choice::software},
        {"Mesa told to rasterise", {"", "", "1", "", "xcb"}, {}, {}, Choice::software},
        {"Mesa told so in words", {"", "", "True", "", "wayland"}, {}, {}, Choice::software},
        {"Mesa told not to", {"", "", "0", "", "xcb"}, true, {}, Choice::openGL},
        {"llvmpipe asked for", {"", "", "", "llvmpipe", "xcb"}, {}, {}, Choice::software},
        {"softpipe asked for", {"", "", "", "softpipe", "wayland"}, {}, {}, Choice::software},
        {"a hardware Gallium driver", {"", "", "", "radeonsi", "xcb"}, true, {}, Choice::openGL},
        {"the user's scene graph", {"software", "", "", "", "xcb"}, {}, {}, Choice::userChoice},
        {"the user's OpenGL over llvmpipe",
         {"", "opengl", "1", "llvmpipe", "xcb"},
         {},
         {},
         Choice::userChoice},
        {"the user's Vulkan", {"", "vulkan", "", "", "wayland"}, {}, {}, Choice::userChoice},
        {"an offscreen platform", {"", "", "", "", "offscreen"}, {}, {}, Choice::openGL},
    };
    for (const Case& row : cases) {
        int asked = 0;
        // Builds a probe that counts its calls and fails the row if it has no answer to give. The
        // answer and name are copied because these parameters end with the call, while asked and
        // row outlive the probe.
        auto probe = [&](Answer answer, const char* name) {
            return [&asked, answer, name, &row] {
                ++asked;
                EXPECT_TRUE(answer.has_value()) << row.what << ": asked " << name;
                // An unexpected question still gets true, so that the remaining rows run instead
                // of stopping at an exception from an empty optional.
                return answer.value_or(true);
            };
        };
        // The probes go in by position too: the X server first, then the render nodes.
        const Choice choice =
            chooseSceneGraph(row.inputs, {probe(row.x11DirectRendering, "the X server"),
                                          probe(row.renderNode, "the render nodes")});
        EXPECT_EQ(choice, row.expected) << row.what << ": " << sceneGraphChoiceName(choice);
        // One platform needs at most one probe, so asking both is a failure even if the choice is
        // right.
        EXPECT_LE(asked, 1) << row.what;
    }
}

// The test program's own X server is Xvfb, which offers GLX but no direct rendering: the
// machine's probe must tell that apart from a display with a GPU behind it.
TEST(SceneGraphChoice, TheXProbeSeesNoDirectRenderingOnXvfb) {
    // The probe is about an X server, so on another platform its answer would say nothing.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "not on X11";
    EXPECT_FALSE(machineSceneGraphProbes().x11DirectRendering());
}

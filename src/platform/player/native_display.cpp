// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/native_display.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

NativeDisplay nativeDisplay() {
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (x11->display())
            return {NativeDisplay::Kind::x11, x11->display()};
#endif
    // Qt 6.4 has no public interface for the Wayland connection; its platform plugin hands
    // it out by this name.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface())
            if (void* display = native->nativeResourceForIntegration("wl_display"))
                return {NativeDisplay::Kind::wayland, display};
    return {};
}

const char* nativeDisplayName(NativeDisplay::Kind kind) {
    switch (kind) {
    case NativeDisplay::Kind::x11:
        return "x11";
    case NativeDisplay::Kind::wayland:
        return "wayland";
    case NativeDisplay::Kind::none:
        break;
    }
    return "none";
}

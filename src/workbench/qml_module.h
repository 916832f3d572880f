// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUrl>

// Registers the PlonTrim QML module (every view and every C++ type the views use). The
// module is linked in statically, so each executable calls this once before loading QML.
void registerPlonTrimModule();

// The resource address of a view of the module, e.g. plonTrimView("shell/Main.qml").
QUrl plonTrimView(const char* pathInModule);

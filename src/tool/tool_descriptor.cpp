// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_descriptor.h"

#include "model/video_types.h"

#include <QCoreApplication>

const std::vector<std::string>& ToolDescriptor::types() {
    static const std::vector<std::string> taken = videoTypes();
    return taken;
}

// Qt finds a translation by context and source text, so this context must match the one in the
// header's QT_TRANSLATE_NOOP marks.
QString ToolDescriptor::translated(const QString& text) {
    return QCoreApplication::translate("ToolDescriptor", text.toUtf8().constData());
}

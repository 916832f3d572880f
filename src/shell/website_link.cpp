// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/website_link.h"

// Wraps only host in the underline and font tags, between the two other texts. The accent is
// written as #rrggbb, which drops its alpha.
QString WebsiteLink::markup(const QString& leading, const QString& host, const QString& trailing,
                            const QColor& accent) {
    return leading.toHtmlEscaped() + "<u><font color=\"" + accent.name(QColor::HexRgb) + "\">" +
           host.toHtmlEscaped() + "</font></u>" + trailing.toHtmlEscaped();
}

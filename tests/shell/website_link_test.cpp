// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/website_link.h"

#include <QTextDocument>
#include <gtest/gtest.h>

// Renders each case's markup through a QTextDocument and compares the plain text that comes out
// with the text a reader should see. Leading, host and trailing text that contain angle brackets,
// ampersands or quotes must come through literally, which fails if one part goes into the markup
// unescaped.
TEST(WebsiteLink, TheHostIsUnderlinedInTheAccentAndNoTextReadsAsMarkup) {
    struct Case {
        QString leading, host, trailing, shown;
    };
    const Case cases[] = {
        {"Visit ", "plontools.org", " to discover more.", "Visit plontools.org to discover more."},
        {"Tom & <Jerry> ", "a<b>.org", " \"quoted\"", "Tom & <Jerry> a<b>.org \"quoted\""},
        {"", "plontools.org", "", "plontools.org"},
    };
    for (const Case& row : cases) {
        const QString markup = WebsiteLink::markup(row.leading, row.host, row.trailing, "#ff9f0a");
        QTextDocument document;
        document.setHtml(markup);
        EXPECT_EQ(document.toPlainText(), row.shown) << markup.toStdString();
        // The plain text loses all styling, so the underline and colour are checked in the raw
        // markup, with the host in its escaped form.
        EXPECT_TRUE(markup.contains("<u><font color=\"#ff9f0a\">" + row.host.toHtmlEscaped() +
                                    "</font></u>"))
            << markup.toStdString();
    }
}

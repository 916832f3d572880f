// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_descriptor.h"

#include "model/video_types.h"
#include "support/qt/bracketing_translator.h"
#include "support/user_mime_types.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

// Checks the tool's fixed texts, flags, window size and file types as C++ constants, then checks
// that QML sees the same texts and flags. The QML tests build a small object whose properties bind
// to ToolDescriptors and compare what they hold with ToolDescriptor. Once a translator is in place
// the two sides differ: QML gets the translated texts, C++ still gets the English ones, and the
// name stays the same in both.
TEST(ToolDescriptor, TextsAndSize) {
    EXPECT_EQ(ToolDescriptor::name, "PlonTrim");
    EXPECT_EQ(ToolDescriptor::tagline, "Quick trims and joins.");
    EXPECT_EQ(ToolDescriptor::entryHeadline, "Make the cut.");
    EXPECT_EQ(ToolDescriptor::entryDetail, "Trim a video or join up to three clips.");
    EXPECT_FALSE(ToolDescriptor::showsToolbarOpen);
    EXPECT_EQ(ToolDescriptor::openTitle, "Open Videos…");
    EXPECT_EQ(ToolDescriptor::windowSize, QSizeF(940, 690));
    // The title draws the last four letters in the accent colour.
    ASSERT_EQ(ToolDescriptor::name.size(), 8);
    EXPECT_EQ(ToolDescriptor::name.mid(4), "Trim");
}

TEST(ToolDescriptor, TypesAreTheVideoTypesTakenOnce) {
    // This call has to come before the user's type is registered below, because the later call is
    // compared with the list taken here.
    const std::vector<std::string> types = ToolDescriptor::types();
    EXPECT_EQ(types, videoTypes());
    // Another type for ".m4v" in the user's database changes nothing once taken.
    const UserM4vType other("ToolDescriptorTypes", "video/x-other-m4v");
    EXPECT_EQ(ToolDescriptor::types(), types);
}

TEST(ToolDescriptor, TheViewsReadTheSameValues) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport PlonTrim\nQtObject {\n"
                      "  property string name: ToolDescriptors.name\n"
                      "  property string tagline: ToolDescriptors.tagline\n"
                      "  property string entryHeadline: ToolDescriptors.entryHeadline\n"
                      "  property string entryDetail: ToolDescriptors.entryDetail\n"
                      "  property bool showsToolbarOpen: ToolDescriptors.showsToolbarOpen\n"
                      "  property string openTitle: ToolDescriptors.openTitle\n"
                      "}\n",
                      QUrl());
    // create() returns null when the source doesn't compile, for instance on a failed import, so
    // the next line stops the test and prints the component's errors. The object is declared after
    // the engine and is therefore destroyed before it.
    const std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("name").toString(), ToolDescriptor::name);
    EXPECT_EQ(object->property("tagline").toString(), ToolDescriptor::tagline);
    EXPECT_EQ(object->property("entryHeadline").toString(), ToolDescriptor::entryHeadline);
    EXPECT_EQ(object->property("entryDetail").toString(), ToolDescriptor::entryDetail);
    EXPECT_EQ(object->property("showsToolbarOpen").toBool(), ToolDescriptor::showsToolbarOpen);
    EXPECT_EQ(object->property("openTitle").toString(), ToolDescriptor::openTitle);
}

TEST(ToolDescriptor, TheViewsShowTheTextsTranslatedAndTheNameAsItIs) {
    // Must exist before the bindings are evaluated, so that they read translated texts. The
    // brackets tell a text that went through translation from one that didn't.
    const BracketingTranslator translator({"ToolDescriptor"});
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport PlonTrim\nQtObject {\n"
                      "  property string name: ToolDescriptors.name\n"
                      "  property string tagline: ToolDescriptors.tagline\n"
                      "  property string openTitle: ToolDescriptors.openTitle\n"
                      "}\n",
                      QUrl());
    const std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // No brackets here: the name skips translation although it is read the same way as the
    // tagline.
    EXPECT_EQ(object->property("name").toString(), "PlonTrim");
    EXPECT_EQ(object->property("tagline").toString(), "[Quick trims and joins.]");
    EXPECT_EQ(object->property("openTitle").toString(), "[Open Videos…]");
    // C++ keeps the English texts.
    EXPECT_EQ(ToolDescriptor::tagline, "Quick trims and joins.");
}

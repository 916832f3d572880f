// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_menus.h"

#include "support/qt/bracketing_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line per entry: "Menu | Item | Ctrl+K", a separator as "Menu | ---".
std::vector<std::string> describe(const std::vector<AppMenu>& menus) {
    std::vector<std::string> lines;
    // Menus and items are walked in their own order, so comparing the lines checks the order as
    // well as the contents.
    for (const AppMenu& menu : menus)
        for (const AppMenuItem& item : menu.items) {
            std::string line = menu.title.toStdString() + " | ";
            // A separator is written before its title or shortcut is looked at, so neither of them
            // can show up in the line.
            if (item.separator) {
                lines.push_back(line + "---");
                continue;
            }
            line += item.title.toStdString();
            // Portable text gives "Ctrl+O" on any platform and in any language. An item with no
            // shortcut gives an empty string and its line ends after the title, as in "Window |
            // PlonTrim".
            const QString keys = item.shortcut().toString(QKeySequence::PortableText);
            if (!keys.isEmpty())
                line += " | " + keys.toStdString();
            lines.push_back(line);
        }
    return lines;
}

} // namespace

// The whole list is compared at once, so an item that is added, dropped or moved fails here. Lines
// repeat their menu's title, which also catches an item placed in the wrong menu.
TEST(AppMenus, ItemsOrderSeparatorAndCtrlShortcuts) {
    EXPECT_EQ(describe(appMenus("PlonTrim")), (std::vector<std::string>{
                                                  "PlonTrim | About PlonTrim",
                                                  "PlonTrim | ---",
                                                  "PlonTrim | Hide PlonTrim | Ctrl+H",
                                                  "PlonTrim | Quit PlonTrim | Ctrl+Q",
                                                  "File | Open… | Ctrl+O",
                                                  "File | Close Window | Ctrl+W",
                                                  "Edit | Cut | Ctrl+X",
                                                  "Edit | Copy | Ctrl+C",
                                                  "Edit | Paste | Ctrl+V",
                                                  "Edit | Select All | Ctrl+A",
                                                  "Window | Minimize | Ctrl+M",
                                                  "Window | PlonTrim",
                                                  "Window | Welcome Screen",
                                                  "Window | ---",
                                              }));
    // Exactly one menu, Window, may be marked as listing the open windows.
    for (const AppMenu& menu : appMenus("PlonTrim"))
        EXPECT_EQ(menu.listsWindows, menu.title == "Window") << menu.title.toStdString();
}

// Titles are translated, with the application's name put into them afterwards; the
// shortcuts stay.
TEST(AppMenus, TitlesAreTranslated) {
    // Must exist before appMenus() is called and stay in scope, so that the titles are looked up
    // through it. It puts brackets around a translated text, which shows what went through
    // translation and what did not.
    const BracketingTranslator translator({"AppMenus"});
    const std::vector<std::string> lines = describe(appMenus("PlonTrim"));
    // Stops the test if the count is off, since the checks below read entries by index, up to 11.
    ASSERT_EQ(lines.size(), 14u);
    // The menu's own title is the application's name and stays without brackets, while the item
    // holding that name is translated as a whole.
    EXPECT_EQ(lines[0], "PlonTrim | [About PlonTrim]");
    EXPECT_EQ(lines[2], "PlonTrim | [Hide PlonTrim] | Ctrl+H");
    EXPECT_EQ(lines[4], "[File] | [Open…] | Ctrl+O");
    EXPECT_EQ(lines[9], "[Edit] | [Select All] | Ctrl+A");
    EXPECT_EQ(lines[11], "[Window] | PlonTrim");
}

TEST(AppMenus, OnlyOpenWaitsForTheSheetAndTheRunningWork) {
    // Collects titles instead of counting, so a failure names the item that was marked by mistake.
    std::vector<std::string> waiting;
    for (const AppMenu& menu : appMenus("PlonTrim"))
        for (const AppMenuItem& item : menu.items)
            if (item.onlyWhenIdle)
                waiting.push_back(item.title.toStdString());
    EXPECT_EQ(waiting, (std::vector<std::string>{"Open…"}));
}

TEST(AppMenus, EachItemAsksForItsOwnCommand) {
    // The 14 entries listed in the first test hold 2 separators, which leaves 12 commands. They
    // are compared in menu order, so two items with swapped commands are caught too.
    std::vector<AppCommand> commands;
    for (const AppMenu& menu : appMenus("PlonTrim"))
        for (const AppMenuItem& item : menu.items)
            if (!item.separator)
                commands.push_back(item.command);
    using enum AppCommand;
    EXPECT_EQ(commands, (std::vector<AppCommand>{About, Hide, Quit, Open, CloseWindow, Cut, Copy,
                                                 Paste, SelectAll, Minimize, ShowMain, Welcome}));
}

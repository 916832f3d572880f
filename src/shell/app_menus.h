// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QKeySequence>
#include <QString>
#include <QVariantList>

#include <vector>

// What a menu item or its shortcut asks the application to do.
enum class AppCommand {
    About,
    Hide,
    Quit,
    Open,
    CloseWindow,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Minimize,
    ShowMain,
    Welcome,
};

// One entry of a menu: a command with its title and letter, or a separator.
struct AppMenuItem {
    QString title;
    AppCommand command = AppCommand::About;
    // The letter used with Ctrl; none when the item has no shortcut.
    QChar key;
    bool separator = false;
    // Its shortcut rests while a sheet is up or an operation runs.
    bool onlyWhenIdle = false;

    // Ctrl and the letter; empty without a letter.
    QKeySequence shortcut() const;
};

struct AppMenu {
    QString title;
    std::vector<AppMenuItem> items;
    // The windows on screen follow the items, one entry each.
    bool listsWindows = false;
};

// The application's menus, in order, named for the application called appName.
std::vector<AppMenu> appMenus(const QString& appName);

// The menus for QML: a list of {title, listsWindows, items: [{title, command, shortcut,
// separator, onlyWhenIdle}]}, the command as its number and the shortcut as portable text.
QVariantList appMenusForViews(const std::vector<AppMenu>& menus);

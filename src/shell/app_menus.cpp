// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_menus.h"

#include <QCoreApplication>
#include <QVariantMap>

// Builds the application's fixed set of menus and turns it into plain variants for QML. appMenus
// fills in translated titles, commands and key letters, and appMenusForViews flattens the result.
// Both the variants and the entries model take their shortcut text from this method, so a letter
// is written in one place: 'o' becomes "Ctrl+O", and a null key gives an empty sequence.
QKeySequence AppMenuItem::shortcut() const {
    if (key.isNull())
        return {};
    return QKeySequence(QStringLiteral("Ctrl+") + key.toUpper());
}

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls back to
// the source text.
QString menuText(const char* text) {
    return QCoreApplication::translate("AppMenus", text);
}

} // namespace

std::vector<AppMenu> appMenus(const QString& appName) {
    using enum AppCommand;
    // Makes an ordinary entry, neither a separator nor held back while busy; entries that differ
    // are written out or changed afterwards.
    const auto item = [](QString title, AppCommand command, QChar key = {}) {
        return AppMenuItem{std::move(title), command, key, false, false};
    };
    // Quit and Close Window answer while busy, with a beep; a panel waits for the sheet.
    AppMenuItem open = item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Open…")), Open, 'o');
    open.onlyWhenIdle = true;
    // A separator still carries a command, About or Welcome here, so readers must look at its
    // separator flag before using the command.
    return {
        {appName,
         {item(menuText(QT_TRANSLATE_NOOP("AppMenus", "About %1")).arg(appName), About),
          AppMenuItem{{}, About, {}, true, false},
          item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Hide %1")).arg(appName), Hide, 'h'),
          item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Quit %1")).arg(appName), Quit, 'q')}},
        {menuText(QT_TRANSLATE_NOOP("AppMenus", "File")),
         {open, item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Close Window")), CloseWindow, 'w')}},
        {menuText(QT_TRANSLATE_NOOP("AppMenus", "Edit")),
         {item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Cut")), Cut, 'x'),
          item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Copy")), Copy, 'c'),
          item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Paste")), Paste, 'v'),
          item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Select All")), SelectAll, 'a')}},
        // The separator sets the window list apart: the workspace is listed there too,
        // under the same name as the item that brings it forward.
        {menuText(QT_TRANSLATE_NOOP("AppMenus", "Window")),
         {item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Minimize")), Minimize, 'm'),
          item(appName, ShowMain),
          item(menuText(QT_TRANSLATE_NOOP("AppMenus", "Welcome Screen")), Welcome),
          AppMenuItem{{}, Welcome, {}, true, false}},
         true},
    };
}

QVariantList appMenusForViews(const std::vector<AppMenu>& menus) {
    QVariantList list;
    for (const AppMenu& menu : menus) {
        QVariantList items;
        // Separators are kept in the list, with an empty title and shortcut, so the order matches
        // the menu.
        for (const AppMenuItem& item : menu.items)
            items.append(QVariantMap{
                {"title", item.title},
                {"command", static_cast<int>(item.command)},
                {"shortcut", item.shortcut().toString(QKeySequence::PortableText)},
                {"separator", item.separator},
                {"onlyWhenIdle", item.onlyWhenIdle},
            });
        list.append(QVariantMap{
            {"title", menu.title}, {"listsWindows", menu.listsWindows}, {"items", items}});
    }
    return list;
}

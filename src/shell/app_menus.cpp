#include "shell/app_menus.h"

#include <QVariantMap>

QKeySequence AppMenuItem::shortcut() const {
    if (key.isNull())
        return {};
    return QKeySequence(QStringLiteral("Ctrl+") + key.toUpper());
}

std::vector<AppMenu> appMenus(const QString& appName) {
    using enum AppCommand;
    const auto item = [](QString title, AppCommand command, QChar key = {}) {
        return AppMenuItem{std::move(title), command, key, false, false};
    };
    // Quit and Close Window answer while busy, with a beep; a panel waits for the sheet.
    AppMenuItem open = item("Open…", Open, 'o');
    open.onlyWhenIdle = true;
    return {
        {appName,
         {item("About " + appName, About), AppMenuItem{{}, About, {}, true, false},
          item("Hide " + appName, Hide, 'h'), item("Quit " + appName, Quit, 'q')}},
        {"File", {open, item("Close Window", CloseWindow, 'w')}},
        {"Edit",
         {item("Cut", Cut, 'x'), item("Copy", Copy, 'c'), item("Paste", Paste, 'v'),
          item("Select All", SelectAll, 'a')}},
        {"Window",
         {item("Minimize", Minimize, 'm'), item(appName, ShowMain),
          item("Welcome Screen", Welcome)}},
    };
}

QVariantList appMenusForViews(const std::vector<AppMenu>& menus) {
    QVariantList list;
    for (const AppMenu& menu : menus) {
        QVariantList items;
        for (const AppMenuItem& item : menu.items)
            items.append(QVariantMap{
                {"title", item.title},
                {"command", static_cast<int>(item.command)},
                {"shortcut", item.shortcut().toString(QKeySequence::PortableText)},
                {"separator", item.separator},
                {"onlyWhenIdle", item.onlyWhenIdle},
            });
        list.append(QVariantMap{{"title", menu.title}, {"items", items}});
    }
    return list;
}

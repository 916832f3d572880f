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
        return AppMenuItem{std::move(title), command, key, false};
    };
    return {
        {appName,
         {item("About " + appName, About), AppMenuItem{{}, About, {}, true},
          item("Hide " + appName, Hide, 'h'), item("Quit " + appName, Quit, 'q')}},
        {"File", {item("Open…", Open, 'o'), item("Close Window", CloseWindow, 'w')}},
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
            });
        list.append(QVariantMap{{"title", menu.title}, {"items", items}});
    }
    return list;
}

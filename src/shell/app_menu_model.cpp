// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_menu_model.h"

// Offers the menus to a view as a list whose rows each carry a nested list model. The set of menus
// is fixed at construction; only the entries change later, when setWindows passes the windows on
// to each AppMenuEntries.
AppMenuModel::AppMenuModel(const std::vector<AppMenu>& menus, QObject* parent)
    : QAbstractListModel(parent) {
    for (const AppMenu& menu : menus)
        m_menus.push_back({menu.title, menu.listsWindows, new AppMenuEntries(menu, this)});
}

int AppMenuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_menus.size());
}

QVariant AppMenuModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Menu& menu = m_menus[static_cast<std::size_t>(index.row())];
    switch (role) {
    case TitleRole:
        return menu.title;
    case ListsWindowsRole:
        return menu.listsWindows;
    case EntriesRole:
        return QVariant::fromValue(menu.entries);
    default:
        return {};
    }
}

QHash<int, QByteArray> AppMenuModel::roleNames() const {
    return {{TitleRole, "menuTitle"}, {ListsWindowsRole, "listsWindows"}, {EntriesRole, "entries"}};
}

void AppMenuModel::setWindows(const QList<QWindow*>& windows) {
    // No signal is needed from this model: its rows keep the same entries objects, which announce
    // their own row changes and ignore the call where windows are not listed.
    for (const Menu& menu : m_menus)
        menu.entries->setWindows(windows);
}

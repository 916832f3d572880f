// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shell/app_menu_entries.h"
#include "shell/app_menus.h"

#include <QAbstractListModel>
#include <QList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The application's menus for the menu bar, one row each, with its title, whether it lists
// the windows and its entries. The entries belong to this model, so the script engine
// never owns what the bar shows.
class AppMenuModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the menus.")

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        ListsWindowsRole,
        EntriesRole,
    };

    explicit AppMenuModel(const std::vector<AppMenu>& menus, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The windows on screen, for the menus that list them.
    void setWindows(const QList<QWindow*>& windows);

private:
    struct Menu {
        QString title;
        bool listsWindows;
        AppMenuEntries* entries;
    };
    std::vector<Menu> m_menus;
};

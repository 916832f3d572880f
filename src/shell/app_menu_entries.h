// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shell/app_menus.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The entries of one menu for the view, one row each: its items and separators, then, for a
// menu that lists windows, one row per window on screen. A window's row names the window to
// bring forward; the other rows name a command.
class AppMenuEntries : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each menu of the application holds its entries.")

public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        ShortcutRole,
        SeparatorRole,
        CommandRole,
        WindowRole,
    };

    explicit AppMenuEntries(const AppMenu& menu, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The windows now on screen, in the order they are listed; ignored by a menu that does
    // not list windows.
    void setWindows(const QList<QWindow*>& windows);

private:
    void windowTitleChanged(QWindow* window);

    std::vector<AppMenuItem> m_items;
    bool m_listsWindows;
    QList<QPointer<QWindow>> m_windows;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_menu_entries.h"

// Serves a menu's fixed items and its changing window list to a view as one flat run of rows. The
// items are copied at construction and never change after it, so a window's row is the item count
// plus its place in m_windows. setWindows replaces the tail of that list, and each window's title
// signal then refreshes its own row.
AppMenuEntries::AppMenuEntries(const AppMenu& menu, QObject* parent)
    : QAbstractListModel(parent), m_items(menu.items), m_listsWindows(menu.listsWindows) {}

int AppMenuEntries::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size() + m_windows.size());
}

QVariant AppMenuEntries::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= m_items.size()) {
        // With 4 items, row 5 is window 1. The pointer turns null once the window is destroyed,
        // and the row stays, with an empty label, until the next setWindows.
        QWindow* window = m_windows.at(static_cast<qsizetype>(row - m_items.size()));
        switch (role) {
        case LabelRole:
            return window ? window->title() : QString();
        case ShortcutRole:
            return QString();
        case SeparatorRole:
            return false;
        case CommandRole:
            return -1;
        case WindowRole:
            return QVariant::fromValue(static_cast<QObject*>(window));
        default:
            return {};
        }
    }
    const AppMenuItem& item = m_items[row];
    switch (role) {
    case LabelRole:
        return item.title;
    case ShortcutRole:
        return item.shortcut().toString(QKeySequence::PortableText);
    case SeparatorRole:
        return item.separator;
    case CommandRole:
        return static_cast<int>(item.command);
    case WindowRole:
        // A typed null gives the role the same type in item rows and window rows.
        return QVariant::fromValue(static_cast<QObject*>(nullptr));
    default:
        return {};
    }
}

QHash<int, QByteArray> AppMenuEntries::roleNames() const {
    return {{LabelRole, "label"},
            {ShortcutRole, "shortcut"},
            {SeparatorRole, "separator"},
            {CommandRole, "command"},
            {WindowRole, "window"}};
}

void AppMenuEntries::setWindows(const QList<QWindow*>& windows) {
    if (!m_listsWindows)
        return;
    const int first = static_cast<int>(m_items.size());
    // Only the rows that changed are replaced, so that the menu's other entries stay.
    qsizetype same = 0;
    // With 4 items, going from windows A, B, C to A, C stops at 1: rows 5 to 6 are removed, then
    // row 5 is inserted for C.
    while (same < windows.size() && same < m_windows.size() && m_windows[same] == windows[same])
        ++same;
    if (same == windows.size() && same == m_windows.size())
        return;
    if (same < m_windows.size()) {
        beginRemoveRows({}, first + static_cast<int>(same),
                        first + static_cast<int>(m_windows.size()) - 1);
        // A window that comes back below is connected anew; without this its title changes would
        // be reported twice.
        for (qsizetype i = same; i < m_windows.size(); ++i)
            if (m_windows[i])
                disconnect(m_windows[i], nullptr, this, nullptr);
        m_windows.resize(same);
        endRemoveRows();
    }
    if (same < windows.size()) {
        beginInsertRows({}, first + static_cast<int>(same),
                        first + static_cast<int>(windows.size()) - 1);
        for (qsizetype i = same; i < windows.size(); ++i) {
            QWindow* window = windows[i];
            m_windows.append(window);
            connect(window, &QWindow::windowTitleChanged, this,
                    [this, window] { windowTitleChanged(window); });
        }
        endInsertRows();
    }
}

void AppMenuEntries::windowTitleChanged(QWindow* window) {
    // The row is looked up when the signal arrives, as earlier changes may have moved the window.
    const qsizetype at = m_windows.indexOf(window);
    if (at < 0)
        return;
    const QModelIndex changed = index(static_cast<int>(m_items.size() + at));
    emit dataChanged(changed, changed, {LabelRole});
}

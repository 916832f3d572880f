// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/clip_list_model.h"

#include "model/time_label.h"

#include <algorithm>

// Turns a project into display rows and serves them to QML through named roles. Each new project
// state is built into fresh rows and compared with those held: a different sequence of clip ids
// resets the model, otherwise only the rows that differ are replaced and signalled.
ClipListModel::ClipListModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<ClipListModel::Row> ClipListModel::rowsOf(const TrimProject& project) {
    std::vector<Row> rows;
    for (const TrimClip& clip : project.clips)
        rows.push_back({QString::fromStdString(clip.id.toString()),
                        QString::fromStdString(clip.url.filename().string()),
                        QString::fromStdString(timeLabel(clip.length())),
                        project.selected == clip.id});
    return rows;
}

void ClipListModel::show(const TrimProject& project) {
    std::vector<Row> rows = rowsOf(project);
    // Only ids are compared, in order. The four-iterator form also returns false for different
    // lengths, so the loop below can index both lists alike.
    const bool sameClips =
        std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
                   [](const Row& a, const Row& b) { return a.clipId == b.clipId; });
    if (!sameClips) {
        // The rows must change between the begin and end calls, so that views drop their old
        // indexes.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Moving the selection from row 0 to row 2 changes two selected flags, so two rows are
    // signalled and row 1 is left alone.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed);
    }
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case ClipIdRole:
        return row.clipId;
    case FileNameRole:
        return row.fileName;
    case LengthLabelRole:
        return row.lengthLabel;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

// QML delegates read the rows by these names, so renaming one breaks its bindings.
QHash<int, QByteArray> ClipListModel::roleNames() const {
    return {{ClipIdRole, "clipId"},
            {FileNameRole, "fileName"},
            {LengthLabelRole, "lengthLabel"},
            {SelectedRole, "selected"}};
}

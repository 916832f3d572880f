// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_project.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The clip strip's rows, one per clip in project order: what a tile shows and nothing
// more. The tool hands it each new state of the project.
class ClipListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A ToolView makes its own clip list.")

public:
    enum Role { ClipIdRole = Qt::UserRole + 1, FileNameRole, LengthLabelRole, SelectedRole };

    struct Row {
        QString clipId;
        QString fileName;
        QString lengthLabel;
        bool selected = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit ClipListModel(QObject* parent = nullptr);

    static std::vector<Row> rowsOf(const TrimProject& project);
    // Keeps the tiles when the same clips stay in the same order, so a tile being
    // pressed or dragged is not made again under the pointer.
    void show(const TrimProject& project);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> m_rows;
};

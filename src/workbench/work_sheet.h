// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/uuid.h"

#include <QMetaType>
#include <QString>

#include <functional>

// The record of the one modal sheet: the working sheet of a running operation, a message,
// or a question with one action. Every record made gets a fresh id, so two sheets with
// the same text are still two presentations; copies share it.
struct WorkSheet {
    Q_GADGET
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(bool working MEMBER working CONSTANT)
    Q_PROPERTY(QString actionTitle MEMBER actionTitle CONSTANT)
    Q_PROPERTY(bool hasAction READ hasAction CONSTANT)
    Q_PROPERTY(QString dismissTitle READ dismissTitle CONSTANT)

public:
    WorkSheet() = default;
    explicit WorkSheet(QString title, QString detail = {}, bool working = false,
                       QString actionTitle = {}, std::function<void()> action = {});

    Uuid id;
    QString title;
    QString detail;
    bool working = false;
    QString actionTitle;
    std::function<void()> action;
    // What follows a message once the user has read it ("Done"); not run when another
    // sheet replaces it.
    std::function<void()> dismissed;

    QString idText() const { return QString::fromStdString(id.toString()); }
    bool hasAction() const { return static_cast<bool>(action); }
    // The button bound to Escape: "Cancel" beside an action, "Done" on a plain message.
    QString dismissTitle() const;
};

Q_DECLARE_METATYPE(WorkSheet)

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether launching has finished: the welcome screen switches from its starting look to
// its buttons, and starts taking drops, when ready turns true. It turns true once.
class WelcomeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the one WelcomeState.")
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    using QObject::QObject;

    bool ready() const { return m_ready; }
    void setReady();

signals:
    void readyChanged();

private:
    bool m_ready = false;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// The warnings and critical messages Qt logs (QML's among them) while one lives, kept
// instead of printed; the handler before it is back when it goes. One at a time.
class WarningsCaught {
public:
    WarningsCaught() {
        QMutexLocker lock(&mutex());
        caught().clear();
        m_previous = qInstallMessageHandler(&WarningsCaught::handle);
    }
    ~WarningsCaught() { qInstallMessageHandler(m_previous); }
    WarningsCaught(const WarningsCaught&) = delete;
    WarningsCaught& operator=(const WarningsCaught&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex());
        return caught();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtWarningMsg && type != QtCriticalMsg)
            return;
        QMutexLocker lock(&mutex());
        caught().append(message);
    }
    static QMutex& mutex() {
        static QMutex shared;
        return shared;
    }
    static QStringList& caught() {
        static QStringList lines;
        return lines;
    }

    QtMessageHandler m_previous;
};

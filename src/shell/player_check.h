// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// Proves that the preview's player starts on this machine, in a short-lived child process
// of this program started once the first window has been drawn: loading libmpv and its
// hundred libraries would otherwise cost the start and stay resident in a session that
// never opens a clip. The app loads the library itself when the workspace first shows.
// The child loads the media libraries too, which the app loads on its first call into them.
class PlayerCheck : public QObject {
    Q_OBJECT

public:
    // The program's first argument that makes it the child: it starts a player, says why
    // it could not on its standard output, and ends (0 when it started).
    static constexpr const char* childOption = "--internal-player-check";
    static int runChild();

    explicit PlayerCheck(QObject* parent = nullptr);

    // Starts the child once a window of the app has drawn its first frame, or at once
    // when none is showing.
    void startAfterFirstFrame();

signals:
    // The player cannot start, with the reason.
    void failed(const QString& reason);

private:
    void start();
    void finished(int exitCode, QProcess::ExitStatus status);

    QProcess m_child;
    bool m_started = false;
};

// Tells the user, in a window and on standard error, that the app cannot start because of
// reason, with every other window of the app hidden, and ends the process with status 1.
[[noreturn]] void refuseToStart(const QString& reason);

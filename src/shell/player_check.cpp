// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/player_check.h"

#include "platform/base/process_settings.h"
#include "platform/media/av/media_libraries.h"
#include "platform/player/mpv_handle.h"
#include "tool/tool_descriptor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QQuickWindow>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

Q_LOGGING_CATEGORY(checkLog, "plontrim.start")

} // namespace

int PlayerCheck::runChild() {
    applyProcessSettings();
    try {
        // The media libraries too, which the app loads when it first opens a clip: a
        // machine without them learns it now, not from the first clip.
        loadMediaLibraries();
        MpvHandle probe = createMpvHandle();
    } catch (const std::exception& error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}

PlayerCheck::PlayerCheck(QObject* parent) : QObject(parent) {
    // mpv's own complaints, if any, stay where the app's would go.
    m_child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_child, &QProcess::finished, this, &PlayerCheck::finished);
    connect(&m_child, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A child that cannot be started says nothing about the player; the workspace
        // tries it again when it first shows.
        if (error == QProcess::FailedToStart)
            qCWarning(checkLog, "the player check did not start: %s",
                      qPrintable(m_child.errorString()));
    });
}

void PlayerCheck::startAfterFirstFrame() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->isVisible()) {
            connect(quick, &QQuickWindow::frameSwapped, this, &PlayerCheck::start,
                    Qt::SingleShotConnection);
            return;
        }
    }
    start();
}

void PlayerCheck::start() {
    if (m_started)
        return;
    m_started = true;
    m_child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childOption)});
}

void PlayerCheck::finished(int exitCode, QProcess::ExitStatus status) {
    if (status == QProcess::NormalExit && exitCode == 0)
        return;
    QString reason = QString::fromUtf8(m_child.readAllStandardOutput()).trimmed();
    if (reason.isEmpty())
        reason = status == QProcess::CrashExit ? tr("The player crashed while starting")
                                               : tr("The player didn’t start");
    emit failed(reason);
}

void refuseToStart(const QString& reason) {
    std::fprintf(stderr, "plontrim: %s\n", reason.toLocal8Bit().constData());
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->hide();
    QMessageBox::critical(nullptr, ToolDescriptor::name,
                          QCoreApplication::translate("AppStart", "%1 can’t start: %2")
                              .arg(ToolDescriptor::name, reason));
    std::exit(1);
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/export_notice.h"

#include "model/platform_words.h"
#include "platform/desktop/desktop_notifications.h"
#include "workbench/workbench.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

const QString revealAction = QStringLiteral("reveal");

// The tool's and the Workbench's own texts tell an export and its outcome apart; they are
// compared translated, as they are shown.
QString exportingTitle() {
    return QCoreApplication::translate("ToolView", "Exporting video");
}
QString savedTitle() {
    return QCoreApplication::translate("ToolView", "Video saved");
}
QString failedTitle() {
    return QCoreApplication::translate("Workbench", "Couldn’t finish");
}

} // namespace

ExportNotice::ExportNotice(Workbench& workbench, DesktopNotifications& notifications,
                           Check isActive, Alert alert, std::chrono::milliseconds threshold,
                           QObject* parent)
    : QObject(parent), m_workbench(workbench), m_notifications(notifications),
      m_isActive(std::move(isActive)), m_alert(std::move(alert)), m_threshold(threshold) {
    connect(&workbench, &Workbench::busyChanged, this, &ExportNotice::busyChanged);
    // The working sheet, which names the operation, goes up just after it starts.
    connect(&workbench, &Workbench::sheetChanged, this, [this] {
        const auto& sheet = m_workbench.sheet();
        if (m_workbench.busy() && sheet && sheet->working)
            m_exporting = sheet->title == exportingTitle();
    });
    connect(&notifications, &DesktopNotifications::actionInvoked, this,
            &ExportNotice::actionInvoked);
}

void ExportNotice::busyChanged() {
    if (m_workbench.busy()) {
        m_exporting = false;
        m_started.start();
        return;
    }
    if (!std::exchange(m_exporting, false))
        return;
    // The outcome's sheet is put up right after the operation stops being busy.
    const qint64 elapsed = m_started.elapsed();
    QTimer::singleShot(0, this, [this, elapsed] { ended(elapsed); });
}

void ExportNotice::ended(qint64 elapsedMs) {
    const auto& sheet = m_workbench.sheet();
    // No sheet: the export was cancelled.
    if (!sheet)
        return;
    if (sheet->title == savedTitle() && m_saved)
        m_saved(sheet->detail);
    if (elapsedMs < m_threshold.count() || m_isActive())
        return;
    ++m_tag;
    if (sheet->title == savedTitle()) {
        m_savedSheet = sheet->idText();
        m_reveal = sheet->action;
        m_notifications.notify(
            m_tag, sheet->title, sheet->detail,
            {{revealAction,
              QCoreApplication::translate("PlatformWords", PlatformWords::revealSavedFile)}});
    } else if (sheet->title == failedTitle()) {
        m_notifications.notify(m_tag, sheet->title, sheet->detail, {});
    } else {
        return;
    }
    m_alert();
}

void ExportNotice::actionInvoked(int tag, const QString& action) {
    if (tag != m_tag || action != revealAction || !m_reveal)
        return;
    // While the saved video's sheet is up, its own action shows the file and takes it down.
    const auto& sheet = m_workbench.sheet();
    if (sheet && sheet->idText() == m_savedSheet)
        m_workbench.sheetAction();
    else
        m_reveal();
}

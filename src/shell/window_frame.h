// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QRect>
#include <QSettings>
#include <QString>

class QWindow;

// A window's frame kept in the settings under a name, so that the window comes back where
// the user left it on the next run.
class WindowFrame {
public:
    WindowFrame(QSettings& settings, QString name);

    // Applies the saved frame, no smaller than the window's minimum size. False, changing
    // nothing, when nothing usable is saved: no frame, or one on no screen of this desktop.
    bool restore(QWindow& window) const;
    void save(const QWindow& window);

    const QString& name() const { return m_name; }

private:
    QSettings& m_settings;
    QString m_name;
};

// The frame a window of `size` (with `margins` of decoration around it) takes in the middle
// of `area`: shrunk to fit where it is larger, never below `minimum`, and where even its
// minimum does not fit, its top left corner stays in the area.
QRect centredFrame(QSize size, QSize minimum, QMargins margins, const QRect& area);

// Puts the window in the middle of the available area of its screen, fitted to it.
void centreWindow(QWindow& window);

#pragma once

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

// Puts the window in the middle of the available area of its screen.
void centreWindow(QWindow& window);

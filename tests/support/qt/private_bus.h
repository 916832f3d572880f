#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A session bus of a test's own, for the length of the test, so that nothing on the
// machine's own bus is asked or answers.
class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ready() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }
    // A connection of its own under name; disconnect it with QDBusConnection::disconnectFromBus.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/launch_token.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <utility>
#include <vector>

// One running PlonTrim per session. The first instance owns a well-known name on the
// session bus and answers the freedesktop application interface there (Activate, Open);
// a later launch hands its files, or its wish to be seen, to that instance and ends.
// Without a session bus every launch runs alone.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    using Files = std::vector<std::filesystem::path>;

    static inline const QString serviceName = QStringLiteral("org.plontools.PlonTrim");
    static inline const QString objectPath = QStringLiteral("/org/plontools/PlonTrim");

    explicit SingleInstance(QDBusConnection bus, QString service = serviceName,
                            QString path = objectPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance that owns the name, or, when another owns it, passes files to
    // it (Open) or, with none, asks it to come forward (Activate). True when another
    // instance took the launch over and this one should end; false when this one runs,
    // owning the name or alone. The launch's token goes with the request.
    bool claimOrHandOver(const Files& files, const LaunchToken& token = {});

    // This instance owns the name.
    bool owner() const { return m_owner; }

    // Called by the bus adaptor with the call's platform data.
    void activate(const QVariantMap& platformData);
    void openUris(const QStringList& uris, const QVariantMap& platformData);

    // The token of the request being signalled, taken once: empty when it came without one.
    LaunchToken takeLaunchToken() { return std::exchange(m_token, {}); }

signals:
    // Another launch, or the desktop, asks to open these local files.
    void openRequested(const Files& files);
    // Another launch without files, or the desktop, asks for a window.
    void activateRequested();

private:
    bool handOver(const Files& files, const LaunchToken& token);

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    bool m_owner = false;
    bool m_registered = false;
    LaunchToken m_token;
};

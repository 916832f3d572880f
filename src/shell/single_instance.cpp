// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/single_instance.h"

#include "shell/application_adaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace {

constexpr const char* applicationInterface = "org.freedesktop.Application";
// A running instance that does not answer by then is taken to be stuck; this launch runs.
constexpr int handOverTimeoutMs = 10000;

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString service, QString path, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service)),
      m_path(std::move(path)) {
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() {
    if (m_owner)
        m_bus.unregisterService(m_service);
    if (m_registered)
        m_bus.unregisterObject(m_path);
}

bool SingleInstance::claimOrHandOver(const Files& files, const LaunchToken& token) {
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // The object answers before the name is taken, so a launch that finds the name finds
    // the interface behind it.
    m_registered = m_bus.registerObject(m_path, this, QDBusConnection::ExportAdaptors);
    if (!m_registered)
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(m_service, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owner = true;
        return false;
    }
    m_bus.unregisterObject(m_path);
    m_registered = false;
    return handOver(files, token);
}

bool SingleInstance::handOver(const Files& files, const LaunchToken& token) {
    QDBusMessage call;
    if (files.empty()) {
        call = QDBusMessage::createMethodCall(m_service, m_path, applicationInterface,
                                              QStringLiteral("Activate"));
        call << token.platformData();
    } else {
        QStringList uris;
        for (const std::filesystem::path& file : files)
            uris << QUrl::fromLocalFile(QString::fromStdU16String(file.u16string())).toString();
        call = QDBusMessage::createMethodCall(m_service, m_path, applicationInterface,
                                              QStringLiteral("Open"));
        call << uris << token.platformData();
    }
    // Events go on while waiting, so an instance in this same process can still answer.
    const QDBusMessage answer = m_bus.call(call, QDBus::BlockWithGui, handOverTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::activate(const QVariantMap& platformData) {
    m_token = LaunchToken::fromPlatformData(platformData);
    emit activateRequested();
}

void SingleInstance::openUris(const QStringList& uris, const QVariantMap& platformData) {
    m_token = LaunchToken::fromPlatformData(platformData);
    // Only local files are opened; other addresses are not ours to fetch.
    Files files;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdU16String());
    }
    if (files.empty())
        emit activateRequested();
    else
        emit openRequested(files);
}

#include "shell/application_adaptor.h"

#include "shell/single_instance.h"

ApplicationAdaptor::ApplicationAdaptor(SingleInstance* instance)
    : QDBusAbstractAdaptor(instance), m_instance(instance) {}

void ApplicationAdaptor::Activate(const QVariantMap&) {
    m_instance->activate();
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap&) {
    m_instance->openUris(uris);
}

void ApplicationAdaptor::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
    m_instance->activate();
}

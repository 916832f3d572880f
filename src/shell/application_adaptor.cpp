// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/application_adaptor.h"

#include "shell/single_instance.h"

// Passes each bus call straight to the SingleInstance, which is also the QObject parent, so the
// adaptor is destroyed with it. ActivateAction drops the action's name and parameters and does the
// same as Activate.
ApplicationAdaptor::ApplicationAdaptor(SingleInstance* instance)
    : QDBusAbstractAdaptor(instance), m_instance(instance) {}

void ApplicationAdaptor::Activate(const QVariantMap& platformData) {
    m_instance->activate(platformData);
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& platformData) {
    m_instance->openUris(uris, platformData);
}

void ApplicationAdaptor::ActivateAction(const QString&, const QVariantList&,
                                        const QVariantMap& platformData) {
    m_instance->activate(platformData);
}

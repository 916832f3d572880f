// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QUrl>

// The maker's website, which the welcome and about screens link to.
namespace PlonWebsite {

inline const QString address = QStringLiteral("https://plontools.org/");

// The name the link shows: the address's host.
inline QString host() {
    return QUrl(address).host();
}

} // namespace PlonWebsite

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/media_drop_rules.h"

#include <algorithm>

// Tests each URL with QUrl::isLocalFile: one method stops at the first match for a yes or no, the
// other copies every match. No URLs gives false and an empty list.
bool MediaDropRules::carriesFiles(const QList<QUrl>& urls) {
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QList<QUrl> MediaDropRules::fileUrls(const QList<QUrl>& urls) {
    QList<QUrl> files;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(files),
                 [](const QUrl& url) { return url.isLocalFile(); });
    return files;
}

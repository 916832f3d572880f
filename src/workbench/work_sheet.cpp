// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/work_sheet.h"

#include <utility>

// The id is not passed in but comes from its own default, and dismissed starts empty for the
// caller to fill, as Workbench::report() does.
WorkSheet::WorkSheet(QString title, QString detail, bool working, QString actionTitle,
                     std::function<void()> action)
    : title(std::move(title)), detail(std::move(detail)), working(working),
      actionTitle(std::move(actionTitle)), action(std::move(action)) {}

QString WorkSheet::dismissTitle() const {
    return hasAction() ? QStringLiteral("Cancel") : QStringLiteral("Done");
}

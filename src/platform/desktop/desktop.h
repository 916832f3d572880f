// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The desktop operations the program needs from the platform: the open and save panels,
// the file manager, the browser, the alert sound and the application icon. Callers hold
// this interface so that their flows can run against a scripted desktop in tests.
// Everything here is called on the main thread.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The modal open panel for several files with the given lower-case extensions, all
    // shown together in any letter case. The chosen files in the panel's order, or none
    // when the panel was not confirmed.
    virtual std::optional<std::vector<std::filesystem::path>>
    chooseOpen(const std::vector<std::string>& extensions) = 0;

    // The modal save panel, proposing a file name, offering one filter per given lower-case
    // extension with the proposed name's own selected, able to create folders. The chosen
    // file, or none when the panel was not confirmed.
    virtual std::optional<std::filesystem::path>
    chooseSave(const QString& proposedName, const std::vector<std::string>& extensions) = 0;

    // Shows the file selected in the file manager.
    virtual void reveal(const std::filesystem::path& file) = 0;

    // Opens a web address in the browser.
    virtual void openUrl(const QString& address) = 0;

    // The system alert sound.
    virtual void beep() = 0;

    // The application's icon; null when it is missing.
    virtual QIcon applicationIcon() const = 0;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A fresh folder under /tmp that every user can enter and search, for a test that runs a
// program as another user: the build tree may sit under a folder only its owner can
// enter, so whatever such a program needs is copied in here. Removed with the object.
class PublicFolder {
public:
    // None, with the reason in `whyNot`, when /tmp cannot hold programs (mounted noexec).
    static std::optional<PublicFolder> make(std::string& whyNot);

    PublicFolder(PublicFolder&& other) noexcept;
    PublicFolder& operator=(PublicFolder&&) = delete;
    PublicFolder(const PublicFolder&) = delete;
    PublicFolder& operator=(const PublicFolder&) = delete;
    ~PublicFolder();

    const std::filesystem::path& path() const { return m_path; }

    // Copies `file` in under its own name, readable by all (and runnable, for a program).
    std::filesystem::path copyIn(const std::filesystem::path& file, bool executable = false) const;

private:
    explicit PublicFolder(std::filesystem::path path) : m_path(std::move(path)) {}

    std::filesystem::path m_path;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <type_traits>
#include <utility>

// Where access to files the user granted is asked for. On this platform there is no
// sandbox: its own grants nothing and has nothing to stop, but every use is paired so that
// a sandboxed platform only has to fill in the two calls. Tests put one of their own in
// place to watch the pairing. Called from any thread.
class FileAccessGrants {
public:
    virtual ~FileAccessGrants() = default;
    // Whether access was granted.
    virtual bool start(const std::filesystem::path& url) = 0;
    virtual void stop(const std::filesystem::path& url) = 0;
};

// Asks `grants` from now on, or the platform's own for null; returns the one asked before.
// Access already held is stopped where it was started.
FileAccessGrants* useFileAccessGrants(FileAccessGrants* grants);

// Access to a file the user granted, from construction until stop() or destruction; stopped
// only when it was granted.
class FileAccess {
public:
    explicit FileAccess(std::filesystem::path url);
    ~FileAccess() { stop(); }
    FileAccess(FileAccess&& other) noexcept;
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;
    FileAccess& operator=(FileAccess&&) = delete;

    const std::filesystem::path& url() const { return m_url; }
    bool granted() const { return m_grants != nullptr; }
    // Ends access now, if it is held.
    void stop();

private:
    std::filesystem::path m_url;
    FileAccessGrants* m_grants = nullptr; // the one that granted it; null when none did
};

// Runs `operation` with access to `url` held, and returns its result or passes its failure
// on, access stopped either way.
template <class Operation>
auto withFileAccess(const std::filesystem::path& url, Operation&& operation)
    -> std::invoke_result_t<Operation> {
    const FileAccess access(url);
    return std::forward<Operation>(operation)();
}

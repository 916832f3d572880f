// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/file_access.h"

#include <atomic>

namespace {

// No sandbox here: every readable file is already accessible, so nothing is granted and
// there is nothing to stop.
class PlatformGrants : public FileAccessGrants {
public:
    bool start(const std::filesystem::path&) override { return false; }
    void stop(const std::filesystem::path&) override {}
};

PlatformGrants platformGrants;
std::atomic<FileAccessGrants*> currentGrants{&platformGrants};

} // namespace

FileAccessGrants* useFileAccessGrants(FileAccessGrants* grants) {
    FileAccessGrants* previous = currentGrants.exchange(grants ? grants : &platformGrants);
    return previous == &platformGrants ? nullptr : previous;
}

FileAccess::FileAccess(std::filesystem::path url) : m_url(std::move(url)) {
    FileAccessGrants* grants = currentGrants.load();
    if (grants->start(m_url))
        m_grants = grants;
}

FileAccess::FileAccess(FileAccess&& other) noexcept
    : m_url(std::move(other.m_url)), m_grants(std::exchange(other.m_grants, nullptr)) {}

void FileAccess::stop() {
    if (FileAccessGrants* grants = std::exchange(m_grants, nullptr))
        grants->stop(m_url);
}

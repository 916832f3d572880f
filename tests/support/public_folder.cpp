// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/public_folder.h"

#include <stdexcept>
#include <string>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

// Makes a temporary folder that other users can enter and removes it with the object. A non-empty
// path marks ownership, so a moved-from object removes nothing. make throws when the folder cannot
// be set up, but returns none with a reason on a noexec mount.
std::optional<PublicFolder> PublicFolder::make(std::string& whyNot) {
    std::string pattern = "/tmp/plontrim-public.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp in /tmp");
    // Owned from here on, so a throw or the early return below removes the folder.
    PublicFolder folder{fs::path(pattern)};
    // mkdtemp makes it 0700; others must search it and everything in it.
    fs::permissions(folder.m_path, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    struct statvfs mount {};
    if (statvfs(folder.m_path.c_str(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0) {
        whyNot = "/tmp is mounted noexec: a program copied there cannot run";
        return std::nullopt;
    }
    return folder;
}

PublicFolder::PublicFolder(PublicFolder&& other) noexcept : m_path(std::move(other.m_path)) {
    // A moved-from path has no guaranteed value; left as it was, it could make both objects delete
    // the folder.
    other.m_path.clear();
}

PublicFolder::~PublicFolder() {
    if (m_path.empty())
        return;
    // Taking an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path PublicFolder::copyIn(const fs::path& file, bool executable) const {
    const fs::path copy = m_path / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read;
    if (executable)
        perms |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // copy_file brings the source's mode along, so the mode is set outright.
    fs::permissions(copy, perms);
    return copy;
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/fixtures.h"

#include "support/process.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds an exclusive lock on a file for the life of the object.
class FileLock {
public:
    explicit FileLock(const fs::path& path) : m_fd(open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
        if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + path.string());
    }
    ~FileLock() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

// Mount points at or below a folder, deepest first. A test that mounts a file system of its
// own and is then killed leaves it mounted, and the folder could not be made afresh.
std::vector<fs::path> mountsBelow(const fs::path& folder) {
    std::vector<fs::path> found;
    std::ifstream table("/proc/self/mountinfo");
    const std::string prefix = folder.string();
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        // The table writes a space, tab, newline and backslash as octal escapes.
        std::string decoded;
        for (size_t at = 0; at < point.size(); ++at) {
            if (point[at] == '\\' && at + 3 < point.size()) {
                decoded += static_cast<char>(std::stoi(point.substr(at + 1, 3), nullptr, 8));
                at += 3;
            } else {
                decoded += point[at];
            }
        }
        if (decoded == prefix || decoded.rfind(prefix + "/", 0) == 0)
            found.emplace_back(decoded);
    }
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
    return found;
}

} // namespace

fs::path fixture(const std::string& name) {
    return fixture(name, FixtureVariant{});
}

fs::path fixture(const std::string& name, const FixtureVariant& variant) {
    const fs::path directory = PLONTRIM_FIXTURE_DIR;
    const fs::path recipe = fs::path(PLONTRIM_FIXTURE_RECIPES) / (name + ".sh");
    if (!fs::exists(recipe))
        throw std::runtime_error("no fixture recipe " + recipe.string());
    const std::string fileName = variant.tag.empty()
                                     ? name
                                     : fs::path(name).stem().string() + "." + variant.tag +
                                           fs::path(name).extension().string();
    const fs::path target = directory / fileName;
    fs::create_directories(directory);
    FileLock lock(directory / (fileName + ".lock"));
    // A recipe newer than its file means the recipe changed: make it again.
    if (fs::exists(target) && fs::last_write_time(target) >= fs::last_write_time(recipe))
        return target;
    const fs::path partial = directory / ("partial-" + fileName);
    fs::remove(partial);
    std::vector<std::string> command{"env"};
    for (const auto& [setting, value] : variant.settings)
        command.push_back(setting + "=" + value);
    command.insert(command.end(), {"bash", recipe.string(), partial.string()});
    ProcessResult made = runProcess(command);
    if (made.exitCode != 0 || !fs::exists(partial))
        throw std::runtime_error("fixture recipe " + fileName + " failed:\n" + made.err);
    fs::rename(partial, target);
    return target;
}

fs::path scratchDirectory(const std::string& testName) {
    const fs::path directory = fs::path(PLONTRIM_FIXTURE_DIR).parent_path() / "scratch" / testName;
    for (const fs::path& mounted : mountsBelow(directory))
        ::umount2(mounted.c_str(), MNT_DETACH);
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

#include "support/fixtures.h"

#include "support/process.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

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
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

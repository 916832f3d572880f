#include "support/file_systems.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

dev_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

fs::path folderOnAnotherFileSystem(const fs::path& folder) {
    for (const fs::path& candidate :
         {fs::temp_directory_path(), fs::path("/dev/shm"), fs::path("/tmp")})
        if (fs::is_directory(candidate) && ::access(candidate.c_str(), W_OK) == 0 &&
            deviceOf(candidate) != deviceOf(folder))
            return candidate;
    return {};
}

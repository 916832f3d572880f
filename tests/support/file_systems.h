#pragma once

#include <filesystem>

// A writable folder on another file system than `folder` (the temporary directory,
// /dev/shm or /tmp, the first that is), or an empty path when there is none.
std::filesystem::path folderOnAnotherFileSystem(const std::filesystem::path& folder);

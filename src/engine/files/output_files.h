#pragma once

#include <filesystem>
#include <stop_token>
#include <type_traits>
#include <utility>

// Access to a file the user granted, held while the operation runs. On this platform
// there is no sandbox: starting grants nothing extra and there is nothing to stop, but
// the pairing is kept so a sandboxed platform only has to fill in the two calls.
bool startAccessingFile(const std::filesystem::path& url);
void stopAccessingFile(const std::filesystem::path& url);

template <class Operation>
auto withFileAccess(const std::filesystem::path& url, Operation&& operation)
    -> std::invoke_result_t<Operation> {
    struct Access {
        const std::filesystem::path& url;
        bool granted;
        ~Access() {
            if (granted)
                stopAccessingFile(url);
        }
    } access{url, startAccessingFile(url)};
    return std::forward<Operation>(operation)();
}

// A fresh name in the temporary directory: "plon-" + a new UUID + the destination's
// extension as spelled. Creates no file.
std::filesystem::path stagedFile(const std::filesystem::path& destination);

// Throws ToolError unless the destination's folder exists and a new file can be made in
// it: "Can’t save in the folder “NAME”: " and the system's reason. Run before an export
// starts and again at installation, since the folder can change meanwhile.
void checkDestinationFolder(const std::filesystem::path& destination);

// Moves the staged file to the destination, or to "stem 2.ext" … "stem 10000.ext" beside
// it, never replacing an existing file; returns where it landed. Cancellation is checked
// before the first move and between attempts; the folder is checked before the first. The staged
// file is left for its owner to remove when this fails.
std::filesystem::path installOutput(const std::filesystem::path& staged,
                                    const std::filesystem::path& destination,
                                    const std::stop_token& stop);

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a fuzz target over the files named on the command line (folders: every file in
// them), once each, so that a corpus stays tested without a fuzzing engine. Under
// AddressSanitizer a single allocation of 256 MiB or more ends the run, as it does under
// libFuzzer's -malloc_limit_mb=256.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unistd.h>
#include <vector>

// g++ says it builds with AddressSanitizer one way, clang another.
#if defined(__SANITIZE_ADDRESS__)
#define REPLAY_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REPLAY_WITH_ASAN 1
#endif
#endif

#if defined(REPLAY_WITH_ASAN)
// The sanitizer runtime's hook, which libFuzzer uses too (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Called once before the first input, as libFuzzer does, by a target that defines it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

#if defined(REPLAY_WITH_ASAN)
constexpr size_t mallocLimit = size_t{256} << 20;

void checkMalloc(const volatile void*, size_t size) {
    if (size >= mallocLimit) {
        // No stream here: it might allocate inside the allocator's hook.
        const char message[] = "replay: a single allocation of 256 MiB or more\n";
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        std::abort();
    }
}

void ignoreFree(const volatile void*) {}
#endif

void replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char* argv[]) {
#if defined(REPLAY_WITH_ASAN)
    __sanitizer_install_malloc_and_free_hooks(checkMalloc, ignoreFree);
#endif
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument = argv[i];
        if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argument)) {
                if (entry.is_regular_file()) {
                    replay(entry.path());
                    ++count;
                }
            }
        } else if (std::filesystem::exists(argument)) {
            replay(argument);
            ++count;
        } else {
            std::cerr << argv[0] << ": no such input " << argument << "\n";
            return 2;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    return count ? 0 : 2;
}

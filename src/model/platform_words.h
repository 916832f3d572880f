#pragma once

// The few texts that name the platform the program runs on. Each build shows its own
// platform's words; every other text of the program is the same everywhere.
namespace PlatformWords {

#ifdef __APPLE__
inline constexpr const char* revealSavedFile = "Reveal in Finder";
inline constexpr const char* cannotExportCombination =
    "macOS can’t export this combination of clips.";
inline constexpr const char* filesStayLocal = "Your files never leave your Mac.";
#else
inline constexpr const char* revealSavedFile = "Show in Folder";
inline constexpr const char* cannotExportCombination =
    "PlonTrim can’t export this combination of clips.";
inline constexpr const char* filesStayLocal = "Your files never leave your computer.";
#endif

} // namespace PlatformWords

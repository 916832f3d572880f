// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/user_mime_types.h"

#include "support/fixtures.h"

#include <cstdlib>
#include <fstream>

// Points XDG_DATA_HOME at a scratch directory holding a one-line MIME database, and puts the
// variable back on destruction. An unset variable leaves m_previous empty, so the destructor can
// tell it from one set to an empty string.
UserM4vType::UserM4vType(const std::string& testName, const std::string& type) {
    const std::filesystem::path home = scratchDirectory(testName);
    std::filesystem::create_directories(home / "mime");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // environment points at it.
    std::ofstream(home / "mime/globs2") << "50:" << type << ":*.m4v\n";
    // Copied into a string now, since setenv may invalidate the pointer getenv returned.
    if (const char* previous = std::getenv("XDG_DATA_HOME"))
        m_previous = previous;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
}

UserM4vType::~UserM4vType() {
    if (m_previous)
        setenv("XDG_DATA_HOME", m_previous->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

// While alive, the user's own MIME database (XDG_DATA_HOME) maps "*.m4v" to `type`, so
// that a fresh look-up of the system's video types would end with it. Restores the
// environment when it dies.
class UserM4vType {
public:
    UserM4vType(const std::string& testName, const std::string& type);
    ~UserM4vType();
    UserM4vType(const UserM4vType&) = delete;
    UserM4vType& operator=(const UserM4vType&) = delete;

private:
    std::optional<std::string> m_previous;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// A random (version 4) UUID; its text is the upper-case 8-4-4-4-12 form.
class Uuid {
public:
    // A fresh random identity.
    Uuid();
    // The UUID written as text, in either case; none for anything else.
    static std::optional<Uuid> fromString(const std::string& text);

    std::string toString() const;
    const std::array<uint8_t, 16>& bytes() const { return m_bytes; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    explicit Uuid(const std::array<uint8_t, 16>& bytes) : m_bytes(bytes) {}
    std::array<uint8_t, 16> m_bytes;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/uuid.h"

#include <random>

// Fills sixteen bytes with random bits, four per draw, then overwrites the version and variant
// bits, and converts such values to and from text. Parsing checks only the layout and the digits,
// not the version, so it also accepts UUIDs of other kinds. Text from toString parses back to an
// equal value.
Uuid::Uuid() {
    // random_device reads the kernel's generator; it is not a seeded sequence.
    thread_local std::random_device device;
    for (size_t i = 0; i < m_bytes.size(); i += 4) {
        uint32_t word = device();
        for (size_t k = 0; k < 4; ++k)
            m_bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    m_bytes[6] = static_cast<uint8_t>((m_bytes[6] & 0x0f) | 0x40); // version 4
    m_bytes[8] = static_cast<uint8_t>((m_bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
}

std::optional<Uuid> Uuid::fromString(const std::string& text) {
    if (text.size() != 36)
        return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        // The hyphen positions of the 8-4-4-4-12 form. Each group between them has an even length,
        // so reading text[i + 1] below never crosses a hyphen or the end, and the 32 digits fill
        // exactly 16 bytes.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        int high = nibble(text[i]), low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[byte++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        // Counted in bytes, not characters: four bytes make eight digits, so the hyphens land at
        // text positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[m_bytes[i] >> 4];
        text += digits[m_bytes[i] & 0x0f];
    }
    return text;
}

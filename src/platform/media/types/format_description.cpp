// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/format_description.h"

#include <utility>

// Reads the code from its top byte down into four characters, and wraps format contents in a
// shared constant object.
std::string fourCharCodeText(FourCharCode code) {
    std::string text(4, '.');
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<char>((code >> (24 - 8 * i)) & 0xff);
        // Bytes from 0x80 up fail one of these tests whether char is signed or not.
        if (byte >= 0x20 && byte < 0x7f)
            text[static_cast<size_t>(i)] = byte;
    }
    return text;
}

CMFormatDescription::CMFormatDescription(FormatDescriptionContent content)
    : m_content(std::make_shared<const FormatDescriptionContent>(std::move(content))) {}

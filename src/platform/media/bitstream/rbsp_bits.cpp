// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/rbsp_bits.h"

#include <algorithm>

// Converts NAL unit payloads between their stored and unescaped forms, and reads and writes the
// bit fields inside them. The three conversion functions track the current run of zero bytes in
// the same way, so offsets found by one agree with the bytes produced by another. The reader
// advances a bit position over bytes it does not own; the writer gathers bits in an accumulator
// and moves them out as whole bytes, until take() hands over the result. Both throw BitstreamError
// on input they cannot represent.
std::vector<uint8_t> unescapeRbsp(std::span<const uint8_t> stored, size_t limit) {
    std::vector<uint8_t> rbsp;
    rbsp.reserve(std::min(stored.size(), limit));
    int zeros = 0;
    for (size_t at = 0; at < stored.size() && rbsp.size() < limit; ++at) {
        const uint8_t byte = stored[at];
        // The run restarts after a dropped 03, so in 00 00 03 03 the second 03 is payload and is
        // kept.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(byte);
    }
    return rbsp;
}

// Counts payload bytes as unescapeRbsp would yield them: in 00 00 03 01, offset 2 gives index 3,
// since the 03 is passed over before the comparison. An offset at or past the payload's end gives
// stored.size().
size_t storedOffset(std::span<const uint8_t> stored, size_t offset) {
    size_t payload = 0;
    int zeros = 0;
    for (size_t at = 0; at < stored.size(); ++at) {
        const uint8_t byte = stored[at];
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        if (payload == offset)
            return at;
        zeros = byte == 0 ? zeros + 1 : 0;
        ++payload;
    }
    return stored.size();
}

std::vector<uint8_t> escapeRbsp(std::span<const uint8_t> rbsp) {
    std::vector<uint8_t> stored;
    stored.reserve(rbsp.size() + rbsp.size() / 64 + 2);
    int zeros = 0;
    for (const uint8_t byte : rbsp) {
        // The inserted 03 breaks the run, and the current byte then starts a new one: four zeros
        // become 00 00 03 00 00, and the final 03 is added below.
        if (zeros >= 2 && byte <= 3) {
            stored.push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        stored.push_back(byte);
    }
    // A payload ending in zeros (cabac_zero_words) must not run into the next start code.
    if (!stored.empty() && stored.back() == 0)
        stored.push_back(3);
    return stored;
}

uint32_t RbspReader::bits(int count) {
    if (count < 0 || count > 32)
        throw BitstreamError("a field wider than 32 bits");
    if (m_position + static_cast<size_t>(count) > size())
        throw BitstreamError("a field runs past the end of its payload");
    uint64_t value = 0;
    for (int left = count; left > 0;) {
        const size_t byte = m_position / 8;
        const int offset = static_cast<int>(m_position % 8);
        // Takes no more than the current byte still holds: 5 bits read from position 6 come as 2
        // bits, then the top 3 of the next byte.
        const int take = std::min(8 - offset, left);
        const uint32_t chunk = (m_data[byte] >> (8 - offset - take)) & ((1u << take) - 1);
        value = (value << take) | chunk;
        m_position += static_cast<size_t>(take);
        left -= take;
    }
    return static_cast<uint32_t>(value);
}

uint32_t RbspReader::ue() {
    int zeros = 0;
    while (!flag())
        if (++zeros > 31)
            throw BitstreamError("an Exp-Golomb code longer than 32 bits");
    if (zeros == 0)
        return 0;
    // For 00101, two zeros give a base of 3 and the suffix 01 adds 1, so the value is 4. With at
    // most 31 zeros, the largest result is 2^32 - 2.
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + bits(zeros));
}

int32_t RbspReader::se() {
    const uint32_t code = ue();
    // That limit in ue() keeps code + 1 from wrapping and the half within int32_t. Codes 1, 2, 3,
    // 4 give 1, -1, 2, -2.
    const auto magnitude = static_cast<int32_t>((code + 1) / 2);
    return (code & 1) ? magnitude : -magnitude;
}

void RbspReader::skip(size_t count) {
    if (m_position + count > size())
        throw BitstreamError("a field runs past the end of its payload");
    m_position += count;
}

void RbspWriter::bits(uint32_t value, int count) {
    if (count < 0 || count > 32)
        throw BitstreamError("a field wider than 32 bits");
    if (count == 0)
        return;
    // Shifting a 32-bit one by 32 is undefined, so a full-width value goes in without a mask.
    const uint64_t masked = count == 32 ? value : value & ((uint32_t{1} << count) - 1);
    m_accumulator = (m_accumulator << count) | masked;
    m_pending += count;
    // Fewer than 8 bits stay pending after each call, so even 32 more fit the 64-bit accumulator.
    while (m_pending >= 8) {
        m_pending -= 8;
        m_bytes.push_back(static_cast<uint8_t>(m_accumulator >> m_pending));
    }
    m_accumulator &= (uint64_t{1} << m_pending) - 1;
}

void RbspWriter::ue(uint32_t value) {
    // Widened first, as adding 1 to the largest uint32_t would wrap to 0. For 4 the code is 101
    // and the length 2, written as 00, 1, 01.
    const uint64_t code = uint64_t{value} + 1;
    int length = 0;
    while ((code >> (length + 1)) != 0)
        ++length;
    bits(0, length);
    // The code is length + 1 bits long: its leading one, then `length` bits.
    bits(1, 1);
    bits(static_cast<uint32_t>(code), length);
}

void RbspWriter::se(int32_t value) {
    // Its code would not fit the 32 bits of ue(v); no field of the syntax takes it.
    if (value == INT32_MIN)
        throw BitstreamError("a signed code out of range");
    const int64_t wide = value;
    ue(static_cast<uint32_t>(wide > 0 ? 2 * wide - 1 : -2 * wide));
}

void RbspWriter::copy(std::span<const uint8_t> from, size_t begin, size_t end) {
    if (end > from.size() * 8 || begin > end)
        throw BitstreamError("a copied range runs past the end of its payload");
    RbspReader reader(from);
    reader.skip(begin);
    size_t left = end - begin;
    // Up to the reader's next byte boundary, then whole bytes, then the rest.
    const int head = static_cast<int>(std::min<size_t>((8 - begin % 8) % 8, left));
    bits(reader.bits(head), head);
    left -= static_cast<size_t>(head);
    const size_t first = reader.position() / 8;
    const size_t whole = left / 8;
    if (m_pending == 0) {
        m_bytes.insert(m_bytes.end(), from.begin() + static_cast<ptrdiff_t>(first),
                       from.begin() + static_cast<ptrdiff_t>(first + whole));
    } else {
        // Each byte lands across two: the pending bits, then its high part.
        m_bytes.reserve(m_bytes.size() + whole + 1);
        // bits() clears everything above the pending bits, so the accumulator holds just those.
        // With 3 pending, each output byte takes them plus the top 5 bits of the source byte, and
        // its low 3 bits wait in turn; m_pending therefore stays the same throughout.
        uint32_t pending = static_cast<uint32_t>(m_accumulator);
        for (size_t byte = first; byte < first + whole; ++byte) {
            m_bytes.push_back(
                static_cast<uint8_t>((pending << (8 - m_pending)) | (from[byte] >> m_pending)));
            pending = from[byte] & ((1u << m_pending) - 1);
        }
        m_accumulator = pending;
    }
    left -= whole * 8;
    reader.skip(whole * 8);
    bits(reader.bits(static_cast<int>(left)), static_cast<int>(left));
}

void RbspWriter::align(bool ones) {
    const int fill = (8 - m_pending) % 8;
    bits(ones ? 0xff : 0, fill);
}

std::vector<uint8_t> RbspWriter::take() {
    // Padding moves the pending bits into m_bytes and leaves m_pending at 0, so the writer can
    // start afresh afterwards.
    align(false);
    std::vector<uint8_t> bytes = std::move(m_bytes);
    m_bytes.clear();
    return bytes;
}

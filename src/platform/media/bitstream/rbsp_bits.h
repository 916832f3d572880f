// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Bit-level reading and writing of the payload of H.264 NAL units (its RBSP): fixed-width
// fields, Exp-Golomb codes, and the emulation prevention bytes that keep a payload from
// looking like a start code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// A syntax element that runs past the end of its payload, or a code no valid stream has.
class BitstreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The payload of a NAL unit as stored (header byte included), without its emulation
// prevention bytes (the 03 of every 00 00 03); its first `limit` bytes only, if given.
std::vector<uint8_t> unescapeRbsp(std::span<const uint8_t> stored, size_t limit = SIZE_MAX);
// Where byte `offset` of the payload lies in its stored form.
size_t storedOffset(std::span<const uint8_t> stored, size_t offset);
// The stored form of a payload: 03 after every 00 00 that precedes a byte up to 03, and
// after a final 00.
std::vector<uint8_t> escapeRbsp(std::span<const uint8_t> rbsp);

class RbspReader {
public:
    explicit RbspReader(std::span<const uint8_t> rbsp) : m_data(rbsp) {}

    uint32_t bits(int count); // up to 32
    bool flag() { return bits(1) != 0; }
    uint32_t ue();
    int32_t se();
    void skip(size_t count);
    size_t position() const { return m_position; }
    size_t size() const { return m_data.size() * 8; }

private:
    std::span<const uint8_t> m_data;
    size_t m_position = 0; // in bits
};

class RbspWriter {
public:
    void bits(uint32_t value, int count); // the low `count` bits, up to 32
    void flag(bool value) { bits(value ? 1 : 0, 1); }
    void ue(uint32_t value);
    void se(int32_t value);
    // Bits [begin, end) of `from`, in order.
    void copy(std::span<const uint8_t> from, size_t begin, size_t end);
    // Fills the current byte with ones or zeros.
    void align(bool ones);
    size_t position() const { return m_bytes.size() * 8 + m_pending; }
    // The bytes written; a last partial byte is padded with zeros.
    std::vector<uint8_t> take();

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_accumulator = 0; // the low m_pending bits are not yet in m_bytes
    int m_pending = 0;
};

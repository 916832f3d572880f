#include "support/sample_entry_boxes.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace sample_entry_boxes {

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t bigEndian(const Bytes& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

struct Box {
    std::string type;
    size_t start = 0;   // of the header
    size_t payload = 0; // after the header
    size_t end = 0;
};

// The boxes one after another in [from, to).
std::vector<Box> boxesIn(const Bytes& bytes, size_t from, size_t to) {
    std::vector<Box> boxes;
    for (size_t at = from; at + 8 <= to;) {
        uint64_t size = bigEndian(bytes, at, 4);
        size_t header = 8;
        if (size == 1) {
            size = bigEndian(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        if (size < header || size > to - at)
            throw std::runtime_error("a box runs past its parent");
        boxes.push_back({std::string(bytes.begin() + at + 4, bytes.begin() + at + 8), at,
                         at + header, at + size});
        at += size;
    }
    return boxes;
}

std::optional<Box> child(const Bytes& bytes, const Box& parent, const std::string& type) {
    for (const Box& box : boxesIn(bytes, parent.payload, parent.end))
        if (box.type == type)
            return box;
    return std::nullopt;
}

Box require(std::optional<Box> box, const std::string& type) {
    if (!box)
        throw std::runtime_error("no '" + type + "' box");
    return *box;
}

// Where the boxes inside a sample entry begin: after the fields of a visual or a sound
// entry (a QuickTime sound entry of version 1 or 2 has more of them).
size_t childrenOffset(const Bytes& bytes, const Box& entry, const std::string& handler) {
    constexpr size_t common = 8; // reserved, data reference index
    if (handler == "vide")
        return entry.payload + common + 70;
    if (handler == "soun") {
        const uint64_t version = bigEndian(bytes, entry.payload + common, 2);
        return entry.payload + common + (version == 1 ? 36 : version == 2 ? 56 : 20);
    }
    return entry.end;
}

} // namespace

std::vector<Track> read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Track> tracks;
    std::optional<Box> moov;
    for (const Box& box : boxesIn(bytes, 0, bytes.size()))
        if (box.type == "moov")
            moov = box;
    for (const Box& trak : boxesIn(bytes, require(moov, "moov").payload, moov->end)) {
        if (trak.type != "trak")
            continue;
        const Box mdia = require(child(bytes, trak, "mdia"), "mdia");
        const Box hdlr = require(child(bytes, mdia, "hdlr"), "hdlr");
        // Version and flags, then a pre-defined field, then the handler type.
        const std::string handler(bytes.begin() + hdlr.payload + 8,
                                  bytes.begin() + hdlr.payload + 12);
        const Box minf = require(child(bytes, mdia, "minf"), "minf");
        const Box stbl = require(child(bytes, minf, "stbl"), "stbl");
        const Box stsd = require(child(bytes, stbl, "stsd"), "stsd");
        // Version and flags, then the entry count.
        const std::vector<Box> entries = boxesIn(bytes, stsd.payload + 8, stsd.end);
        Track& track = tracks.emplace_back(Track{handler, {}});
        if (entries.empty())
            continue;
        const Box& entry = entries.front();
        for (const Box& box : boxesIn(bytes, childrenOffset(bytes, entry, handler), entry.end))
            track.boxes.emplace(box.type,
                                Bytes(bytes.begin() + box.start, bytes.begin() + box.end));
    }
    return tracks;
}

void addToFirstEntry(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& handler, const std::vector<uint8_t>& boxes) {
    std::ifstream input(in, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::optional<Box> moov;
    for (const Box& box : boxesIn(bytes, 0, bytes.size())) {
        if (box.type == "moov")
            moov = box;
        else if (box.type == "mdat" && moov)
            throw std::runtime_error("media data after the movie box would move");
    }
    for (const Box& trak : boxesIn(bytes, require(moov, "moov").payload, moov->end)) {
        if (trak.type != "trak")
            continue;
        const Box mdia = require(child(bytes, trak, "mdia"), "mdia");
        const Box hdlr = require(child(bytes, mdia, "hdlr"), "hdlr");
        if (std::string(bytes.begin() + hdlr.payload + 8, bytes.begin() + hdlr.payload + 12) !=
            handler)
            continue;
        const Box minf = require(child(bytes, mdia, "minf"), "minf");
        const Box stbl = require(child(bytes, minf, "stbl"), "stbl");
        const Box stsd = require(child(bytes, stbl, "stsd"), "stsd");
        const std::vector<Box> entries = boxesIn(bytes, stsd.payload + 8, stsd.end);
        if (entries.empty())
            throw std::runtime_error("no sample entry");
        const Box& entry = entries.front();
        for (const Box& grown : {*moov, trak, mdia, minf, stbl, stsd, entry}) {
            if (grown.payload - grown.start != 8)
                throw std::runtime_error("a box with a 64-bit size");
            const uint64_t size = grown.end - grown.start + boxes.size();
            for (int i = 0; i < 4; ++i)
                bytes[grown.start + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        }
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(entry.end), boxes.begin(),
                     boxes.end());
        std::ofstream output(out, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        if (!output)
            throw std::runtime_error("cannot write " + out.string());
        return;
    }
    throw std::runtime_error("no '" + handler + "' track");
}

const Track& first(const std::vector<Track>& tracks, const std::string& handler) {
    for (const Track& track : tracks)
        if (track.handler == handler)
            return track;
    throw std::runtime_error("no '" + handler + "' track");
}

} // namespace sample_entry_boxes

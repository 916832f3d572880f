// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/sample_entry_boxes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace sample_entry_boxes {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads `count` bytes, most significant first, so 00 00 01 02 gives 258. The checked at() makes a
// field that runs past the end of the data throw std::out_of_range.
uint64_t bigEndian(const Bytes& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

// Holds positions in the file's bytes, not the bytes themselves, so a Box goes stale as soon as
// something before its end is inserted or erased.
struct Box {
    std::string type;
    size_t start = 0;   // of the header
    size_t payload = 0; // after the header
    size_t end = 0;
};

// The boxes one after another in [from, to).
std::vector<Box> boxesIn(const Bytes& bytes, size_t from, size_t to) {
    std::vector<Box> boxes;
    // Fewer than eight bytes left over cannot hold a header and are passed over without an error.
    for (size_t at = from; at + 8 <= to;) {
        uint64_t size = bigEndian(bytes, at, 4);
        size_t header = 8;
        // A size of 1 means that the real size follows the type as a 64-bit number, which makes
        // the header 16 bytes long.
        if (size == 1) {
            size = bigEndian(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            // A size of 0 means that the box reaches to the end of its parent.
            size = to - at;
        }
        // A size smaller than the header would let the loop stand still or step into the header.
        // Comparing with `to - at` instead of adding to `at` keeps a huge 64-bit size from
        // overflowing.
        if (size < header || size > to - at)
            throw std::runtime_error("a box runs past its parent");
        boxes.push_back({std::string(bytes.begin() + at + 4, bytes.begin() + at + 8), at,
                         at + header, at + size});
        at += size;
    }
    return boxes;
}

// Looks at direct children only and returns the first of that type. The parent's payload must
// begin with boxes, so this does not work on a full box or a sample entry, whose own fields come
// first.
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
    // An entry of any other handler is treated as having no boxes: its end comes back, which gives
    // the caller an empty range.
    if (handler == "vide")
        return entry.payload + common + 70;
    if (handler == "soun") {
        const uint64_t version = bigEndian(bytes, entry.payload + common, 2);
        // Counted from the payload, the boxes begin at 28 for version 0, at 44 for version 1 and
        // at 64 for version 2.
        return entry.payload + common + (version == 1 ? 36 : version == 2 ? 56 : 20);
    }
    return entry.end;
}

// A file that cannot be opened gives no bytes, which the callers then report as a missing 'moov'
// box.
Bytes readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Overwrites bytes that are already there and keeps only the low `count` bytes of the value: 258
// in four bytes becomes 00 00 01 02.
void putBigEndian(Bytes& bytes, size_t at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
}

void appendBigEndian(Bytes& bytes, uint64_t value, int count) {
    bytes.resize(bytes.size() + count);
    putBigEndian(bytes, bytes.size() - count, value, count);
}

// A full box (version and flags zero) of that type around `body`.
Bytes fullBox(const std::string& type, const Bytes& body) {
    Bytes box;
    // The 12 bytes are the size, the type, and the version with flags, four each.
    appendBigEndian(box, 12 + body.size(), 4);
    box.insert(box.end(), type.begin(), type.end());
    appendBigEndian(box, 0, 4);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

// A track's boxes down to its sample entries.
struct TrackBoxes {
    std::string handler;  // "vide", "soun"
    size_t handlerAt = 0; // where the handler type lies in the file
    Box trak, mdia, minf, stbl, stsd;
    std::vector<Box> entries;
};

// The movie box, and its tracks in file order.
std::pair<Box, std::vector<TrackBoxes>> movieTracks(const Bytes& bytes) {
    std::optional<Box> moov;
    for (const Box& box : boxesIn(bytes, 0, bytes.size()))
        if (box.type == "moov")
            moov = box;
    std::vector<TrackBoxes> tracks;
    // Other children of the movie box, such as its header, are skipped, but a track lacking one of
    // the boxes required below makes the whole call throw.
    for (const Box& trak : boxesIn(bytes, require(moov, "moov").payload, moov->end)) {
        if (trak.type != "trak")
            continue;
        TrackBoxes track;
        track.trak = trak;
        track.mdia = require(child(bytes, trak, "mdia"), "mdia");
        const Box hdlr = require(child(bytes, track.mdia, "hdlr"), "hdlr");
        // Version and flags, then a pre-defined field, then the handler type.
        track.handlerAt = hdlr.payload + 8;
        track.handler =
            std::string(bytes.begin() + track.handlerAt, bytes.begin() + track.handlerAt + 4);
        track.minf = require(child(bytes, track.mdia, "minf"), "minf");
        track.stbl = require(child(bytes, track.minf, "stbl"), "stbl");
        track.stsd = require(child(bytes, track.stbl, "stsd"), "stsd");
        // Version and flags, then the entry count.
        track.entries = boxesIn(bytes, track.stsd.payload + 8, track.stsd.end);
        tracks.push_back(std::move(track));
    }
    return {*moov, tracks};
}

// The first track with that handler; throws when there is none or it has no sample entry.
TrackBoxes firstWith(const std::vector<TrackBoxes>& tracks, const std::string& handler) {
    for (const TrackBoxes& track : tracks)
        if (track.handler == handler) {
            if (track.entries.empty())
                throw std::runtime_error("no sample entry");
            return track;
        }
    throw std::runtime_error("no '" + handler + "' track");
}

void writeAll(const std::filesystem::path& out, const Bytes& bytes) {
    std::ofstream output(out, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in an error state too, so this one check covers opening as
    // well as writing.
    if (!output)
        throw std::runtime_error("cannot write " + out.string());
}

} // namespace

// Returns one Track for each track of the movie, in file order, with the boxes of its first sample
// entry; later entries are not looked at. The bytes kept for a box include its header.
std::vector<Track> read(const std::filesystem::path& file) {
    const Bytes bytes = readAll(file);
    std::vector<Track> tracks;
    for (const TrackBoxes& found : movieTracks(bytes).second) {
        Track& track = tracks.emplace_back(Track{found.handler, {}});
        // The track stays in the result without boxes, so positions in the result still match
        // those in the file.
        if (found.entries.empty())
            continue;
        const Box& entry = found.entries.front();
        for (const Box& box :
             boxesIn(bytes, childrenOffset(bytes, entry, found.handler), entry.end))
            track.boxes.emplace(box.type,
                                Bytes(bytes.begin() + box.start, bytes.begin() + box.end));
    }
    return tracks;
}

// Puts `boxes`, which must be complete boxes with their headers, at the end of the first sample
// entry of the first track with that handler, and enlarges every box around that place. Chunk
// offsets count from the start of the file and are not rewritten, so the media data has to lie
// before the movie box.
void addToFirstEntry(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& handler, const std::vector<uint8_t>& boxes) {
    Bytes bytes = readAll(in);
    bool movieSeen = false;
    for (const Box& box : boxesIn(bytes, 0, bytes.size())) {
        if (box.type == "mdat" && movieSeen)
            throw std::runtime_error("media data after the movie box would move");
        movieSeen = movieSeen || box.type == "moov";
    }
    const auto [moov, tracks] = movieTracks(bytes);
    const TrackBoxes track = firstWith(tracks, handler);
    const Box& entry = track.entries.front();
    for (const Box& grown :
         {moov, track.trak, track.mdia, track.minf, track.stbl, track.stsd, entry}) {
        // Only the 32-bit size field is rewritten below; with a 16-byte header that field holds
        // the marker 1 and must stay as it is.
        if (grown.payload - grown.start != 8)
            throw std::runtime_error("a box with a 64-bit size");
        // Each enclosing box grows by the same amount: adding 20 bytes turns an entry of 100 into
        // 120 and a 'stsd' of 116 into 136.
        const uint64_t size = grown.end - grown.start + boxes.size();
        for (int i = 0; i < 4; ++i)
            bytes[grown.start + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
    // Comes after the sizes are written. All the headers changed above lie before this point, so
    // the insertion does not move them.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(entry.end), boxes.begin(),
                 boxes.end());
    writeAll(out, bytes);
}

// Overwrites the handler type and the type of the first sample entry where they stand. Nothing
// changes length, so box sizes and chunk offsets stay valid; the entry's fields keep the layout of
// the old type.
void retagFirstTrack(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& handler, const std::string& newHandler,
                     const std::string& newEntryType) {
    // The copies below write as many bytes as the strings have, so a longer one would run into the
    // field that follows.
    if (newHandler.size() != 4 || newEntryType.size() != 4)
        throw std::runtime_error("a box type has four characters");
    Bytes bytes = readAll(in);
    const TrackBoxes track = firstWith(movieTracks(bytes).second, handler);
    std::copy(newHandler.begin(), newHandler.end(), bytes.begin() + track.handlerAt);
    std::copy(newEntryType.begin(), newEntryType.end(),
              bytes.begin() + track.entries.front().start + 4);
    writeAll(out, bytes);
}

// The reference points into `tracks`, which must outlive it. A track without boxes is returned
// like any other.
const Track& first(const std::vector<Track>& tracks, const std::string& handler) {
    for (const Track& track : tracks)
        if (track.handler == handler)
            return track;
    throw std::runtime_error("no '" + handler + "' track");
}

// Gives the movie's first track a second sample description, taken from parameter sets stored
// inside a later sample. The samples keep their places and sizes; only 'stsd', 'stsc' and 'stco'
// are rebuilt, with each sample becoming a chunk of its own. The track must be AVC with four-byte
// unit lengths, and the media data must come before the movie box.
void splitDescriptionAtParameterSets(const std::filesystem::path& in,
                                     const std::filesystem::path& out) {
    Bytes bytes = readAll(in);
    std::optional<Box> moov;
    for (const Box& box : boxesIn(bytes, 0, bytes.size())) {
        if (box.type == "moov")
            moov = box;
        else if (box.type == "mdat" && moov)
            throw std::runtime_error("media data after the movie box would move");
    }
    const Box trak = require(child(bytes, require(moov, "moov"), "trak"), "trak");
    const Box mdia = require(child(bytes, trak, "mdia"), "mdia");
    const Box minf = require(child(bytes, mdia, "minf"), "minf");
    const Box stbl = require(child(bytes, minf, "stbl"), "stbl");
    const Box stsd = require(child(bytes, stbl, "stsd"), "stsd");
    const Box stsz = require(child(bytes, stbl, "stsz"), "stsz");
    const Box stsc = require(child(bytes, stbl, "stsc"), "stsc");
    const Box stco = require(child(bytes, stbl, "stco"), "stco");

    // Where each sample lies: chunks from the chunk offsets, samples per chunk from stsc.
    const uint64_t count = bigEndian(bytes, stsz.payload + 8, 4);
    // A size other than zero here applies to all samples, and then no table of sizes follows for
    // the loop below to read.
    if (bigEndian(bytes, stsz.payload + 4, 4) != 0)
        throw std::runtime_error("samples of one size");
    std::vector<uint64_t> sizes, offsets;
    for (uint64_t i = 0; i < count; ++i)
        sizes.push_back(bigEndian(bytes, stsz.payload + 12 + 4 * i, 4));
    const uint64_t chunks = bigEndian(bytes, stco.payload + 4, 4);
    const uint64_t runs = bigEndian(bytes, stsc.payload + 4, 4);
    // Chunks are numbered from 1, as in 'stsc', while `run` counts its 12-byte records from 0.
    // With runs starting at chunks 1 and 3, chunk 2 still uses the first run and chunk 3 moves on
    // to the second.
    for (uint64_t chunk = 1, run = 0; chunk <= chunks; ++chunk) {
        while (run + 1 < runs && bigEndian(bytes, stsc.payload + 8 + 12 * (run + 1), 4) <= chunk)
            ++run;
        uint64_t at = bigEndian(bytes, stco.payload + 8 + 4 * (chunk - 1), 4);
        for (uint64_t n = bigEndian(bytes, stsc.payload + 12 + 12 * run, 4); n > 0; --n) {
            offsets.push_back(at);
            // Samples lie back to back in a chunk: one at 1000 with sizes 300 and 200 gives
            // offsets 1000 and 1300. More samples than there are sizes makes at() throw.
            at += sizes.at(offsets.size() - 1);
        }
    }
    if (offsets.size() != count)
        throw std::runtime_error("chunks and samples disagree");

    // The first sample entry and its sequence parameter set (after the record's 6-byte head
    // and the set's 2-byte length).
    const std::vector<Box> entries = boxesIn(bytes, stsd.payload + 8, stsd.end);
    const Box& entry = entries.at(0);
    // The search starts after the visual entry's fixed fields, which child() would misread as box
    // headers.
    const Box avcC = require(
        [&]() -> std::optional<Box> {
            for (const Box& box : boxesIn(bytes, childrenOffset(bytes, entry, "vide"), entry.end))
                if (box.type == "avcC")
                    return box;
            return std::nullopt;
        }(),
        "avcC");
    // The first sample whose stored sequence parameter set differs from the first entry's
    // starts the second description; every stored parameter set is blanked, its size kept.
    const Bytes firstSps(bytes.begin() + avcC.payload + 8,
                         bytes.begin() + avcC.payload + 8 + bigEndian(bytes, avcC.payload + 6, 2));
    // Zero also stands for "not found yet", so the first sample can never start the second
    // description.
    uint64_t second = 0;
    Bytes sps, pps;
    for (uint64_t i = 0; i < count; ++i) {
        for (uint64_t at = offsets[i]; at + 4 < offsets[i] + sizes[i];) {
            const uint64_t length = bigEndian(bytes, at, 4);
            // The low five bits of a unit's first byte are its type: 0x67 gives 7, a sequence
            // parameter set, and 0x68 gives 8, a picture parameter set.
            const int type = bytes.at(at + 4) & 0x1f;
            // Copied before the type byte is overwritten below, so the set that goes into the new
            // record is intact.
            const Bytes unit(bytes.begin() + at + 4, bytes.begin() + at + 4 + length);
            if (type == 7 && !second && unit != firstSps)
                second = i;
            if (second && i == second && (type == 7 || type == 8))
                (type == 7 ? sps : pps) = unit;
            if (type == 7 || type == 8)
                bytes[at + 4] = 12; // filler data, which decoders skip
            at += 4 + length;
        }
    }
    // The record takes profile, compatibility and level from bytes 1 to 3 of the sequence
    // parameter set, hence the minimum of four. Its 0xff declares four-byte unit lengths and its
    // 0xe1 a single sequence parameter set.
    if (!second || sps.size() < 4 || pps.empty())
        throw std::runtime_error("no later parameter sets");

    // The second sample entry: the first with its avcC replaced by one of those sets.
    Bytes record = {1, sps[1], sps[2], sps[3], 0xff, 0xe1};
    appendBigEndian(record, sps.size(), 2);
    record.insert(record.end(), sps.begin(), sps.end());
    record.push_back(1);
    appendBigEndian(record, pps.size(), 2);
    record.insert(record.end(), pps.begin(), pps.end());
    Bytes secondEntry(bytes.begin() + entry.start, bytes.begin() + avcC.start);
    // With a sequence set of 20 bytes and a picture set of 4 the record has 35 bytes, and its box
    // 43.
    appendBigEndian(secondEntry, 8 + record.size(), 4);
    secondEntry.insert(secondEntry.end(), {'a', 'v', 'c', 'C'});
    secondEntry.insert(secondEntry.end(), record.begin(), record.end());
    secondEntry.insert(secondEntry.end(), bytes.begin() + avcC.end, bytes.begin() + entry.end);
    // The copied header still carries the first entry's size, and the new one is known only now.
    putBigEndian(secondEntry, 0, secondEntry.size(), 4);

    Bytes descriptions;
    appendBigEndian(descriptions, 2, 4);
    descriptions.insert(descriptions.end(), bytes.begin() + entry.start, bytes.begin() + entry.end);
    descriptions.insert(descriptions.end(), secondEntry.begin(), secondEntry.end());
    Bytes chunkRuns;
    appendBigEndian(chunkRuns, 2, 4);
    // Two runs of first chunk, samples per chunk and description. With one sample per chunk,
    // sample index 48 is chunk 49, so the runs read 1, 1, 1 and 49, 1, 2.
    for (uint64_t field :
         {uint64_t{1}, uint64_t{1}, uint64_t{1}, second + 1, uint64_t{1}, uint64_t{2}})
        appendBigEndian(chunkRuns, field, 4);
    Bytes chunkOffsets;
    appendBigEndian(chunkOffsets, count, 4);
    for (uint64_t offset : offsets)
        appendBigEndian(chunkOffsets, offset, 4);

    // Replaced from the last box back, so that the earlier ones keep their places; every
    // box around them changes size with them.
    std::vector<std::pair<Box, Bytes>> replaced = {{stsd, fullBox("stsd", descriptions)},
                                                   {stsc, fullBox("stsc", chunkRuns)},
                                                   {stco, fullBox("stco", chunkOffsets)}};
    std::sort(replaced.begin(), replaced.end(),
              [](const auto& a, const auto& b) { return a.first.start > b.first.start; });
    for (const auto& [box, with] : replaced) {
        for (const Box& parent : {*moov, trak, mdia, minf, stbl}) {
            if (parent.payload - parent.start != 8)
                throw std::runtime_error("a box with a 64-bit size");
            // Starts from the size now in the bytes, because earlier rounds have already changed
            // it. Going from one run to two takes 'stsc' from 28 to 40 bytes, so a 'stbl' of 1000
            // becomes 1012. If a box shrinks, the unsigned sum wraps and still ends at the right
            // value.
            putBigEndian(bytes, parent.start,
                         bigEndian(bytes, parent.start, 4) + with.size() - (box.end - box.start),
                         4);
        }
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(box.start),
                    bytes.begin() + static_cast<std::ptrdiff_t>(box.end));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(box.start), with.begin(),
                     with.end());
    }
    // Nothing is written before this point, so any of the errors above leaves `out` untouched.
    writeAll(out, bytes);
}

} // namespace sample_entry_boxes

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/export_check.h"

#include "platform/media/av/av_handles.h"
#include "platform/media/types/int128.h"
#include "support/h264_trace.h"
#include "support/media_log_capture.h"
#include "support/media_probe.h"
#include "support/process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;
using Probed = media_probe::Packet;
using media_probe::Picture;

namespace export_check {

namespace {

// An exact time in seconds: timestamps of different time bases compare without rounding.
class Exact {
public:
    Exact() = default;
    Exact(Int128 numerator, Int128 denominator) : m_num(numerator), m_den(denominator) {
        if (m_den < 0) {
            m_num = -m_num;
            m_den = -m_den;
        }
        const Int128 divisor = gcd(m_num < 0 ? -m_num : m_num, m_den);
        if (divisor > 1) {
            m_num /= divisor;
            m_den /= divisor;
        }
    }
    static Exact of(int64_t ticks, AVRational timeBase) {
        return {static_cast<Int128>(ticks) * timeBase.num, timeBase.den};
    }
    static Exact of(const CMTime& time) { return {time.value, time.timescale}; }
    static Exact milliseconds(int ms) { return {ms, 1000}; }

    Exact operator+(const Exact& other) const {
        return {m_num * other.m_den + other.m_num * m_den, m_den * other.m_den};
    }
    Exact operator-(const Exact& other) const {
        return {m_num * other.m_den - other.m_num * m_den, m_den * other.m_den};
    }
    Exact half() const { return {m_num, m_den * 2}; }
    Exact magnitude() const { return {m_num < 0 ? -m_num : m_num, m_den}; }
    auto operator<=>(const Exact& other) const {
        return m_num * other.m_den <=> other.m_num * m_den;
    }
    bool operator==(const Exact& other) const { return (*this <=> other) == 0; }
    double seconds() const { return static_cast<double>(m_num) / static_cast<double>(m_den); }

private:
    static Int128 gcd(Int128 a, Int128 b) {
        while (b != 0) {
            const Int128 rest = a % b;
            a = b;
            b = rest;
        }
        return a == 0 ? 1 : a;
    }
    Int128 m_num = 0;
    Int128 m_den = 1;
};

std::string at(const Exact& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", time.seconds());
    return text;
}

std::string ms(const Exact& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f ms", time.seconds() * 1000);
    return text;
}

// A kind of fault seen some number of times: reported once, with the first instance.
class Tally {
public:
    void add(const std::string& kind, const std::string& instance) {
        auto [entry, inserted] = m_counts.try_emplace(kind, 0, instance);
        if (inserted)
            m_order.push_back(kind);
        ++entry->second.first;
    }
    void appendTo(std::vector<std::string>& faults) const {
        for (const std::string& kind : m_order) {
            const auto& [count, first] = m_counts.at(kind);
            faults.push_back(kind + ": " + std::to_string(count) + " (first " + first + ")");
        }
    }

private:
    std::map<std::string, std::pair<int, std::string>> m_counts;
    std::vector<std::string> m_order;
};

struct Source {
    media_probe::File file;
    int video = -1;
    int audio = -1;
    std::map<Exact, Picture> pictures; // presented, by time
};

Exact startOf(const Probed& packet) {
    return Exact::of(packet.pts, packet.timeBase);
}
Exact durationOf(const Probed& packet) {
    return Exact::of(packet.duration, packet.timeBase);
}

// The presented pictures by time, and what decoding them logged at error level.
std::map<Exact, Picture> decodedPictures(const fs::path& file, std::vector<std::string>* log,
                                         std::vector<std::string>* duplicates = nullptr) {
    std::optional<MediaLogCapture> capture;
    if (log != nullptr)
        capture.emplace(AV_LOG_ERROR);
    media_probe::Decoded decoded = media_probe::decodeVideo(file);
    const media_probe::Decoding opened = media_probe::openDecoding(file, AVMEDIA_TYPE_VIDEO);
    const AVRational timeBase = opened.stream->time_base;
    std::map<Exact, Picture> pictures;
    for (Picture& picture : decoded.pictures) {
        const Exact time = Exact::of(picture.pts, timeBase);
        if (!pictures.emplace(time, std::move(picture)).second && duplicates != nullptr)
            duplicates->push_back(at(time));
    }
    if (log != nullptr) {
        *log = capture->lines();
        if (decoded.errors > 0)
            log->push_back(std::to_string(decoded.errors) + " pictures decoded with errors");
    }
    return pictures;
}

const Source& sourceOf(std::map<fs::path, Source>& sources, const fs::path& path) {
    auto found = sources.find(path);
    if (found != sources.end())
        return found->second;
    Source source;
    source.file = media_probe::probe(path);
    source.video = source.file.streamOf(AVMEDIA_TYPE_VIDEO);
    source.audio = source.file.streamOf(AVMEDIA_TYPE_AUDIO);
    source.pictures = decodedPictures(path, nullptr);
    return sources.emplace(path, std::move(source)).first->second;
}

// Where each range starts in the output.
std::vector<Exact> offsetsOf(const std::vector<Range>& ranges) {
    std::vector<Exact> offsets;
    Exact cursor;
    for (const Range& range : ranges) {
        offsets.push_back(cursor);
        cursor = cursor + (Exact::of(range.end) - Exact::of(range.start));
    }
    offsets.push_back(cursor);
    return offsets;
}

void checkDecodeTimes(const media_probe::File& output, std::vector<std::string>& faults) {
    for (const media_probe::Stream& stream : output.streams) {
        const std::vector<Probed> packets = output.packetsOf(stream.index);
        for (size_t i = 1; i < packets.size(); ++i)
            if (packets[i].dts <= packets[i - 1].dts) {
                faults.push_back(std::string(av_get_media_type_string(stream.type)) +
                                 ": decode times do not increase at " +
                                 at(Exact::of(packets[i].dts, packets[i].timeBase)) + " (" +
                                 std::to_string(packets[i].dts) + " after " +
                                 std::to_string(packets[i - 1].dts) + ")");
                break;
            }
    }
}

// Two IDR pictures in a row must differ in idr_pic_id, by which a decoder may tell where
// one picture ends and the next begins; read independently of our own parser.
void checkIdrPicIds(const fs::path& output, std::vector<std::string>& faults) {
    media_probe::Decoding file = media_probe::openDecoding(output, AVMEDIA_TYPE_VIDEO);
    const AVCodecParameters& parameters = *file.stream->codecpar;
    if (parameters.codec_id != AV_CODEC_ID_H264 || parameters.extradata == nullptr)
        return;
    const std::span<const uint8_t> avcC(parameters.extradata,
                                        static_cast<size_t>(parameters.extradata_size));
    const auto idOf = [](const std::vector<h264_trace::Slice>& slices, size_t unit) {
        for (const h264_trace::Slice& slice : slices)
            if (slice.accessUnit == unit && slice.nalType == 5)
                return slice.idrPicId;
        return std::optional<uint32_t>();
    };
    std::vector<uint8_t> previousKey; // the last packet's bytes, when it was a sync sample
    size_t index = 0;
    Packet packet = makePacket();
    for (; av_read_frame(file.context.get(), packet.get()) >= 0; av_packet_unref(packet.get())) {
        if (packet->stream_index != file.stream->index)
            continue;
        std::vector<uint8_t> bytes(packet->data, packet->data + packet->size);
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (key && !previousKey.empty()) {
            const std::vector<h264_trace::Slice> slices =
                h264_trace::traceSlices(avcC, {previousKey, bytes});
            const std::optional<uint32_t> before = idOf(slices, 0), after = idOf(slices, 1);
            if (before && before == after)
                faults.push_back("video: IDR pictures " + std::to_string(index - 1) + " and " +
                                 std::to_string(index) + " in decode order share idr_pic_id " +
                                 std::to_string(*after));
        }
        previousKey = key ? std::move(bytes) : std::vector<uint8_t>();
        ++index;
    }
}

// The output times of the ranges' pictures a copy may leave out, from the sources alone.
std::set<Exact> leftOutAllowance(const std::vector<Range>& ranges,
                                 std::map<fs::path, Source>& sources) {
    const std::vector<Exact> offsets = offsetsOf(ranges);
    std::set<Exact> mayBeLeftOut;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Source& source = sourceOf(sources, ranges[i].source);
        const Exact start = Exact::of(ranges[i].start), end = Exact::of(ranges[i].end);
        const std::vector<Probed> packets = source.file.packetsOf(source.video);
        const auto excuse = [&](const Probed& packet) {
            const Exact time = startOf(packet);
            if (!packet.discard && time >= start && time < end)
                mayBeLeftOut.insert(time - start + offsets[i]);
        };
        // Only H.264 has a re-encoder for the pictures shown before a range's end keyframe
        // but decoded after it (open GOPs, at most the reorder depth); other codecs end the
        // copy before them.
        if (source.file.streams.at(source.video).codec != "h264")
            for (size_t k = 0; k < packets.size(); ++k)
                if (packets[k].key && !packets[k].discard && startOf(packets[k]) == end)
                    for (size_t later = k + 1; later < packets.size(); ++later)
                        excuse(packets[later]);
        // An edit that starts between keyframes shows pictures that need its hidden lead-in;
        // they are left out up to the next keyframe, the picture before them held.
        for (size_t k = 1; k < packets.size(); ++k)
            if (packets[k - 1].discard && !packets[k].discard && !packets[k].key)
                for (size_t next = k; next < packets.size() && !packets[next].key; ++next)
                    excuse(packets[next]);
    }
    return mayBeLeftOut;
}

void checkVideo(const media_probe::File& output, const fs::path& outputPath,
                const std::vector<Range>& ranges, std::map<fs::path, Source>& sources,
                Findings& findings) {
    const int stream = output.streamOf(AVMEDIA_TYPE_VIDEO);
    if (stream < 0) {
        findings.faults.push_back("video: the output has no video track");
        return;
    }
    const std::vector<Exact> offsets = offsetsOf(ranges);

    struct Expected {
        Exact time;       // in the output
        Exact sourceTime; // in its source
        const Probed* packet;
        const Source* source;
        size_t range;
    };
    std::vector<Expected> expected;
    const std::set<Exact> mayBeLeftOut = leftOutAllowance(ranges, sources);
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Source& source = sourceOf(sources, ranges[i].source);
        const Exact start = Exact::of(ranges[i].start), end = Exact::of(ranges[i].end);
        for (const Probed& packet : source.file.packets) {
            if (packet.stream != source.video || packet.discard)
                continue;
            const Exact time = startOf(packet);
            if (time >= start && time < end)
                expected.push_back({time - start + offsets[i], time, &packet, &source, i});
        }
    }

    // The presented packets of the output, by time, in decode order.
    std::vector<Probed> written = output.packetsOf(stream);
    std::map<Exact, std::vector<size_t>> writtenAt;
    for (size_t i = 0; i < written.size(); ++i)
        if (!written[i].discard)
            writtenAt[startOf(written[i])].push_back(i);

    Tally tally;
    for (const auto& [time, indices] : writtenAt)
        if (indices.size() > 1)
            tally.add("video: presentation times held by more than one packet", at(time));
    std::vector<bool> matched(written.size(), false);
    std::map<Exact, const Expected*> expectedAt;
    std::map<Exact, bool> sameBytes;
    long lastCopied = -1;
    for (const Expected& wanted : expected) {
        expectedAt[wanted.time] = &wanted;
        const std::string where = "range " + std::to_string(wanted.range + 1) + " at " +
                                  at(wanted.time) + ", source " + at(wanted.sourceTime);
        const auto found = writtenAt.find(wanted.time);
        if (found == writtenAt.end()) {
            if (mayBeLeftOut.contains(wanted.time)) {
                ++findings.leftOut;
                continue;
            }
            tally.add("video: source pictures missing or moved", where);
            continue;
        }
        const size_t index = found->second.front();
        matched[index] = true;
        const bool same = written[index].hash == wanted.packet->hash;
        sameBytes[wanted.time] = same;
        if (same) {
            if (static_cast<long>(index) < lastCopied)
                tally.add("video: copied pictures out of decode order", where);
            lastCopied = std::max(lastCopied, static_cast<long>(index));
        }
    }
    for (size_t i = 0; i < written.size(); ++i)
        if (!written[i].discard && !matched[i])
            tally.add("video: packets presented outside the ranges", at(startOf(written[i])));

    // The pictures themselves, as a decoder presents them.
    std::vector<std::string> log, duplicates;
    const std::map<Exact, Picture> pictures = decodedPictures(outputPath, &log, &duplicates);
    for (const std::string& line : log)
        findings.faults.push_back("video: decoding logged: " + line);
    for (const std::string& time : duplicates)
        tally.add("video: pictures decoded at one time", time);
    for (const auto& [time, picture] : pictures)
        if (!expectedAt.contains(time))
            tally.add("video: pictures shown outside the ranges", at(time));
    for (const Expected& wanted : expected) {
        const std::string where = "range " + std::to_string(wanted.range + 1) + " at " +
                                  at(wanted.time) + ", source " + at(wanted.sourceTime);
        const auto shown = pictures.find(wanted.time);
        if (shown == pictures.end()) {
            if (mayBeLeftOut.contains(wanted.time) && !writtenAt.contains(wanted.time))
                continue;
            tally.add("video: pictures of the ranges not shown", where);
            continue;
        }
        const auto original = wanted.source->pictures.find(wanted.sourceTime);
        if (original == wanted.source->pictures.end()) {
            tally.add("video: source pictures that do not decode alone", where);
            continue;
        }
        const bool same = sameBytes.contains(wanted.time) && sameBytes.at(wanted.time);
        if (shown->second.hash == original->second.hash) {
            ++(same ? findings.copied : findings.rewritten);
        } else if (same) {
            tally.add("video: copied pictures that decode differently", where);
        } else if (const double similarity = media_probe::ssim(shown->second, original->second);
                   similarity >= 0.99) {
            ++findings.reencoded;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, ", SSIM %.3f", similarity);
            tally.add("video: pictures unlike the source's at their time", where + text);
        }
    }
    tally.appendTo(findings.faults);
}

// The pictures ffmpeg's constant-rate decode at `rate` shows, each at its time in the file's
// own timeline (the command line starts its output at the file's start time).
std::vector<Exact> constantRateFrames(const fs::path& file, const std::string& rate,
                                      std::string& log) {
    const ProcessResult decoded =
        runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:v:0",
                    "-fps_mode", "cfr", "-r", rate, "-f", "framecrc", "-"});
    log = decoded.exitCode != 0 || !decoded.err.empty()
              ? decoded.err.substr(0, decoded.err.find('\n'))
              : std::string();
    AVFormatContext* raw = nullptr;
    Exact start;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) >= 0) {
        const InputFormatContext context(raw);
        avformat_find_stream_info(context.get(), nullptr);
        if (context->start_time != AV_NOPTS_VALUE)
            start = Exact(context->start_time, AV_TIME_BASE);
    }
    std::vector<Exact> times;
    AVRational timeBase{1, 1};
    std::istringstream lines(decoded.out);
    for (std::string line; std::getline(lines, line);) {
        if (int num = 0, den = 0; std::sscanf(line.c_str(), "#tb 0: %d/%d", &num, &den) == 2)
            timeBase = {num, den};
        long long stream = 0, dts = 0, pts = 0;
        if (!line.empty() && line.front() != '#' &&
            std::sscanf(line.c_str(), "%lld, %lld, %lld", &stream, &dts, &pts) == 3)
            times.push_back(Exact::of(pts, timeBase) + start);
    }
    return times;
}

void checkConstantRateDecode(const fs::path& output, const std::vector<Range>& ranges,
                             std::map<fs::path, Source>& sources, Findings& findings) {
    const Source& first = sourceOf(sources, ranges.front().source);
    const AVRational rate = first.file.streams.at(first.video).realFrameRate;
    const std::string r = std::to_string(rate.num) + "/" + std::to_string(rate.den);
    // As many pictures as the same decode shows of each source within its range: a frame
    // belongs to the range its slot begins in.
    const Exact halfSlot = Exact(rate.den, rate.num).half();
    long wanted = 0;
    std::string log;
    for (const Range& range : ranges)
        for (const Exact& time : constantRateFrames(range.source, r, log))
            wanted +=
                time + halfSlot >= Exact::of(range.start) && time + halfSlot < Exact::of(range.end);
    // A constant-rate decode does not hold a file's last picture past its own slot, so the
    // pictures left out at the end of the last range are not filled in there.
    const std::set<Exact> mayBeLeftOut = leftOutAllowance(ranges, sources);
    const Exact lastStart = offsetsOf(ranges)[ranges.size() - 1];
    const Source& last = sourceOf(sources, ranges.back().source);
    std::optional<Exact> lastKept;
    for (const Probed& packet : last.file.packetsOf(last.video)) {
        const Exact time = startOf(packet) - Exact::of(ranges.back().start) + lastStart;
        if (!packet.discard && time >= lastStart && time < offsetsOf(ranges).back() &&
            !mayBeLeftOut.contains(time) && (!lastKept || time > *lastKept))
            lastKept = time;
    }
    if (lastKept)
        wanted -= std::count_if(mayBeLeftOut.begin(), mayBeLeftOut.end(),
                                [&](const Exact& time) { return time > *lastKept; });
    const std::vector<Exact> shown = constantRateFrames(output, r, log);
    if (!log.empty())
        findings.faults.push_back("ffmpeg constant-rate decode logged: " + log);
    if (static_cast<long>(shown.size()) != wanted)
        findings.faults.push_back(
            "ffmpeg constant-rate decode at " + r + " fps gives " + std::to_string(shown.size()) +
            " frames, of the sources' ranges it gives " + std::to_string(wanted));
    const std::string errors = media_probe::ffmpegDecodeErrors(output);
    if (!errors.empty())
        findings.faults.push_back("ffmpeg decode logged: " + errors.substr(0, errors.find('\n')));
}

uint64_t bigEndian(const std::string& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The boxes directly inside [begin, end) of an MPEG-4 file: type, and where the payload lies.
std::vector<std::tuple<std::string, size_t, size_t>> boxesIn(const std::string& bytes, size_t begin,
                                                             size_t end) {
    std::vector<std::tuple<std::string, size_t, size_t>> boxes;
    while (begin + 8 <= end) {
        uint64_t size = bigEndian(bytes, begin, 4);
        size_t header = 8;
        if (size == 1 && begin + 16 <= end) {
            size = bigEndian(bytes, begin + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = end - begin;
        }
        if (size < header || size > end - begin)
            break;
        boxes.emplace_back(bytes.substr(begin + 4, 4), begin + header, begin + size);
        begin += size;
    }
    return boxes;
}

// How long the file's video track presents, as its edit list states it (the media segments
// summed, in seconds of the movie's time scale); none without an edit list. A stored
// sample's duration is a step in decode order, and libavformat's stream duration of a
// track whose last stored picture is not its last shown one stops at that picture's start,
// so neither tells where a track with reordered pictures ends.
// Also the movie time scale's tick, the rounding the list's durations carry.
std::optional<std::pair<Exact, Exact>> editedVideoLength(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto find = [&](const std::string& type, size_t begin, size_t end) {
        std::vector<std::pair<size_t, size_t>> found;
        for (const auto& [name, from, to] : boxesIn(bytes, begin, end))
            if (name == type)
                found.emplace_back(from, to);
        return found;
    };
    const auto movies = find("moov", 0, bytes.size());
    if (movies.empty())
        return std::nullopt;
    const auto [moovBegin, moovEnd] = movies.front();
    const auto headers = find("mvhd", moovBegin, moovEnd);
    if (headers.empty())
        return std::nullopt;
    const size_t mvhd = headers.front().first;
    if (headers.front().second - mvhd < 24)
        return std::nullopt;
    const bool longHeader = bytes[mvhd] == 1;
    const uint64_t timescale = bigEndian(bytes, mvhd + (longHeader ? 20 : 12), 4);
    for (const auto& [trakBegin, trakEnd] : find("trak", moovBegin, moovEnd)) {
        bool video = false;
        for (const auto& [mdiaBegin, mdiaEnd] : find("mdia", trakBegin, trakEnd))
            for (const auto& [hdlrBegin, hdlrEnd] : find("hdlr", mdiaBegin, mdiaEnd))
                video = video ||
                        (hdlrEnd - hdlrBegin >= 12 && bytes.substr(hdlrBegin + 8, 4) == "vide");
        if (!video)
            continue;
        for (const auto& [edtsBegin, edtsEnd] : find("edts", trakBegin, trakEnd))
            for (const auto& [elst, elstEnd] : find("elst", edtsBegin, edtsEnd)) {
                if (elstEnd - elst < 8)
                    continue;
                const bool wide = bytes[elst] == 1;
                const uint64_t count = bigEndian(bytes, elst + 4, 4);
                const size_t entry = wide ? 20 : 12;
                uint64_t presented = 0;
                for (uint64_t i = 0; i < count && elst + 8 + (i + 1) * entry <= elstEnd; ++i) {
                    const size_t at = elst + 8 + i * entry;
                    const int64_t mediaTime =
                        wide ? static_cast<int64_t>(bigEndian(bytes, at + 8, 8))
                             : static_cast<int32_t>(bigEndian(bytes, at + 4, 4));
                    if (mediaTime >= 0)
                        presented += bigEndian(bytes, at, wide ? 8 : 4);
                }
                if (timescale > 0)
                    return std::pair{
                        Exact(static_cast<Int128>(presented), static_cast<Int128>(timescale)),
                        Exact(1, static_cast<Int128>(timescale))};
            }
        return std::nullopt;
    }
    return std::nullopt;
}

// The video track lasts as long as the ranges: each picture keeps its own duration, the last
// of a range cut at the range's end.
void checkVideoLength(const fs::path& output, const std::vector<Range>& ranges,
                      Findings& findings) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, output.c_str(), nullptr, nullptr) < 0)
        return;
    const InputFormatContext context(raw);
    avformat_find_stream_info(context.get(), nullptr);
    const int index = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return;
    const AVStream* stream = context->streams[index];
    const Exact wanted = offsetsOf(ranges).back();
    std::optional<Exact> length;
    Exact tolerance;
    if (const auto edited = editedVideoLength(output)) {
        length = edited->first;
        tolerance = edited->second;
    } else if (stream->duration != AV_NOPTS_VALUE) {
        length = Exact::of(stream->duration, stream->time_base);
        tolerance = Exact::of(1, stream->time_base);
    }
    if (!length) {
        findings.faults.push_back("video: the track states no length");
        return;
    }
    if ((*length - wanted).magnitude() > tolerance)
        findings.faults.push_back("video: the track lasts " + at(*length) + ", the ranges " +
                                  at(wanted));
}

void checkAudio(const media_probe::File& output, const fs::path& outputPath,
                const std::vector<Range>& ranges, std::map<fs::path, Source>& sources,
                Findings& findings) {
    const int stream = output.streamOf(AVMEDIA_TYPE_AUDIO);
    const std::vector<Exact> offsets = offsetsOf(ranges);
    const Exact seamAllowance = Exact::milliseconds(30);
    const std::vector<Probed> written =
        stream < 0 ? std::vector<Probed>{} : output.packetsOf(stream);
    std::vector<bool> used(written.size(), false);

    // The written packet with these bytes placed within half a packet of `time`.
    auto take = [&](const Probed& packet, const Exact& time) -> std::optional<size_t> {
        const Exact tolerance = durationOf(packet).half();
        for (size_t i = 0; i < written.size(); ++i)
            if (!used[i] && written[i].hash == packet.hash &&
                (startOf(written[i]) - time).magnitude() <= tolerance) {
                used[i] = true;
                return i;
            }
        return std::nullopt;
    };
    // How far the packet with these bytes nearest to `time` lies from it, within a second.
    auto displacement = [&](const Probed& packet, const Exact& time) -> std::optional<Exact> {
        std::optional<Exact> nearest;
        for (size_t i = 0; i < written.size(); ++i)
            if (!used[i] && written[i].hash == packet.hash) {
                const Exact off = startOf(written[i]) - time;
                if (off.magnitude() <= Exact(1, 1) &&
                    (!nearest || off.magnitude() < nearest->magnitude()))
                    nearest = off;
            }
        return nearest;
    };

    // Per range: the source's audio packets (storage order, with the priming an edit list
    // hides) and its first frame, the packet that holds the range's start.
    struct Cut {
        std::vector<Probed> packets;
        std::optional<size_t> first;
        Exact firstPlace; // where the first frame belongs in the output
        int frameSize = 0;
        int sampleRate = 0;
    };
    std::vector<Cut> cuts(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Source& source = sourceOf(sources, ranges[i].source);
        if (source.audio < 0)
            continue;
        Cut& cut = cuts[i];
        cut.packets = source.file.packetsOf(source.audio);
        for (const media_probe::Stream& stream : source.file.streams)
            if (stream.index == source.audio && stream.sampleRate > 0) {
                cut.frameSize = stream.frameSize;
                cut.sampleRate = stream.sampleRate;
            }
        const Exact start = Exact::of(ranges[i].start), end = Exact::of(ranges[i].end);
        for (size_t p = 0; p < cut.packets.size() && !cut.first; ++p) {
            const Exact from = startOf(cut.packets[p]);
            if (!cut.packets[p].discard && from + durationOf(cut.packets[p]) > start &&
                from < end) {
                cut.first = p;
                cut.firstPlace = from - start + offsets[i];
            }
        }
    }

    Tally tally;
    bool anyAudio = false;
    // Packets a range may bring besides its own, each with its place: the pre-roll before
    // its first frame and the packet that runs over its end.
    struct Extra {
        uint64_t hash;
        Exact tolerance;
        Exact time;
        size_t range;
    };
    std::vector<Extra> extras;
    // Per range, the earliest written packet that belongs to it, and where its first frame
    // was written.
    std::vector<std::optional<Exact>> earliest(ranges.size()), firstWritten(ranges.size());
    const auto note = [&](size_t range, size_t w) {
        if (!earliest[range] || startOf(written[w]) < *earliest[range])
            earliest[range] = startOf(written[w]);
    };
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Cut& cut = cuts[i];
        if (!cut.first)
            continue;
        anyAudio = true;
        const Exact start = Exact::of(ranges[i].start), end = Exact::of(ranges[i].end);
        const auto placed = [&](const Probed& packet) {
            return startOf(packet) - start + offsets[i];
        };
        const auto allow = [&](const Probed& packet) {
            extras.push_back({packet.hash, durationOf(packet).half(), placed(packet), i});
        };
        // Up to the codec's own pre-roll may come along; the seam check below bounds what
        // a seam may play of it. A pre-roll packet primes the decoder for the one after it,
        // so it belongs right before that one, by the samples it holds: a source without
        // an edit list may state a longer duration for its priming packet than it holds
        // (the gap up to the video's start) or none (a fragment), and a copy need not keep
        // that gap.
        const int frameSize = cut.frameSize;
        Exact before = cut.firstPlace;
        for (size_t p = *cut.first, looked = 0; p-- > 0 && looked < 10; ++looked) {
            const Probed& packet = cut.packets[p];
            const Exact length =
                frameSize > 0 ? Exact(frameSize, cut.sampleRate) : durationOf(packet);
            before = before - length;
            if (before < cut.firstPlace - Exact::milliseconds(200))
                break;
            extras.push_back({packet.hash, length.half(), before, i});
        }
        // The pre-roll of the next range may take the place of this one's last packets.
        std::optional<Exact> givesWay;
        if (i + 1 < ranges.size() && cuts[i + 1].first)
            givesWay = cuts[i + 1].firstPlace - seamAllowance;
        std::optional<Exact> shownUntil; // where the range's previous shown packet ends
        for (size_t p = *cut.first; p < cut.packets.size(); ++p) {
            const Probed& packet = cut.packets[p];
            const Exact from = startOf(packet), to = from + durationOf(packet);
            // What the source's edit list hides is not the range's.
            if (packet.discard || from >= end || to <= start)
                continue;
            // Where one edit follows another the source shows part of the packets either
            // side, which overlap; copied whole, one of them puts the rest of the range out
            // of step by the overlap, and the copy may drop it to stay within half a packet.
            const bool overlapsBefore = shownUntil && from < *shownUntil;
            shownUntil = to;
            if (to > end && p != *cut.first) {
                allow(packet);
                continue;
            }
            if (const std::optional<size_t> w = take(packet, placed(packet))) {
                note(i, *w);
                if (p == *cut.first)
                    firstWritten[i] = startOf(written[*w]);
                continue;
            }
            if (givesWay && placed(packet) + durationOf(packet) > *givesWay)
                continue;
            if (overlapsBefore && !displacement(packet, placed(packet)))
                continue;
            const std::string where = "range " + std::to_string(i + 1) + " at " +
                                      at(placed(packet)) + ", source " + at(from);
            if (const std::optional<Exact> off = displacement(packet, placed(packet)))
                tally.add("audio: packets more than half a packet off their place",
                          where + ", " + ms(*off));
            else
                tally.add("audio: source packets missing", where);
        }
    }
    if (anyAudio && stream < 0) {
        findings.faults.push_back("audio: the output has no audio track");
        return;
    }
    for (size_t w = 0; w < written.size(); ++w) {
        if (used[w])
            continue;
        const auto extra = std::find_if(extras.begin(), extras.end(), [&](const Extra& e) {
            return e.hash == written[w].hash &&
                   (startOf(written[w]) - e.time).magnitude() <= e.tolerance;
        });
        if (extra == extras.end()) {
            const auto near = std::find_if(extras.begin(), extras.end(), [&](const Extra& e) {
                return e.hash == written[w].hash &&
                       (startOf(written[w]) - e.time).magnitude() <= Exact(1, 1);
            });
            if (near != extras.end())
                tally.add("audio: pre-roll packets more than half a packet off their place",
                          "range " + std::to_string(near->range + 1) + " at " +
                              at(startOf(written[w])) + ", " +
                              ms(startOf(written[w]) - near->time));
            else
                tally.add("audio: packets from outside the ranges", at(startOf(written[w])));
            continue;
        }
        used[w] = true;
        note(extra->range, w);
    }
    // Before the first range the pre-roll lies before the output's start, hidden; at a
    // seam it plays, over the end of the range before.
    for (size_t i = 1; i < ranges.size(); ++i)
        if (earliest[i] && firstWritten[i] && *firstWritten[i] - *earliest[i] > seamAllowance)
            tally.add("audio: seams whose pre-roll plays more than 30 ms over the range before",
                      "range " + std::to_string(i + 1) + ", " +
                          ms(*firstWritten[i] - *earliest[i]));
    tally.appendTo(findings.faults);

    if (stream >= 0) {
        const MediaLogCapture capture(AV_LOG_ERROR);
        media_probe::Decoding opened = media_probe::openDecoding(outputPath, AVMEDIA_TYPE_AUDIO);
        ::Packet packet(av_packet_alloc());
        ::Frame frame(av_frame_alloc());
        int errors = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(opened.decoder.get(), frame.get()) >= 0)
                av_frame_unref(frame.get());
        };
        while (av_read_frame(opened.context.get(), packet.get()) >= 0) {
            if (packet->stream_index == opened.stream->index &&
                avcodec_send_packet(opened.decoder.get(), packet.get()) < 0)
                ++errors;
            av_packet_unref(packet.get());
            drain();
        }
        avcodec_send_packet(opened.decoder.get(), nullptr);
        drain();
        for (const std::string& line : capture.lines())
            findings.faults.push_back("audio: decoding logged: " + line);
        if (errors > 0)
            findings.faults.push_back("audio: " + std::to_string(errors) +
                                      " packets the decoder refused");
    }
}

// A stream copy of the best video and audio into `format`, as `ffmpeg -i IN -c copy OUT`
// makes it; the warnings and errors it logged.
std::vector<std::string> remuxLog(const fs::path& input, const fs::path& copy, const char* format) {
    const MediaLogCapture capture(AV_LOG_WARNING);
    std::vector<std::string> failures;
    AVFormatContext* rawInput = nullptr;
    if (avformat_open_input(&rawInput, input.c_str(), nullptr, nullptr) < 0)
        return {"cannot open " + input.string()};
    const InputFormatContext in(rawInput);
    avformat_find_stream_info(in.get(), nullptr);
    AVFormatContext* rawOutput = nullptr;
    avformat_alloc_output_context2(&rawOutput, nullptr, format, copy.c_str());
    const OutputFormatContext out(rawOutput);
    std::map<int, AVStream*> mapped;
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const int index = av_find_best_stream(in.get(), type, -1, -1, nullptr, 0);
        if (index < 0)
            continue;
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        avcodec_parameters_copy(stream->codecpar, in->streams[index]->codecpar);
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[index]->time_base;
        mapped[index] = stream;
    }
    if (avio_open(&out->pb, copy.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out.get(), nullptr) < 0)
        return {"cannot start the " + std::string(format) + " copy"};
    // The command line starts the copy at the input's start time.
    const int64_t start = in->start_time == AV_NOPTS_VALUE ? 0 : in->start_time;
    ::Packet packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const auto target = mapped.find(packet->stream_index);
        if (target != mapped.end()) {
            const AVRational from = in->streams[packet->stream_index]->time_base;
            const int64_t shift = av_rescale_q(start, AV_TIME_BASE_Q, from);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts -= shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts -= shift;
            av_packet_rescale_ts(packet.get(), from, target->second->time_base);
            packet->stream_index = target->second->index;
            packet->pos = -1;
            if (av_interleaved_write_frame(out.get(), packet.get()) < 0)
                failures.push_back("a packet was refused");
        }
        av_packet_unref(packet.get());
    }
    if (av_write_trailer(out.get()) < 0)
        failures.push_back("the copy could not be finished");
    std::vector<std::string> lines = capture.lines();
    lines.insert(lines.end(), failures.begin(), failures.end());
    return lines;
}

// A logged line without the address of the object that logged it.
std::string withoutAddress(const std::string& line) {
    const size_t at = line.find(" @ 0x");
    if (at == std::string::npos)
        return line;
    const size_t end = line.find(']', at);
    return line.substr(0, at) + (end == std::string::npos ? "" : line.substr(end));
}

} // namespace

Findings check(const fs::path& output, const std::vector<Range>& ranges, const fs::path& work) {
    Findings findings;
    std::map<fs::path, Source> sources;
    media_probe::File written;
    try {
        written = media_probe::probe(output);
    } catch (const std::exception& error) {
        findings.faults.push_back(std::string("libavformat refuses the output: ") + error.what());
        return findings;
    }
    checkDecodeTimes(written, findings.faults);
    if (written.streamOf(AVMEDIA_TYPE_VIDEO) >= 0)
        checkIdrPicIds(output, findings.faults);
    checkVideo(written, output, ranges, sources, findings);
    checkVideoLength(output, ranges, findings);
    checkConstantRateDecode(output, ranges, sources, findings);
    checkAudio(written, output, ranges, sources, findings);
    for (const auto& [format, extension] : {std::pair{"mp4", ".mp4"}, {"matroska", ".mkv"}}) {
        const fs::path copy = work / (output.stem().string() + "-copy" + extension);
        // What a copy of the sources themselves logs is the libraries' own, not the export's.
        std::set<std::string> known;
        for (const Range& range : ranges)
            for (const std::string& line : remuxLog(range.source, copy, format))
                known.insert(withoutAddress(line));
        std::vector<std::string> lines;
        for (const std::string& line : remuxLog(output, copy, format))
            if (!known.contains(withoutAddress(line)))
                lines.push_back(line);
        if (!lines.empty())
            findings.faults.push_back(
                std::string("copy into ") + format + " logged: " + lines.front() +
                (lines.size() > 1 ? " (and " + std::to_string(lines.size() - 1) + " more)" : ""));
        fs::remove(copy);
    }
    return findings;
}

} // namespace export_check

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/written_file_check.h"

#include "platform/base/file_descriptor.h"
#include "platform/media/av/av_handles.h"
#include "platform/media/types/int128.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int readBufferSize = 64 * 1024;

// The file as the demuxer reads it. Once its header has been parsed, only sample data is
// asked for, which the check does not look at: those reads are answered without copying a
// byte, so that checking a file costs its tables, not its size. A read past the end still
// fails, so a file cut short is read as such.
class TableReader {
public:
    // The size is taken once, here; read() and seek() measure the end of the file by it from then
    // on.
    explicit TableReader(const std::filesystem::path& file)
        : m_file(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (!m_file.isOpen())
            throw MediaError(outputFileContext, AVERROR(errno));
        struct stat info {};
        if (::fstat(m_file.get(), &info) != 0)
            throw MediaError(outputFileContext, AVERROR(errno));
        m_size = info.st_size;
    }

    // From this call on read() only advances the position and leaves the buffer as it was, so
    // nothing may interpret the bytes it hands out afterwards.
    void skipSampleData() { m_skipping = true; }
    int64_t size() const { return m_size; }

    // Read callback of the I/O context: returns the number of bytes taken, or a negative error.
    // With 1000 bytes left and 65536 asked for, it takes 1000, and the next call returns
    // AVERROR_EOF, whether or not data is being skipped.
    static int read(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<TableReader*>(opaque);
        const int64_t left = self->m_size - self->m_position;
        if (left <= 0)
            return AVERROR_EOF;
        const int wanted = static_cast<int>(std::min<int64_t>(size, left));
        if (self->m_skipping) {
            self->m_position += wanted;
            return wanted;
        }
        for (;;) {
            // Reads at m_position, which seek() sets, so the descriptor's own offset plays no
            // part. A read interrupted by a signal is tried again.
            const ssize_t count = ::pread(self->m_file.get(), data, wanted, self->m_position);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return AVERROR(errno);
            // Nothing came although m_size promised more: the file has become shorter since it was
            // opened.
            if (count == 0)
                return AVERROR_EOF;
            self->m_position += count;
            return static_cast<int>(count);
        }
    }

    // Seek callback: only moves m_position, without touching the file. A position past the end is
    // accepted, and the next read then reports the end.
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<TableReader*>(opaque);
        // AVSEEK_FORCE is a flag that may be set on top of `whence`; it is masked out so that the
        // cases match. AVSEEK_SIZE asks for the size and must not move the position.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->m_size;
        case SEEK_SET:
            self->m_position = offset;
            return offset;
        case SEEK_CUR:
            self->m_position += offset;
            return self->m_position;
        case SEEK_END:
            self->m_position = self->m_size + offset;
            return self->m_position;
        default:
            return AVERROR(EINVAL);
        }
    }

private:
    FileDescriptor m_file;
    int64_t m_size = 0;
    int64_t m_position = 0;
    bool m_skipping = false;
};

// Frees the buffer through the context, since libavformat may have replaced the one first
// allocated, and avio_context_free does not free it.
struct InputDeleter {
    void operator()(AVIOContext* context) const {
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};

// Whether two times, each in its own time base, are the same instant.
bool sameTime(int64_t a, AVRational aBase, int64_t b, AVRational bBase) {
    // Cross-multiplied, so nothing is rounded as a division would, and in 128 bits, so that large
    // times do not overflow. 1 in 1/25 and 40 in 1/1000 are the same instant: 1 * 1 * 1000 = 40 *
    // 1 * 25.
    return Int128(a) * aBase.num * bBase.den == Int128(b) * bBase.num * aBase.den;
}

// The muxer states where a track starts (its edit list's empty edit) in the movie's time
// scale, milliseconds, rounding down: a track that starts between two is read back with
// every sample earlier by the same fraction of one, which no one can hear or see.
bool movedByStartRounding(const SampleTally& out, const SampleTally& in) {
    const Int128 den = Int128(out.timeBase.den) * in.timeBase.den;
    // How much later a time is read back than written, in units of 1/den second; negative when it
    // came back earlier.
    auto shift = [&](int64_t read, int64_t written) {
        return Int128(read) * out.timeBase.num * in.timeBase.den -
               Int128(written) * in.timeBase.num * out.timeBase.den;
    };
    const Int128 first = shift(out.firstPts, in.firstPts);
    // Both ends must have moved by the same amount, earlier and by less than a millisecond, with
    // the durations unchanged. In 1/48000, a start written at 100 and read back at 96 gives -4 *
    // 48000 = -192000; times 1000 that is 192 million, below den's 2304 million, so it passes. A
    // shift of 48, a whole millisecond, equals den and does not.
    return first == shift(out.lastPts, in.lastPts) && first < 0 && -first * 1000 < den &&
           sameTime(out.durationBeforeLast, out.timeBase, in.durationBeforeLast, in.timeBase);
}

std::string trackName(size_t index) {
    return "track " + std::to_string(index + 1);
}

} // namespace

SampleCounter::SampleCounter(AVRational timeBase) {
    m_tally.timeBase = timeBase;
}

void SampleCounter::add(int64_t pts, int64_t dts) {
    // A sample without a decode time counts as decoded when it is shown, so it does not mark the
    // track as reordered.
    if (dts == AV_NOPTS_VALUE)
        dts = pts;
    if (m_tally.samples == 0)
        m_firstDts = dts;
    m_tally.samples += 1;
    m_tally.reordered = m_tally.reordered || pts != dts;
    // The tally starts with its limits the wrong way round, so the first sample sets both; a track
    // without samples keeps them.
    m_tally.firstPts = std::min(m_tally.firstPts, pts);
    m_tally.lastPts = std::max(m_tally.lastPts, pts);
    // The durations up to the last sample add up to the distance between the first and last decode
    // times: for 0, 10 and 25 that is 10 + 15 = 25. The last sample's own duration never enters.
    m_tally.durationBeforeLast = dts - m_firstDts;
}

std::vector<SampleTally> tallyWrittenFile(const std::filesystem::path& file,
                                          const std::vector<bool>& inDecodeOrder,
                                          std::vector<MovieChapter>* chapters) {
    // `reader` and `input` are declared before the demuxer's context, so they are destroyed after
    // it and stay valid while it closes.
    TableReader reader(file);
    auto* buffer = static_cast<unsigned char*>(av_malloc(readBufferSize));
    // The 0 and the null write callback make the context read-only.
    std::unique_ptr<AVIOContext, InputDeleter> input(
        buffer ? avio_alloc_context(buffer, readBufferSize, 0, &reader, &TableReader::read, nullptr,
                                    &TableReader::seek)
               : nullptr);
    // No context has taken over the buffer yet, so it has to be freed here.
    if (!input) {
        av_free(buffer);
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    raw->pb = input.get();
    // With custom I/O, closing the demuxer leaves `pb` to `input`, which owns it. Parsers are
    // turned off because they would look into packets whose bytes are never filled in.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NOPARSE;
    // On failure avformat_open_input frees the context and sets `raw` to null, so the handle below
    // then owns nothing when checkAv throws.
    const int status = avformat_open_input(&raw, nullptr, nullptr, nullptr);
    InputFormatContext context(raw);
    checkAv(status, outputFileContext);
    reader.skipSampleData();
    if (chapters != nullptr)
        for (unsigned i = 0; i < context->nb_chapters; ++i) {
            const AVChapter* chapter = context->chapters[i];
            const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
            chapters->push_back({chapter->time_base, chapter->start, chapter->end,
                                 title != nullptr ? title->value : ""});
        }

    // One counter for each stream, in stream order, so that a packet's stream_index finds its own.
    std::vector<SampleCounter> tracks;
    bool anyToRead = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        tracks.emplace_back(stream->time_base);
        // A track beyond the end of the list, such as one the muxer added, counts as unmarked and
        // is read by packets.
        if (i >= inDecodeOrder.size() || !inDecodeOrder[i]) {
            anyToRead = true;
            continue;
        }
        // Shown in decode order: the index has every sample's time, and the demuxer need not
        // hand out a packet for each (half a million in a two-hour file).
        stream->discard = AVDISCARD_ALL;
        const int entries = avformat_index_get_entries_count(stream);
        for (int entry = 0; entry < entries; ++entry) {
            const AVIndexEntry* sample = avformat_index_get_entry(stream, entry);
            // A sample the tables place beyond the end of the file.
            if (sample->pos < 0 || sample->pos + sample->size > reader.size())
                throw MediaError(outputFileContext, AVERROR_EOF);
            // An index entry has a single time; it can stand for both because the caller marked
            // the track as not reordered.
            tracks.back().add(sample->timestamp, sample->timestamp);
        }
    }
    Packet packet = makePacket();
    // Skipped altogether when every track could be tallied from its index.
    while (anyToRead) {
        const int read = av_read_frame(context.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        checkAv(read, outputFileContext);
        // Releases the packet's data at the end of each pass, also when one of the checks below
        // throws.
        const PacketUnref unref{packet.get()};
        // A sample cut short by the end of the file can come back as a flagged packet instead of
        // an error; it is reported like any other early end.
        if ((packet->flags & AV_PKT_FLAG_CORRUPT) != 0)
            throw MediaError(outputFileContext, AVERROR_EOF);
        const auto stream = static_cast<size_t>(packet->stream_index);
        // A demuxer may add streams while it reads; one without a counter must not be used as an
        // index.
        if (stream >= tracks.size())
            throw MediaError(outputFileContext, AVERROR_INVALIDDATA);
        tracks[stream].add(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, packet->dts);
    }
    std::vector<SampleTally> tallies;
    for (const SampleCounter& track : tracks)
        tallies.push_back(track.tally());
    return tallies;
}

namespace {

// Whether the chapters read back start where and are called as those written: the chapter
// track counts in milliseconds, so a start may move by up to one.
void checkChapters(const std::vector<MovieChapter>& read,
                   const std::vector<MovieChapter>& written) {
    if (read.size() != written.size())
        throw WrittenFileMismatch(std::to_string(read.size()) + " chapters read back, " +
                                  std::to_string(written.size()) + " written");
    for (size_t i = 0; i < written.size(); ++i) {
        // Both starts are rounded to whole milliseconds before they are compared. A start of 1 in
        // 1/30 becomes 33 ms, so 32 to 34 ms is accepted and 35 is not.
        const int64_t readStart = av_rescale_q(read[i].start, read[i].timeBase, {1, 1000});
        const int64_t writtenStart = av_rescale_q(written[i].start, written[i].timeBase, {1, 1000});
        if (std::abs(readStart - writtenStart) > 1 || read[i].title != written[i].title)
            throw WrittenFileMismatch("chapter " + std::to_string(i + 1) + ": \"" + read[i].title +
                                      "\" at " + std::to_string(readStart) + " ms read back, \"" +
                                      written[i].title + "\" at " + std::to_string(writtenStart) +
                                      " ms written");
    }
}

} // namespace

void checkWrittenFile(const std::filesystem::path& file, const std::vector<SampleTally>& written,
                      const MuxerAddedTracks& added) {
    std::vector<SampleTally> read;
    std::vector<MovieChapter> chapters;
    try {
        std::vector<bool> inDecodeOrder;
        // Each written tally tells how its track can be read back: one that was never reordered
        // needs only the index.
        for (const SampleTally& track : written)
            inDecodeOrder.push_back(!track.reordered);
        read = tallyWrittenFile(file, inDecodeOrder, &chapters);
    } catch (const MediaError& error) {
        // A file that cannot be read counts as a mismatch too, so the caller has one exception
        // type for a bad file.
        throw WrittenFileMismatch(std::string("the file cannot be read back: ") + error.what());
    }
    // Two written tracks with a timecode and chapters make 2 + 1 + 1 = 4. This count must hold
    // before the tracks are looked up by position below.
    const size_t expected =
        written.size() + (added.timecode ? 1 : 0) + (added.chapters.empty() ? 0 : 1);
    if (read.size() != expected)
        throw WrittenFileMismatch(std::to_string(read.size()) + " tracks read back, " +
                                  std::to_string(expected) + " written");
    // The muxer's own tracks follow those handed to it, so the timecode is the first after the
    // written ones.
    if (added.timecode && read[written.size()].samples != 1)
        throw WrittenFileMismatch("the timecode track has " +
                                  std::to_string(read[written.size()].samples) + " samples");
    checkChapters(chapters, added.chapters);
    for (size_t i = 0; i < written.size(); ++i) {
        const SampleTally& in = written[i];
        const SampleTally& out = read[i];
        if (out.samples != in.samples)
            throw WrittenFileMismatch(trackName(i) + ": " + std::to_string(out.samples) +
                                      " samples read back, " + std::to_string(in.samples) +
                                      " written");
        // The limits of an empty track were never set by a sample, so there are no times to
        // compare.
        if (in.samples == 0)
            continue;
        auto differs = [&](int64_t a, int64_t b) {
            return !sameTime(a, out.timeBase, b, in.timeBase);
        };
        // Exact equality is tried first; only a track that differs somewhere has to pass as one
        // moved by start rounding.
        if ((differs(out.firstPts, in.firstPts) || differs(out.lastPts, in.lastPts) ||
             differs(out.durationBeforeLast, in.durationBeforeLast)) &&
            !movedByStartRounding(out, in))
            throw WrittenFileMismatch(
                trackName(i) + ": shown from " + std::to_string(out.firstPts) + " to " +
                std::to_string(out.lastPts) + ", " + std::to_string(out.durationBeforeLast) +
                " before the last sample, read back (time base " +
                std::to_string(out.timeBase.num) + "/" + std::to_string(out.timeBase.den) +
                "); from " + std::to_string(in.firstPts) + " to " + std::to_string(in.lastPts) +
                ", " + std::to_string(in.durationBeforeLast) + " written (time base " +
                std::to_string(in.timeBase.num) + "/" + std::to_string(in.timeBase.den) + ")");
    }
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/exact_cuts.h"
#include "engine/export/progress_monitor.h"
#include "engine/export/reencode_layout.h"
#include "engine/files/file_access.h"
#include "engine/files/output_files.h"
#include "engine/files/tool_error.h"
#include "engine/inspected_tracks.h"
#include "engine/trim_engine.h"
#include "model/platform_words.h"
#include "model/translatable.h"
#include "model/video_types.h"
#include "platform/base/cancellation.h"
#include "platform/base/test_pause.h"
#include "platform/media/composition/composition.h"
#include "platform/media/export/movie_writer.h"
#include "platform/media/export/session/export_session.h"
#include "platform/media/export/written_file_check.h"
#include "platform/media/input/asset.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Access to every source, started in clip order and stopped in clip order when the export
// returns, after everything else.
class SourceAccess {
public:
    explicit SourceAccess(const std::vector<TrimClip>& clips) {
        m_access.reserve(clips.size());
        for (const TrimClip& clip : clips)
            m_access.emplace_back(clip.url);
    }
    ~SourceAccess() {
        for (FileAccess& access : m_access)
            access.stop();
    }
    SourceAccess(const SourceAccess&) = delete;
    SourceAccess& operator=(const SourceAccess&) = delete;

private:
    std::vector<FileAccess> m_access;
};

// The tracks of a clip's file: those its inspection found when the file is unchanged
// since, else the file opened afresh. Opening names no file, as inspection's caller shows
// the name itself; here any of the clips may be the one that failed.
InspectedTracks::Tracks sourceTracks(const fs::path& url) {
    if (std::optional<InspectedTracks::Tracks> remembered = InspectedTracks::recall(url))
        return std::move(*remembered);
    try {
        const Asset asset = Asset::open(url);
        if (asset.videoTracks().empty())
            throw ToolError(QT_TRANSLATE_NOOP("ToolError", "A video source is unavailable."));
        return InspectedTracks::Tracks{asset.videoTracks().front(), asset.audioTracks(),
                                       asset.sideTracks()};
    } catch (const MediaError& error) {
        throw error.inFile(url.filename().string());
    }
}

// A written file that does not read back as written is a failure of the export itself, not
// one of the library's to pass through.
[[noreturn]] void rethrowSessionError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const WrittenFileMismatch&) {
        throw ToolError(QT_TRANSLATE_NOOP(
            "ToolError", "The new video didn’t come out right, so it wasn’t saved."));
    }
}

MovieFileType fileTypeFor(const fs::path& destination) {
    return lowerCaseExtension(destination) == "mov" ? MovieFileType::QuickTimeMovie
                                                    : MovieFileType::MPEG4;
}

// A subtitle or data track of the output and, per clip, the source track it takes (none
// where that clip has no such track).
struct SideTrack {
    CompositionTrack* track = nullptr;
    std::vector<std::optional<AssetTrack>> sources;
};

// Where `source` overlaps the clip's range, laid on `track` at the matching place.
void insertOverlap(CompositionTrack& track, const AssetTrack& source, const CMTimeRange& clipRange,
                   const CMTime& at) {
    const CMTimeRange overlap = source.timeRange.intersection(clipRange);
    if (overlap.isValid() && overlap.duration > CMTime::zero())
        track.insertTimeRange(overlap, source, at + (overlap.start - clipRange.start));
}

// The clip's video, and each of its audio and side tracks that has an output track where it
// covers the clip's range, placed at `at` on the output's tracks.
void appendClip(CompositionTrack& video, const std::vector<CompositionTrack*>& audio,
                const std::vector<SideTrack>& side, size_t clipIndex, const TrimClip& clip,
                const InspectedTracks::Tracks& tracks, const CMTime& at, bool reencode) {
    const CMTimeRange clipRange = CMTimeRange::fromStartEnd(clip.start, clip.end);
    CMTime placed = at;
    for (const VideoPiece& piece : clipVideoPieces(clip, reencode)) {
        video.insertTimeRange(piece.range, tracks.video, placed, piece.samples);
        placed = placed + piece.range.duration;
    }
    for (size_t i = 0; i < audio.size() && i < tracks.audio.size(); ++i)
        insertOverlap(*audio[i], tracks.audio[i], clipRange, at);
    for (const SideTrack& kept : side)
        if (const std::optional<AssetTrack>& source = kept.sources[clipIndex])
            insertOverlap(*kept.track, *source, clipRange, at);
}

// The subtitle and data tracks a copy writes, from the first clip's: each later clip gives
// its own of the same kind (the same sample description tag, the n-th such track of its
// file). Subtitles are kept even where a later clip has none, as each cue is placed at its
// own time and that clip shows none; a data track only when every clip has one, as its last
// sample would otherwise be stored as lasting into the next clip. A container that cannot
// hold the codec (a QuickTime movie, GoPro metadata) gets none. A re-encode keeps none.
std::vector<SideTrack> sideTracksOf(Composition& composition,
                                    const std::vector<InspectedTracks::Tracks>& clips,
                                    MovieFileType type, bool reencode) {
    std::vector<SideTrack> kept;
    if (reencode)
        return kept;
    auto kindOf = [](const AssetTrack& track) {
        const FormatDescriptionContent& format = track.formatDescriptions.front().content();
        return std::make_pair(format.mediaType, format.mediaSubtype);
    };
    const std::vector<AssetTrack>& first = clips.front().side;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i].formatDescriptions.empty() ||
            !containerSupportsCodec(type, first[i].formatDescriptions.front().content().codecId))
            continue;
        // Which of the first clip's tracks of this kind it is.
        const auto kind = kindOf(first[i]);
        size_t nth = 0;
        for (size_t j = 0; j < i; ++j)
            nth += !first[j].formatDescriptions.empty() && kindOf(first[j]) == kind ? 1 : 0;
        SideTrack side;
        for (const InspectedTracks::Tracks& clip : clips) {
            std::optional<AssetTrack> match;
            size_t seen = 0;
            for (const AssetTrack& track : clip.side)
                if (!track.formatDescriptions.empty() && kindOf(track) == kind && seen++ == nth) {
                    match = track;
                    break;
                }
            side.sources.push_back(std::move(match));
        }
        const bool everyClip = std::all_of(side.sources.begin(), side.sources.end(),
                                           [](const auto& source) { return source.has_value(); });
        if (kind.first == MediaType::Data && !everyClip)
            continue;
        side.track = composition.addSideTrack(kind.first);
        if (side.track != nullptr)
            kept.push_back(std::move(side));
    }
    return kept;
}

// How many audio tracks a copy writes: the first, and each later one that every clip has
// in the first clip's format (a track of its own per clip would not line up, and one clip's
// sound would go missing from it). A re-encode mixes the first only.
size_t copiedAudioTracks(const std::vector<InspectedTracks::Tracks>& clips, bool reencode) {
    size_t count = 1;
    if (reencode)
        return count;
    const std::vector<AssetTrack>& first = clips.front().audio;
    while (count < first.size() &&
           std::all_of(clips.begin(), clips.end(), [&](const InspectedTracks::Tracks& clip) {
               return clip.audio.size() > count &&
                      clip.audio[count].formatDescriptions == first[count].formatDescriptions;
           }))
        ++count;
    return count;
}

// An audio track that no range of the clips has sound for would be left out of the file,
// though the clips' files have it: a join with another clip of theirs would then differ in
// its sound. It gets silence in each clip's format instead, where the clip's file has it.
void addSilenceWhereNoSound(const std::vector<CompositionTrack*>& audio,
                            const std::vector<TrimClip>& clips,
                            const std::vector<InspectedTracks::Tracks>& sources,
                            const std::vector<CMTime>& starts) {
    for (size_t i = 0; i < audio.size(); ++i) {
        if (audio[i] == nullptr || !audio[i]->segments().empty())
            continue;
        for (size_t k = 0; k < clips.size(); ++k)
            if (i < sources[k].audio.size())
                audio[i]->insertSilence(clips[k].end - clips[k].start, sources[k].audio[i],
                                        starts[k]);
    }
}

// What the composition of the clips came to: its length and, for a re-encode, how each
// clip is drawn.
struct ComposedClips {
    CMTime duration;
    std::vector<VideoCompositionInstruction> instructions;
};

// The clips one after the other on one video track and their audio tracks.
ComposedClips composeClips(Composition& composition, const std::vector<TrimClip>& clips,
                           bool reencode, MovieFileType type, const CGSize& renderSize,
                           const std::stop_token& stop) {
    std::vector<InspectedTracks::Tracks> sources;
    for (const TrimClip& clip : clips) {
        throwIfCancelled(stop);
        sources.push_back(sourceTracks(clip.url));
    }
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video, 0);
    if (video == nullptr)
        throw ToolError(QT_TRANSLATE_NOOP("ToolError", "Couldn’t create the output video track."));
    // Re-encoding bakes each clip's orientation into the pixels.
    video->setPreferredTransform(reencode ? CGAffineTransform::identity()
                                          : clips.front().transform);
    std::vector<CompositionTrack*> audio{composition.addMutableTrack(MediaType::Audio, 0)};
    for (size_t i = audio.size(); i < copiedAudioTracks(sources, reencode); ++i)
        audio.push_back(composition.addAudioTrack());
    const std::vector<SideTrack> side = sideTracksOf(composition, sources, type, reencode);
    ComposedClips composed{CMTime::zero(), {}};
    std::vector<CMTime> starts;
    for (size_t k = 0; k < clips.size(); ++k) {
        const TrimClip& clip = clips[k];
        throwIfCancelled(stop);
        appendClip(*video, audio, side, k, clip, sources[k], composed.duration, reencode);
        const CMTime length = clip.end - clip.start;
        if (reencode)
            composed.instructions.push_back(
                clipInstruction(clip, renderSize, video->trackID(), composed.duration, length));
        starts.push_back(composed.duration);
        composed.duration = composed.duration + length;
    }
    if (!reencode)
        addSilenceWhereNoSound(audio, clips, sources, starts);
    return composed;
}

// A session for the composition, set up for the destination's file type; refuses what it
// cannot write.
std::unique_ptr<ExportSession> makeSession(const Composition& composition,
                                           const ComposedClips& composed, const TrimClip& first,
                                           bool reencode, const CGSize& renderSize,
                                           const fs::path& destination) {
    std::unique_ptr<ExportSession> session = ExportSession::create(
        composition, reencode ? ExportPreset::HighestQuality : ExportPreset::Passthrough);
    if (!session)
        throw ToolError(PlatformWords::cannotExportCombination);
    if (reencode)
        session->setVideoComposition(
            {renderSize, outputFrameDuration(first.fps), composed.instructions});
    const MovieFileType type = fileTypeFor(destination);
    const std::vector<MovieFileType>& supported = session->supportedFileTypes();
    // Names the other container, which holds what this one refuses.
    if (std::find(supported.begin(), supported.end(), type) == supported.end())
        throw ToolError(
            type == MovieFileType::QuickTimeMovie
                ? QT_TRANSLATE_NOOP(
                      "ToolError",
                      "This video can’t be exported to the selected container. Try MP4.")
                : QT_TRANSLATE_NOOP(
                      "ToolError",
                      "This video can’t be exported to the selected container. Try MOV."));
    session->setOutputFileType(type);
    session->setTimeRange(CMTimeRange::make(CMTime::zero(), composed.duration));
    return session;
}

// Runs the session into a staged file and moves it to the destination once complete.
fs::path writeAndInstall(ExportSession& session, const fs::path& destination, bool reencode,
                         const ProgressCallback& progress, const std::stop_token& stop) {
    // Removed on every path but installation's.
    StagedOutput staged(destination);
    pauseHereIfTestAsks("staged");
    session.setOutputFile(staged.file());
    const ProgressMonitor monitor([&session] { return session.progress(); }, progress,
                                  reencode
                                      ? QT_TRANSLATE_NOOP("Progress", "Re-encoding video…")
                                      : QT_TRANSLATE_NOOP("Progress", "Copying original media…"));
    session.exportSynchronously(stop);
    const bool completed = session.status() == ExportStatus::Completed;

    // Cancelled is cancelled, even when the session got to the end first.
    throwIfCancelled(stop);
    if (completed) {
        staged.finishWriting();
        return installOutput(staged, destination, stop);
    }
    if (std::exception_ptr error = session.error())
        rethrowSessionError(error);
    throw ToolError(QT_TRANSLATE_NOOP("ToolError", "The export did not complete."));
}

} // namespace

fs::path TrimEngine::exportClips(const std::vector<TrimClip>& clips, const fs::path& destination,
                                 bool reencode, const ProgressCallback& progress,
                                 const std::stop_token& stop) {
    if (clips.empty())
        throw ToolError(QT_TRANSLATE_NOOP("ToolError", "There are no clips to export."));
    const SourceAccess sources(clips);
    return withFileAccess(destination, [&]() -> fs::path {
        // A folder that cannot take the file fails now, not after the whole export.
        checkDestinationFolder(destination);
        const CGSize renderSize = reencode ? outputFrameSize(clips.front()) : CGSize{};
        Composition composition;
        const ComposedClips composed =
            composeClips(composition, clips, reencode, fileTypeFor(destination), renderSize, stop);
        const std::unique_ptr<ExportSession> session =
            makeSession(composition, composed, clips.front(), reencode, renderSize, destination);
        return writeAndInstall(*session, destination, reencode, progress, stop);
    });
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_view.h"

#include "engine/trim_engine.h"
#include "model/platform_words.h"
#include "model/time_label.h"
#include "model/trim_snapping.h"
#include "platform/desktop/desktop.h"
#include "platform/media/types/cm_time.h"
#include "tool/export_naming.h"
#include "tool/import_inspection.h"
#include "tool/range_bar_geometry.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Seeks are made from seconds at this timescale.
constexpr int32_t seekTimescale = 60000;

QString label(double seconds) {
    return QString::fromStdString(timeLabel(seconds));
}

} // namespace

ToolView::ToolView(QObject* parent, const MpvOptions& playerOptions)
    : QObject(parent), m_player(new MediaPlayer(playerOptions, this)),
      m_inspectFile([](const fs::path& url, const std::stop_token& stop) {
          return TrimEngine::inspect(url, stop);
      }),
      m_timeline(new TimelinePreview(this)) {}

ToolView::~ToolView() {
    // The player is a child object, deleted only after this object's own members are gone. Its
    // observer captures this, so it has to be removed here, while they still stand.
    cleanPlayer();
}

void ToolView::setWorkbench(Workbench* workbench) {
    if (m_workbench == workbench)
        return;
    if (m_workbench)
        disconnect(m_workbench, nullptr, this, nullptr);
    m_workbench = workbench;
    if (m_workbench) {
        connect(m_workbench, &Workbench::shortcutsLiveChanged, this, &ToolView::interactiveChanged);
        // Queued: the Workbench is still changing its sheet when it tells.
        connect(m_workbench, &Workbench::shortcutsLiveChanged, this, &ToolView::handleWaitingFiles,
                Qt::QueuedConnection);
    }
    emit workbenchChanged();
    emit interactiveChanged();
}

bool ToolView::shortcutsLive() const {
    return hasSelection() && (!m_workbench || m_workbench->shortcutsLive());
}

QString ToolView::countText() const {
    return QString::asprintf("%lld of %lld", static_cast<long long>(m_project.clips.size()),
                             static_cast<long long>(TrimProject::clipLimit));
}

double ToolView::totalLength() const {
    double total = 0;
    for (const TrimClip& clip : m_project.clips)
        total += clip.length();
    return total;
}

QString ToolView::totalLengthLabel() const {
    return label(totalLength());
}

QString ToolView::startLabel() const {
    const TrimClip* clip = selectedClip();
    return clip ? label(clip->start.seconds()) : QString();
}

QString ToolView::endLabel() const {
    const TrimClip* clip = selectedClip();
    return clip ? label(clip->end.seconds()) : QString();
}

// The member pointer picks which time to read, so the four properties in seconds share one
// fallback for a missing selection.
double ToolView::selectedSeconds(CMTime TrimClip::*point) const {
    const TrimClip* clip = selectedClip();
    return clip ? (clip->*point).seconds() : 0;
}

QString ToolView::currentLabel() const {
    // The player reports a time a little past the last picture at the very end; the label
    // never reads past the clip's length.
    const TrimClip* clip = selectedClip();
    return label(clip ? std::min(m_current, clip->last.seconds()) : m_current);
}

// Turning snapping on moves the points of each clip; turning it off leaves them where they are and
// only marks the clips exact. Switching on and off again therefore does not bring back earlier
// frame cuts.
void ToolView::setSnapping(bool snapping) {
    if (snapping == m_snapping)
        return;
    m_snapping = snapping;
    change([snapping](TrimProject& project) {
        for (TrimClip& clip : project.clips) {
            if (snapping)
                TrimSnapping::snapToKeyframes(clip);
            clip.exact = !snapping;
        }
    });
    emit snappingChanged();
}

QString ToolView::snapNote() const {
    return m_snapping ? tr("Cuts snap to the nearest keyframe so exports stay fast and lossless.")
                      : tr("Exact cuts re-encode only the frames around each cut.");
}

void ToolView::setBarWidth(double width) {
    if (width == m_barWidth)
        return;
    m_barWidth = width;
    // The handles and the playhead all scale with the width but notify through different signals,
    // so both are needed.
    emit barChanged();
    emit playheadChanged();
}

double ToolView::barX(double t) const {
    const TrimClip* clip = selectedClip();
    if (!clip)
        return RangeBarGeometry::inset;
    return RangeBarGeometry{clip->first.seconds(), clip->last.seconds(), m_barWidth}.x(t);
}

// Needs a selected clip: unlike barX it has no fallback, so callers check the selection first.
double ToolView::barTime(double x) const {
    const TrimClip* clip = selectedClip();
    return RangeBarGeometry{clip->first.seconds(), clip->last.seconds(), m_barWidth}.time(x);
}

double ToolView::startX() const {
    const TrimClip* clip = selectedClip();
    return barX(clip ? clip->start.seconds() : 0);
}

double ToolView::endX() const {
    const TrimClip* clip = selectedClip();
    return barX(clip ? clip->end.seconds() : 0);
}

double ToolView::playheadX() const {
    return barX(m_current);
}

void ToolView::appear() {
    if (!m_workbench)
        return;
    // The Workbench may still hold this handler when the view is gone; the guard then makes it do
    // nothing.
    m_workbench->registerOpen([guard = QPointer(this)](const Urls& urls) {
        if (guard)
            guard->importFiles(urls);
    });
}

void ToolView::disappear() {
    cleanPlayer();
}

std::optional<Uuid> ToolView::idOf(const QString& clipId) const {
    return Uuid::fromString(clipId.toStdString());
}

// The pointer leads into m_project.clips, so it holds only until an operation adds, removes or
// reorders clips. Fetch it again after change.
const TrimClip* ToolView::selectedClip() const {
    const std::optional<size_t> index = m_project.selectedIndex();
    return index ? &m_project.clips[*index] : nullptr;
}

// Every edit this class makes to m_project goes through here. The clip list and the player are
// brought up to date before projectChanged is emitted, so a view that reads back then finds the
// list, the selection and the playhead in agreement. The signals are emitted even when the
// operation altered nothing.
void ToolView::change(const std::function<void(TrimProject&)>& operation) {
    const std::optional<Uuid> selectedBefore = m_project.selected;
    operation(m_project);
    m_clipList.show(m_project);
    // Compared by id and not by position, so trimming or reordering does not reload the player as
    // long as the same clip stays selected.
    if (m_project.selected != selectedBefore)
        loadPlayer();
    emit projectChanged();
    emit interactiveChanged();
    emit barChanged();
    emit playheadChanged();
}

void ToolView::select(const QString& clipId) {
    const std::optional<Uuid> id = idOf(clipId);
    if (!id)
        return;
    change([&](TrimProject& project) { project.selected = *id; });
}

void ToolView::remove(const QString& clipId) {
    if (const std::optional<Uuid> id = idOf(clipId))
        change([&](TrimProject& project) { project.remove(*id); });
}

void ToolView::offset(const QString& clipId, int n) {
    if (const std::optional<Uuid> id = idOf(clipId))
        change([&](TrimProject& project) { project.offset(*id, n); });
}

void ToolView::beginMove(const QString& clipId) {
    m_moving = idOf(clipId);
}

bool ToolView::move(const QString& targetId) {
    const std::optional<Uuid> moving = std::exchange(m_moving, std::nullopt);
    const std::optional<Uuid> target = idOf(targetId);
    if (!moving || !target)
        return false;
    bool moved = false;
    change([&](TrimProject& project) { moved = project.move(*moving, *target); });
    return moved;
}

void ToolView::addVideos() {
    if (m_workbench)
        m_workbench->pick();
}

// Empties the player before anything else, so the old clip's observer and file access are gone
// when the new ones are made. Access is taken before the player receives the file, and the seek
// puts the playhead on the clip's start point.
void ToolView::loadPlayer() {
    cleanPlayer();
    const TrimClip* clip = selectedClip();
    if (!clip)
        return;
    m_access.emplace(clip->url);
    // Kept only when granted, because access() reports a file whenever this is set. The player
    // gets the file either way.
    if (!m_access->granted())
        m_access.reset();
    m_player->replaceCurrentItem(clip->url);
    seek(clip->start.seconds());
    // Asks for a report every 1/30 second. The token is kept because cleanPlayer needs it to
    // remove the observer.
    m_observer = m_player->addPeriodicTimeObserver(CMTime::make(1, 30),
                                                   [this](const CMTime& time) { observe(time); });
}

// Takes the observer off, then the file out of the player, and only then gives up access, so the
// file is not released while the player still has it. It may be called with nothing loaded.
// m_current keeps its value, so without a new selection the time label still shows the last time.
void ToolView::cleanPlayer() {
    m_player->pause();
    if (m_observer) {
        m_player->removeTimeObserver(*m_observer);
        m_observer.reset();
    }
    m_player->replaceCurrentItem(std::nullopt);
    m_access.reset();
    setPlaying(false);
}

void ToolView::observe(const CMTime& time) {
    // While a seek is under way the player still reports the time before it (when
    // playback starts, say): that time is stale, and at the end point it would stop the
    // playback that a seek back to the start has just begun. The seek's own report follows.
    if (m_player->seeking())
        return;
    const double seconds = time.seconds();
    setCurrent(seconds);
    // Outside playback only the playhead follows the player; the end point does not hold back
    // stepping or seeking.
    if (!m_playing)
        return;
    const TrimClip* clip = selectedClip();
    if (!clip)
        return;
    // Reports come at intervals and can jump over the end point, so this is no test for equality:
    // with the end at 5 s, reports of 4.98 s and 5.01 s stop playback at the second.
    if (clip->end.seconds() <= seconds) {
        m_player->pause();
        setPlaying(false);
    }
}

void ToolView::togglePlayback() {
    if (m_playing) {
        m_player->pause();
        setPlaying(false);
        return;
    }
    // Nothing to play: "Play" stays.
    if (m_player->unreadable())
        return;
    if (const TrimClip* clip = selectedClip()) {
        const double start = clip->start.seconds();
        // The end point itself counts as outside. For a range of 2 s to 5 s, a playhead at 3 s
        // plays on from there, while one at 1 s, or at 5 s where playback has stopped, goes back
        // to 2 s.
        if (!(start <= m_current && m_current < clip->end.seconds()))
            seek(start);
    }
    // Must follow the seek, which pauses the player and clears the playing state.
    m_player->play();
    setPlaying(true);
}

void ToolView::step(int frames) {
    m_player->pause();
    setPlaying(false);
    // m_current is not set here; it changes when the player reports the new time to observe.
    m_player->step(frames);
}

void ToolView::seek(double seconds) {
    m_player->pause();
    setPlaying(false);
    // Set at once and not left to the player: observe ignores reports while a seek is under way,
    // so during a drag the playhead would otherwise lag behind the pointer.
    setCurrent(seconds);
    // At 60000 units a second, 1.5 s is asked for as 90000/60000.
    m_player->seek(CMTime::fromSeconds(seconds, seekTimescale));
}

void ToolView::setStart(size_t index, double requested) {
    setTrimPoint(index, requested, false);
}

void ToolView::setEnd(size_t index, double requested) {
    setTrimPoint(index, requested, true);
}

// Buttons, handle drags and accessibility steps all end here. The requested time is first resolved
// to a keyframe, or to a frame when snapping is off. If none is found, neither the project nor the
// playhead changes. Otherwise the point is stored and the preview seeks to it, which also stops
// playback.
void ToolView::setTrimPoint(size_t index, double requested, bool end) {
    if (index >= m_project.clips.size())
        return;
    const TrimClip& clip = m_project.clips[index];
    std::optional<CMTime> snapped;
    if (m_snapping)
        snapped = end ? TrimSnapping::end(clip, requested) : TrimSnapping::start(clip, requested);
    else
        snapped = end ? TrimSnapping::exactEnd(clip, requested)
                      : TrimSnapping::exactStart(clip, requested);
    if (!snapped)
        return;
    change([&](TrimProject& project) {
        if (end)
            project.setEnd(*snapped, index);
        else
            project.setStart(*snapped, index);
    });
    // Seeks to the point as resolved, not as requested: if 4.3 s was asked for and the keyframe at
    // 4 s was chosen, the preview shows 4 s.
    seek(snapped->seconds());
}

void ToolView::setStartAtCurrent() {
    if (const std::optional<size_t> index = m_project.selectedIndex())
        setStart(*index, m_current);
}

void ToolView::setEndAtCurrent() {
    if (const std::optional<size_t> index = m_project.selectedIndex())
        setEnd(*index, m_current);
}

void ToolView::scrub(double x) {
    // During a handle drag the playhead belongs to setTrimPoint, and a scrub would pull it away.
    // The selection check is what barTime relies on.
    if (m_marker || !selectedClip())
        return;
    seek(barTime(x));
}

void ToolView::dragHandle(bool endHandle, double x) {
    // Set before the selection is checked, so scrubbing is held off until endHandleDrag, even if
    // there is no clip to trim.
    setMarker(true);
    const std::optional<size_t> index = m_project.selectedIndex();
    if (!index)
        return;
    setTrimPoint(*index, barTime(x), endHandle);
}

void ToolView::endHandleDrag() {
    setMarker(false);
}

void ToolView::adjustHandle(bool endHandle, int direction) {
    const std::optional<size_t> index = m_project.selectedIndex();
    if (!index || direction == 0)
        return;
    const TrimClip& clip = m_project.clips[*index];
    const double t = (endHandle ? clip.end : clip.start).seconds();
    const std::optional<double> next = m_snapping
                                           ? TrimSnapping::adjacentKeyframe(clip, t, direction)
                                           : TrimSnapping::adjacentFrame(clip, t, direction);
    // Without a neighbour in that direction the handle stays. A neighbour still passes through
    // setTrimPoint, so it is resolved by the same rules as a drag.
    if (next)
        setTrimPoint(*index, *next, endHandle);
}

// Runs whenever the Workbench's shortcutsLive changes and acts only once it is true, so a report
// is not put over another sheet. Turned-away files come first. Their report ends this call, and
// the waiting files get their turn at a later change, after it is dismissed.
void ToolView::handleWaitingFiles() {
    if (!m_workbench || !m_workbench->shortcutsLive())
        return;
    // The import's own handler clears this only when there is a result; an import that ended
    // without one is cleared here.
    m_importing = false;
    if (!m_turnedAway.empty()) {
        // Emptied before the report, so a later call cannot name the same files again.
        const Urls turnedAway = std::exchange(m_turnedAway, {});
        m_workbench->report(
            turnedAway.size() == 1
                ? tr("PlonTrim was busy, so “%1” wasn’t added.")
                      .arg(QString::fromStdU16String(turnedAway.front().filename().u16string()))
                : tr("PlonTrim was busy, so %1 videos weren’t added.").arg(turnedAway.size()),
            {});
        return;
    }
    // Emptied before the call, because importFiles may itself add to m_waiting if the Workbench is
    // busy.
    if (!m_waiting.empty())
        importFiles(std::exchange(m_waiting, {}));
}

void ToolView::importFiles(const Urls& urls) {
    if (!m_workbench)
        return;
    if (m_workbench->busy()) {
        Urls& kept = m_importing ? m_waiting : m_turnedAway;
        kept.insert(kept.end(), urls.begin(), urls.end());
        return;
    }
    // A batch is taken whole or not at all: with 2 clips in the project and a limit of 3, two new
    // files are both refused.
    if (!m_project.canAdd(static_cast<int>(urls.size()))) {
        m_workbench->report(tr("Clip limit"), tr("PlonTrim joins up to 3 clips."));
        return;
    }
    m_importing = true;
    // The first function runs on the worker, so it holds copies of the paths and the inspector and
    // does not touch this view. The second reaches the view only through the guard, as the view
    // may be gone by then.
    m_workbench->perform(
        tr("Finding keyframes"),
        [urls, inspect = m_inspectFile](std::stop_token stop, const ProgressCallback& progress) {
            return inspectFiles(urls, stop, progress, inspect);
        },
        [guard = QPointer(this)](InspectedFiles inspected) {
            if (!guard)
                return;
            guard->m_importing = false;
            // setSnapping converts only clips already in the project, so new ones take the current
            // mode here, before they are added.
            for (TrimClip& clip : inspected.clips)
                clip.exact = !guard->m_snapping;
            guard->change([&](TrimProject& project) { project.add(inspected.clips); });
            // Files that could be opened have been added by now; a failure in one does not hold
            // back the others.
            if (inspected.failures.empty() || !guard->m_workbench)
                return;
            QStringList lines;
            for (const std::string& line : inspected.failures)
                lines << QString::fromStdString(line);
            guard->m_workbench->report(tr("Some clips couldn’t be opened"), lines.join('\n'));
        });
}

void ToolView::prepareExport() {
    if (!m_workbench)
        return;
    const std::vector<std::string> lines = TrimEngine::incompatibilities(m_project.clips);
    // Clips without differences are exported with no question asked and without a full re-encode;
    // otherwise the user has to agree to the slower way first.
    if (lines.empty()) {
        exportProject(false);
        return;
    }
    m_workbench->confirm(tr("These clips use different settings"), incompatibilityDetail(lines),
                         tr("Join anyway (slower)"), [guard = QPointer(this)] {
                             if (guard)
                                 guard->exportProject(true);
                         });
}

void ToolView::exportProject(bool reencode) {
    // Checked again because the answer to the confirmation comes later, when the Workbench or the
    // clips may be gone.
    if (!m_workbench || m_project.clips.empty())
        return;
    QStringList refusals;
    std::vector<TrimClip> clips = clipsToExport(reencode, refusals);
    tellThenSave(std::move(refusals), std::move(clips), reencode);
}

std::vector<TrimClip> ToolView::clipsToExport(bool reencode, QStringList& refusals) const {
    // A copy, so that snapping a clip for this export leaves the project's own frame cuts as they
    // are.
    std::vector<TrimClip> clips = m_project.clips;
    for (TrimClip& clip : clips) {
        if (!clip.exact)
            continue;
        TrimClip snapped = clip;
        TrimSnapping::snapToKeyframes(snapped);
        // A re-encoding export decodes each clip from the keyframe before its start, so it
        // keeps frame cuts of any codec; a copy only where the ends can be re-encoded.
        bool kept = reencode || (snapped.start == clip.start && snapped.end == clip.end);
        // Asked only when snapping would move a point; cuts already on keyframes need no look at
        // the source. An exception leaves kept false, so the clip is snapped below.
        if (!kept) {
            try {
                kept = TrimEngine::exactCutPossible(clip);
            } catch (const std::exception&) {
                // Snapped, the export still has a chance; a source that cannot be read at
                // all fails it with its own message.
            }
        }
        if (kept)
            continue;
        // Built before the clip is overwritten, so the message is about the cuts the user set and
        // not the snapped ones.
        refusals << QString::fromStdString(TrimEngine::exactCutsRefused(clip));
        clip = std::move(snapped);
    }
    return clips;
}

// Shows the first message and, once it is dismissed, calls itself with the rest: two refusals give
// two reports and then the save panel. The clips are moved along from call to call, so the export
// gets them as they were when it was asked for. Moving them out of the closure also means that
// each closure can do its work only once.
void ToolView::tellThenSave(QStringList refusals, std::vector<TrimClip> clips, bool reencode) {
    if (refusals.isEmpty()) {
        saveAndExport(std::move(clips), reencode);
        return;
    }
    const QString message = refusals.takeFirst();
    m_workbench->report(message, {},
                        [guard = QPointer(this), refusals = std::move(refusals),
                         clips = std::move(clips), reencode]() mutable {
                            if (guard && guard->m_workbench)
                                guard->tellThenSave(std::move(refusals), std::move(clips),
                                                    reencode);
                        });
}

void ToolView::saveAndExport(std::vector<TrimClip> clips, bool reencode) {
    Desktop& desktop = m_workbench->desktop();
    const std::optional<fs::path> chosen =
        desktop.chooseSave(suggestedExportName(clips), exportExtensions());
    // Without a chosen file the export ends here, before playback is touched.
    if (!chosen)
        return;
    m_player->pause();
    setPlaying(false);
    // The result handler watches the Workbench and not this view, so the saved message can still
    // appear after the view is gone.
    m_workbench->perform(
        tr("Exporting video"),
        [clips = std::move(clips), destination = *chosen,
         reencode](std::stop_token stop, const ProgressCallback& progress) {
            return TrimEngine::exportClips(clips, destination, reencode, progress, stop);
        },
        [workbench = m_workbench, &desktop](fs::path written) {
            if (!workbench)
                return;
            workbench->confirm(
                tr("Video saved"), QString::fromStdString(written.filename().string()),
                QCoreApplication::translate("PlatformWords", PlatformWords::revealSavedFile),
                [&desktop, written] { desktop.reveal(written); });
        });
}

void ToolView::setCurrent(double seconds) {
    // Repeated reports of the same time, as from a paused player, would otherwise make the views
    // update for nothing.
    if (seconds == m_current)
        return;
    m_current = seconds;
    emit currentChanged();
    emit playheadChanged();
}

// Only records the state and tells the views; starting or pausing the player is up to the caller.
void ToolView::setPlaying(bool playing) {
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

void ToolView::setMarker(bool marker) {
    // dragHandle calls this at every movement; only the first one of a drag emits the signal.
    if (marker == m_marker)
        return;
    m_marker = marker;
    emit markerChanged();
}

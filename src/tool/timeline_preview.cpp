// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/timeline_preview.h"

#include "model/time_label.h"
#include "platform/media/preview/thumbnail_slots.h"
#include "tool/range_bar_geometry.h"
#include "tool/tool_view.h"
#include "workbench/workbench.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// The clip's pictures: every keyframe but the track's end, which closes the list.
std::vector<CMTime> picturedKeyframes(const TrimClip& clip) {
    // A single entry is only the track's end, and an empty list has nothing to step back from.
    if (clip.keyframes.size() < 2)
        return {};
    return {clip.keyframes.begin(), clip.keyframes.end() - 1};
}

double shownAspect(const TrimClip& clip) {
    double width = clip.size.width;
    double height = clip.size.height;
    // Both zero means a quarter turn, so the sides swap: 1920 by 1080 is shown with aspect 0.5625.
    if (clip.transform.a == 0 && clip.transform.d == 0)
        std::swap(width, height);
    return width > 0 && height > 0 ? width / height : 16.0 / 9.0;
}

QImage imageOf(const Thumbnail& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    // The source rows are packed at 4 bytes a pixel, so row y starts at y * width * 4; widening y
    // first keeps the product from overflowing an int.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.rgba[static_cast<size_t>(y) * picture.width * 4],
                    static_cast<size_t>(picture.width) * 4, image.scanLine(y));
    return image;
}

} // namespace

// Each worker callback copies its values into a call queued to this object's thread, so the
// members are touched there only, and Qt drops calls still queued when the object is destroyed.
// The generation travels along so that a late result can be recognised.
TimelinePreview::TimelinePreview(ToolView* tool)
    : QObject(tool), m_tool(tool),
      m_worker({
          [this](uint64_t generation, CMTime keyframe, Thumbnail picture) {
              QMetaObject::invokeMethod(
                  this, [=, this] { received(generation, keyframe, picture); },
                  Qt::QueuedConnection);
          },
          [this](uint64_t generation, AudioEnvelope envelope) {
              QMetaObject::invokeMethod(
                  this, [=, this] { receivedEnvelope(generation, envelope); },
                  Qt::QueuedConnection);
          },
          [this](uint64_t generation, bool) {
              QMetaObject::invokeMethod(
                  this, [=, this] { finished(generation); }, Qt::QueuedConnection);
          },
      }) {
    connect(tool, &ToolView::projectChanged, this, &TimelinePreview::projectChanged);
    connect(tool, &ToolView::workbenchChanged, this, &TimelinePreview::watchWorkbench);
    // A workbench set before the connection sends no signal, so it is picked up here.
    watchWorkbench();
}

TimelinePreview::~TimelinePreview() = default;

void TimelinePreview::watchWorkbench() {
    if (m_workbench)
        disconnect(m_workbench, nullptr, this, nullptr);
    m_workbench = m_tool->workbench();
    // Reads m_workbench when it runs, so it follows the current one. No workbench counts as not
    // busy, which resumes a paused worker.
    auto follow = [this] {
        const bool busy = m_workbench && m_workbench->busy();
        if (busy == m_paused)
            return;
        m_paused = busy;
        m_worker.setPaused(busy);
        emit pausedChanged();
    };
    if (m_workbench)
        connect(m_workbench, &Workbench::busyChanged, this, follow);
    // The new workbench may already be busy, or the old one may have left the worker paused.
    follow();
}

// Points into the project's own list: use it at once and do not keep it across a project change.
const TrimClip* TimelinePreview::selected() const {
    const std::optional<size_t> index = m_tool->project().selectedIndex();
    return index ? &m_tool->project().clips[*index] : nullptr;
}

ThumbnailCache::Key TimelinePreview::cacheKey() const {
    return {m_clip.value_or(QString()), m_pixelHeight};
}

void TimelinePreview::projectChanged() {
    std::set<QString> present;
    for (const TrimClip& clip : m_tool->project().clips)
        present.insert(QString::fromStdString(clip.id.toString()));
    for (auto it = m_envelopes.begin(); it != m_envelopes.end();)
        it = present.count(it->first) ? std::next(it) : m_envelopes.erase(it);
    // Removed clips' pictures go: they cannot come back under the same id.
    m_cache.keepOnly(present);
    const TrimClip* clip = selected();
    std::optional<QString> id;
    if (clip)
        id = QString::fromStdString(clip->id.toString());
    // Edits that keep the same clip selected leave the running job and its pictures alone.
    if (id != m_clip) {
        m_clip = id;
        restart();
    }
}

void TimelinePreview::setStripSize(double width, double height, double devicePixelRatio) {
    // 40 points at ratio 1.5 make 60 pixels; a negative height becomes 0, for which restart makes
    // no strip.
    const int pixelHeight = std::max(0, static_cast<int>(std::lround(height * devicePixelRatio)));
    // The ratio matters only through the pixel height, so it is not compared itself.
    if (width == m_width && height == m_height && pixelHeight == m_pixelHeight)
        return;
    m_width = width;
    m_height = height;
    m_pixelRatio = devicePixelRatio;
    m_pixelHeight = pixelHeight;
    restart();
}

// Drops the old strip and builds a new one: slot times, then what the caches hold, then a job for
// the rest. `first` is a time whose nearest keyframe is asked for ahead of the slots. Raising the
// generation makes results still under way from earlier jobs fail the check where they arrive.
void TimelinePreview::restart(std::optional<double> first) {
    ++m_generation;
    m_made.clear();
    m_slotTimes.clear();
    m_envelope.reset();
    const TrimClip* clip = selected();
    // Remembered so that idleChanged goes out only when the state really changes.
    const bool wasRunning = m_running;
    m_running = false;
    // Nothing to show: the worker stops, and the signals still go out so that views clear
    // themselves.
    if (!clip || m_width <= 0 || m_pixelHeight <= 0) {
        m_worker.stop();
        ++m_revision;
        emit stripChanged();
        emit envelopeChanged();
        if (wasRunning)
            emit idleChanged();
        return;
    }
    const std::vector<CMTime> pictures = picturedKeyframes(*clip);
    const double start = clip->first.seconds();
    const double span = std::max(clip->last.seconds() - start, 0.001);
    // A row 40 points high at 16:9 has slots 71.1 wide, so 800 points hold 11.25, rounded to 11.
    const double slotWidth = std::max(1.0, m_height * shownAspect(*clip));
    const int slotTotal = std::max(1, static_cast<int>(std::lround(m_width / slotWidth)));
    m_slotTimes = thumbnailSlotTimes(pictures, start, span, slotTotal);

    TimelinePreviewJob job;
    job.generation = m_generation;
    job.url = clip->url;
    job.pixelHeight = m_pixelHeight;
    std::set<CMTime> wanted;
    // Takes each keyframe once, however many slots share it. A cached picture is ready at once;
    // the others join the job in the order they are asked for.
    auto want = [&](const CMTime& keyframe) {
        if (!wanted.insert(keyframe).second)
            return;
        if (const QImage* cached = m_cache.find(cacheKey(), keyframe))
            m_made.emplace(keyframe, *cached);
        else
            job.keyframes.push_back(keyframe);
    };
    if (first && !pictures.empty()) {
        auto nearest = std::min_element(
            pictures.begin(), pictures.end(), [&](const CMTime& a, const CMTime& b) {
                return std::abs(a.seconds() - *first) < std::abs(b.seconds() - *first);
            });
        want(*nearest);
    }
    for (int slot : middleOutOrder(slotTotal))
        want(m_slotTimes[static_cast<size_t>(slot)]);

    auto known = m_envelopes.find(*m_clip);
    if (known != m_envelopes.end())
        m_envelope = known->second;
    // Only complete envelopes are kept per clip, so one cut short is read again.
    job.envelope = !clip->audioFormats.empty() && !m_envelope;
    job.start = start;
    job.duration = span;
    job.columns = envelopeColumns;
    m_running = !job.keyframes.empty() || job.envelope;
    // When the caches cover everything, stopping still ends the job of the previous strip.
    if (m_running)
        m_worker.start(std::move(job));
    else
        m_worker.stop();
    ++m_revision;
    emit stripChanged();
    emit envelopeChanged();
    if (wasRunning != m_running)
        emit idleChanged();
}

void TimelinePreview::refineNear(double seconds) {
    const TrimClip* clip = selected();
    if (!clip || m_slotTimes.empty())
        return;
    const std::vector<CMTime> pictures = picturedKeyframes(*clip);
    auto nearest =
        std::min_element(pictures.begin(), pictures.end(), [&](const CMTime& a, const CMTime& b) {
            return std::abs(a.seconds() - seconds) < std::abs(b.seconds() - seconds);
        });
    // Nothing to do if the picture is there. Otherwise a restart puts it at the head of the job,
    // and finished pictures come back from the cache as far as it still holds them.
    if (nearest == pictures.end() || m_made.count(*nearest))
        return;
    restart(seconds);
}

void TimelinePreview::received(uint64_t generation, const CMTime& keyframe,
                               const Thumbnail& picture) {
    if (generation != m_generation)
        return;
    QImage image = imageOf(picture);
    // A change of clip or pixel height raises the generation, so the key still names the strip
    // this picture was made for. Cache and strip share the image's pixels, and eviction from the
    // cache leaves the strip's copy intact.
    m_cache.insert(cacheKey(), keyframe, image);
    m_made.insert_or_assign(keyframe, std::move(image));
    ++m_revision;
    emit stripChanged();
}

void TimelinePreview::receivedEnvelope(uint64_t generation, AudioEnvelope envelope) {
    if (generation != m_generation || !m_clip)
        return;
    // A partial envelope is shown but not remembered.
    if (envelope.complete)
        m_envelopes.insert_or_assign(*m_clip, envelope);
    m_envelope = std::move(envelope);
    emit envelopeChanged();
}

void TimelinePreview::finished(uint64_t generation) {
    if (generation != m_generation || !m_running)
        return;
    m_running = false;
    emit idleChanged();
}

QImage TimelinePreview::slotImage(int slot) const {
    if (slot < 0 || slot >= slotCount())
        return {};
    auto made = m_made.find(m_slotTimes[static_cast<size_t>(slot)]);
    return made == m_made.end() ? QImage() : made->second;
}

double TimelinePreview::slotSeconds(int slot) const {
    if (slot < 0 || slot >= slotCount())
        return 0;
    return m_slotTimes[static_cast<size_t>(slot)].seconds();
}

QImage TimelinePreview::nearestImage(double seconds) const {
    const double at = nearestImageSeconds(seconds);
    // Exact comparison works because the value came from these same keys; with no pictures it is
    // NaN, which equals nothing, so the result is null.
    for (const auto& [time, image] : m_made)
        if (time.seconds() == at)
            return image;
    return {};
}

double TimelinePreview::nearestImageSeconds(double seconds) const {
    double best = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [time, image] : m_made) {
        const double t = time.seconds();
        // Negated because best starts as NaN, which fails every comparison and so lets the first
        // time in. A tie keeps the earlier one: for 3, times 2 and 4 give 2.
        if (!(std::abs(t - seconds) >= std::abs(best - seconds)))
            best = t;
    }
    return best;
}

double TimelinePreview::timeAt(double barX) const {
    const TrimClip* clip = selected();
    if (!clip)
        return 0;
    // Takes the whole bar's width, not the strip's, as the geometry subtracts the insets itself.
    return RangeBarGeometry{clip->first.seconds(), clip->last.seconds(), m_tool->barWidth()}.time(
        barX);
}

QString TimelinePreview::timeLabelAt(double seconds) const {
    return QString::fromStdString(timeLabel(seconds));
}

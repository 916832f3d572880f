// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/preview/audio_envelope_reader.h"
#include "tool/thumbnail_cache.h"
#include "tool/timeline_preview_worker.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <vector>

class ToolView;
class Workbench;
struct TrimClip;

// What the timeline shows besides the bar for the selected clip: a filmstrip of keyframe
// thumbnails and the envelope of its sound. The pictures are made by a worker of its own
// (not a Workbench operation: nothing blocks the tool) from values copied here; they come
// back queued to the main thread, slot by slot, the middle of the strip first. Changing
// the selection or removing the clip stops the work for it; an operation of the Workbench
// (an export) pauses it. A clip whose file cannot be read shows an empty strip.
class TimelinePreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The trim tool owns its timeline preview.")
    Q_PROPERTY(int slotCount READ slotCount NOTIFY stripChanged)
    Q_PROPERTY(int revision READ revision NOTIFY stripChanged)
    Q_PROPERTY(bool hasEnvelope READ hasEnvelope NOTIFY envelopeChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)

public:
    explicit TimelinePreview(ToolView* tool);
    ~TimelinePreview() override;

    // The strip's size in points (the bar's inner width, the row's height) and the screen's
    // pixels per point. A size that changes the slots or the picture height starts again,
    // keeping what the cache has.
    Q_INVOKABLE void setStripSize(double width, double height, double devicePixelRatio);

    int slotCount() const { return static_cast<int>(m_slotTimes.size()); }
    int revision() const { return m_revision; }
    // The picture of a slot, null until made.
    QImage slotImage(int slot) const;
    // The keyframe a slot shows, in seconds.
    double slotSeconds(int slot) const;
    // Of the pictures made, the one whose keyframe lies nearest `seconds`; null when none.
    QImage nearestImage(double seconds) const;
    Q_INVOKABLE double nearestImageSeconds(double seconds) const;
    // The time under a position of the range bar (its own coordinates), and its label: what
    // the pointer hovering over the bar or the strip points at.
    Q_INVOKABLE double timeAt(double barX) const;
    Q_INVOKABLE QString timeLabelAt(double seconds) const;
    // Asks for the picture of the keyframe nearest `seconds` before the rest of the strip
    // (the pointer rests there).
    Q_INVOKABLE void refineNear(double seconds);

    bool hasEnvelope() const { return m_envelope.has_value(); }
    const AudioEnvelope* envelope() const { return m_envelope ? &*m_envelope : nullptr; }
    bool paused() const { return m_paused; }
    // Whether the worker has nothing left to make for the selected clip.
    bool idle() const { return !m_running; }

    // Columns of the envelope: enough for any screen width, few enough to draw at once.
    static constexpr int envelopeColumns = 2048;

signals:
    void stripChanged();
    void envelopeChanged();
    void pausedChanged();
    // The worker finished the selected clip's strip and envelope (or failed on its file).
    void idleChanged();

private:
    void projectChanged();
    void watchWorkbench();
    void restart(std::optional<double> first = std::nullopt);
    void received(uint64_t generation, const CMTime& keyframe, const Thumbnail& picture);
    void receivedEnvelope(uint64_t generation, AudioEnvelope envelope);
    void finished(uint64_t generation);
    const TrimClip* selected() const;
    ThumbnailCache::Key cacheKey() const;

    ToolView* m_tool;
    QPointer<Workbench> m_workbench;
    ThumbnailCache m_cache;
    std::optional<QString> m_clip; // the selected clip's id, as a string
    double m_width = 0;
    double m_height = 0;
    double m_pixelRatio = 1;
    int m_pixelHeight = 0;
    std::vector<CMTime> m_slotTimes;
    std::map<CMTime, QImage> m_made; // this clip's pictures at this height
    std::optional<AudioEnvelope> m_envelope;
    std::map<QString, AudioEnvelope> m_envelopes; // complete ones, per clip
    uint64_t m_generation = 0;
    int m_revision = 0;
    bool m_paused = false;
    bool m_running = false;
    TimelinePreviewWorker m_worker; // last: stopped and joined before the rest goes
};

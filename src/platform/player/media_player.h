// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Declared only: moc cannot read the C++20 headers behind the time type.
struct CMTime;
#include "platform/player/mpv_handle.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class PlayerCore;
struct mpv_event_property;

// The preview player over libmpv: one item (a file) or none, play and pause, exact seeks,
// frame steps and periodic time observers. Pictures reach the screen through a
// PlayerSurface. Every call and every observer call happens on the main thread; seeks and
// steps complete later, inside mpv, and the observers hear of the new time.
//
// mpv only opens a file's video once a renderer exists, so an item set before any
// surface draws this player is opened when the first one does.
class MediaPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tool makes its one player.")

public:
    using TimeObserver = std::function<void(const CMTime&)>;
    using ObserverToken = uint64_t;

    explicit MediaPlayer(const MpvOptions& options = {}, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Makes file the current item, on its own timeline, or empties the player.
    void replaceCurrentItem(const std::optional<std::filesystem::path>& file);
    const std::optional<std::filesystem::path>& currentItem() const { return m_item; }

    void play();
    void pause();
    // Moves to exactly that time: the frame shown there, not a nearby keyframe.
    void seek(const CMTime& time);
    // Moves by a signed number of frames and pauses; nothing without an item.
    void step(int frames);

    // Calls observer with the player time every interval of media time while playing,
    // and whenever the time jumps or playback starts or stops.
    ObserverToken addPeriodicTimeObserver(const CMTime& interval, TimeObserver observer);
    void removeTimeObserver(ObserverToken token);

    // The time of the frame last shown; invalid without an item.
    CMTime currentTime() const;
    bool playing() const { return m_loaded && !m_paused; }
    // The current item's file is open and its first frame decoded.
    bool loaded() const { return m_loaded; }
    // The current item's file could not be read: there is no picture to show or play.
    bool unreadable() const { return m_unreadable; }
    // A seek (or a step back) has been asked for and its frame is not shown yet.
    bool seeking() const { return m_seeking; }
    // Nothing asked of the player is under way: its item is open, and no seek or step
    // runs or waits for one.
    bool settled() const {
        return (!m_item || m_loaded || m_unreadable) && !m_pendingSeek && !m_seeking &&
               !m_steppingForward && m_pendingSteps == 0;
    }

    // The hardware decoder mpv uses for the current item's video ("no": software
    // decoding); empty until its video decodes.
    const std::string& hardwareDecoding() const { return m_hardwareDecoding; }

    const std::shared_ptr<PlayerCore>& core() const { return m_core; }

    // mpv has a new picture for the surface, which is about to draw it: while playing,
    // the time observers hear its time now, in step with it.
    void pictureReady();

signals:
    void itemChanged();

private:
    struct Observer {
        double interval = 0;
        TimeObserver call;
        std::optional<double> lastTime;
    };

    static void wakeUp(void* player);
    // Takes every event mpv has queued, each to its handler below.
    void drainEvents();
    void onFileLoaded();
    void onEndFile(bool failed);
    void onCommandReply(uint64_t reply, int error);
    void onPlaybackRestart();
    void onPropertyChange(const mpv_event_property& change);
    void onRendererAttached();
    void onRendererDetached();
    void load();
    void command(std::initializer_list<const char*> arguments, uint64_t reply = 0);
    void startSeeking(std::initializer_list<const char*> arguments);
    void seekTo(double seconds);
    void endStepForwardIfShown();
    void replayPendingSteps();
    void timeChanged(std::optional<double> seconds, bool jumped);
    void notifyObservers(bool jumped);

    std::shared_ptr<PlayerCore> m_core;
    std::atomic<bool> m_drainQueued{false};
    std::optional<std::filesystem::path> m_item;
    bool m_rendererAttached = false;
    bool m_loadIssued = false;
    bool m_loaded = false;
    bool m_unreadable = false;
    bool m_paused = true;
    std::optional<double> m_pendingSeek;
    bool m_seeking = false;
    bool m_seekAnswered = false;
    uint64_t m_seekReply = 0;
    // A step forward asked of mpv whose frame is not shown yet.
    bool m_steppingForward = false;
    double m_stepFrom = 0;
    uint64_t m_stepReply = 0;
    uint64_t m_lastReply = 0;
    int m_pendingSteps = 0;
    std::optional<double> m_time;
    // While playing, mpv's time moved and is told with the next picture.
    bool m_timeWaitsForPicture = false;
    std::string m_hardwareDecoding;
    ObserverToken m_nextToken = 1;
    std::map<ObserverToken, Observer> m_observers;
};

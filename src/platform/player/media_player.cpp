// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/media_player.h"

#include "platform/media/types/cm_time.h"

#include "platform/player/mpv_library.h"
#include "platform/player/mpv_names.h"
#include "platform/player/player_core.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <charconv>
#include <cmath>
#include <mpv/client.h>
#include <string>
#include <utility>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(playerLog, "plontrim.player")

// Player times handed to observers, at the preferred timescale of seeks.
constexpr int32_t observerTimescale = 60000;

// The player's observations of mpv properties, by the number mpv tags their changes with.
constexpr uint64_t timeObservation = 1;
constexpr uint64_t pauseObservation = 2;
constexpr uint64_t hwdecObservation = 3;

std::string number(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::optional<double> doubleProperty(mpv_handle* handle, const char* name) {
    double value = 0;
    if (mpvLibrary().getProperty(handle, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return std::nullopt;
    return value;
}

} // namespace

MediaPlayer::MediaPlayer(const MpvOptions& options, QObject* parent)
    : QObject(parent), m_core(std::make_shared<PlayerCore>(createMpvHandle(options))) {
    m_core->setRendererListener(this, [this](bool attached) {
        if (attached)
            onRendererAttached();
        else
            onRendererDetached();
    });
    mpv_handle* handle = m_core->handle();
    // mpv sends a value only when it differs from the one it sent last, and values sent
    // during a seek are not taken: a step could come back to one of those unheard. Plain
    // notices come whenever the time may have moved, and the time is read then.
    mpvLibrary().observeProperty(handle, timeObservation, mpv::property::timePos, MPV_FORMAT_NONE);
    mpvLibrary().observeProperty(handle, pauseObservation, mpv::property::pause, MPV_FORMAT_FLAG);
    // A step forward at the last frame has nowhere to go: mpv only says it reached the end.
    mpvLibrary().observeProperty(handle, 0, mpv::property::eofReached, MPV_FORMAT_NONE);
    mpvLibrary().observeProperty(handle, hwdecObservation, mpv::property::hwdecCurrent,
                                 MPV_FORMAT_STRING);
    mpvLibrary().setWakeupCallback(handle, &MediaPlayer::wakeUp, this);
}

MediaPlayer::~MediaPlayer() {
    // A surface may keep the core a little longer, until its render context is freed;
    // it must neither wake nor tell this player any more, and the file is let go now.
    mpvLibrary().setWakeupCallback(m_core->handle(), nullptr, nullptr);
    m_core->setRendererListener(nullptr, {});
    const char* stop[] = {mpv::command::stop, nullptr};
    mpvLibrary().command(m_core->handle(), stop);
}

void MediaPlayer::wakeUp(void* player) {
    // Called on an mpv thread: only hand the work to the player's own thread.
    auto* self = static_cast<MediaPlayer*>(player);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MediaPlayer::drainEvents, Qt::QueuedConnection);
}

void MediaPlayer::command(std::initializer_list<const char*> arguments, uint64_t reply) {
    std::vector<const char*> list(arguments);
    list.push_back(nullptr);
    // Failures here (a seek racing the end of a file) leave the player as it was.
    mpvLibrary().commandAsync(m_core->handle(), reply, list.data());
}

void MediaPlayer::startSeeking(std::initializer_list<const char*> arguments) {
    // mpv answers the command before the seek's own restart, and after any restart that
    // came before it: only a restart after the answer ends this seek.
    m_seeking = true;
    m_seekAnswered = false;
    m_steppingForward = false; // the seek decides the frame shown
    m_seekReply = ++m_lastReply;
    command(arguments, m_seekReply);
}

void MediaPlayer::replaceCurrentItem(const std::optional<std::filesystem::path>& file) {
    m_item = file ? std::optional(std::filesystem::absolute(*file)) : std::nullopt;
    m_loadIssued = false;
    m_loaded = false;
    m_unreadable = false;
    m_pendingSeek.reset();
    m_pendingSteps = 0;
    m_seeking = false;
    m_steppingForward = false;
    m_timeWaitsForPicture = false;
    m_time.reset();
    if (!m_item)
        command({mpv::command::stop});
    else
        load();
    emit itemChanged();
}

void MediaPlayer::load() {
    if (!m_item || m_loadIssued || !m_rendererAttached)
        return;
    m_loadIssued = true;
    const std::string path = m_item->string();
    command({mpv::command::loadfile, path.c_str(), mpv::value::replace});
}

void MediaPlayer::play() {
    m_steppingForward = false; // playing takes over from the step
    int no = 0;
    mpvLibrary().setPropertyAsync(m_core->handle(), 0, mpv::property::pause, MPV_FORMAT_FLAG, &no);
}

void MediaPlayer::pause() {
    int yes = 1;
    mpvLibrary().setPropertyAsync(m_core->handle(), 0, mpv::property::pause, MPV_FORMAT_FLAG, &yes);
}

void MediaPlayer::seek(const CMTime& time) {
    if (!m_item || !time.isNumeric())
        return;
    if (!m_loaded) {
        m_pendingSeek = time.seconds();
        return;
    }
    seekTo(time.seconds());
}

void MediaPlayer::seekTo(double seconds) {
    const std::string target = number(seconds);
    startSeeking({mpv::command::seek, target.c_str(), mpv::value::absoluteExact});
}

void MediaPlayer::step(int frames) {
    if (!m_item || !m_loaded || frames == 0)
        return;
    // mpv drops a step made while a seek is under way, and steps back from the frame
    // before a step forward it has not shown yet; a pause would cut that step short. A
    // step follows the one under way.
    if (m_seeking || m_steppingForward) {
        m_pendingSteps += frames;
        return;
    }
    pause();
    if (frames == 1) {
        m_steppingForward = m_time.has_value();
        m_stepFrom = m_time.value_or(0);
        m_stepReply = ++m_lastReply;
        command({mpv::command::frameStep}, m_stepReply);
        return;
    }
    if (frames == -1) {
        startSeeking({mpv::command::frameBackStep});
        return;
    }
    // Further than one frame: an exact seek by that many frame durations.
    const std::optional<double> fps = doubleProperty(m_core->handle(), mpv::property::containerFps);
    if (!m_time || !fps || *fps <= 0)
        return;
    seekTo(*m_time + frames / *fps);
}

MediaPlayer::ObserverToken MediaPlayer::addPeriodicTimeObserver(const CMTime& interval,
                                                                TimeObserver observer) {
    const ObserverToken token = m_nextToken++;
    const double seconds = interval.isNumeric() ? interval.seconds() : 0;
    m_observers.emplace(token, Observer{seconds > 0 ? seconds : 0, std::move(observer), {}});
    return token;
}

void MediaPlayer::removeTimeObserver(ObserverToken token) {
    m_observers.erase(token);
}

CMTime MediaPlayer::currentTime() const {
    return m_time ? CMTime::fromSeconds(*m_time, observerTimescale) : CMTime::invalid();
}

void MediaPlayer::pictureReady() {
    m_timeWaitsForPicture = false;
    if (!playing() || m_seeking || m_steppingForward)
        return;
    timeChanged(doubleProperty(m_core->handle(), mpv::property::timePos), false);
}

void MediaPlayer::onRendererAttached() {
    m_rendererAttached = true;
    load();
}

void MediaPlayer::onRendererDetached() {
    m_rendererAttached = false;
    // mpv drops the video of an open file with its renderer: open it again, at the same
    // place, when the next renderer comes.
    if (m_item && m_loadIssued) {
        m_loadIssued = false;
        m_loaded = false;
        if (m_time)
            m_pendingSeek = m_time;
    }
}

void MediaPlayer::drainEvents() {
    m_drainQueued = false;
    mpv_handle* handle = m_core->handle();
    while (true) {
        const mpv_event* event = mpvLibrary().waitEvent(handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED:
            onFileLoaded();
            break;
        case MPV_EVENT_END_FILE:
            onEndFile(static_cast<const mpv_event_end_file*>(event->data)->reason ==
                      MPV_END_FILE_REASON_ERROR);
            break;
        case MPV_EVENT_COMMAND_REPLY:
            onCommandReply(event->reply_userdata, event->error);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            onPlaybackRestart();
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            onPropertyChange(*static_cast<const mpv_event_property*>(event->data));
            break;
        default:
            break;
        }
    }
}

void MediaPlayer::onFileLoaded() {
    if (!m_item || !m_loadIssued)
        return;
    m_loaded = true;
    // A paused player shows a loaded file's first picture only once it is sought there
    // (frames are not decoded ahead), so an item always starts with a seek.
    seekTo(m_pendingSeek.value_or(0));
    m_pendingSeek.reset();
}

void MediaPlayer::onEndFile(bool failed) {
    // A file that cannot be read shows no picture; the item stays, empty.
    if (failed) {
        m_loaded = false;
        m_unreadable = m_item && m_loadIssued;
        // The surface still holds the previous item's last picture.
        emit itemChanged();
    }
    // A seek in the file that went is never restarted. Steps asked for meanwhile wait for
    // the next restart, as after a renderer comes back.
    m_seeking = false;
    m_steppingForward = false;
}

void MediaPlayer::onCommandReply(uint64_t reply, int error) {
    if (m_steppingForward && reply == m_stepReply) {
        // Refused (no picture to step in): the step ends here.
        if (error < 0) {
            m_steppingForward = false;
            replayPendingSteps();
        } else {
            endStepForwardIfShown();
        }
        return;
    }
    if (!m_seeking || reply != m_seekReply)
        return;
    m_seekAnswered = true;
    // A seek that failed (the file went away under it) gets no restart: it ends here.
    if (error < 0) {
        m_seeking = false;
        replayPendingSteps();
    }
}

void MediaPlayer::onPlaybackRestart() {
    // A seek or a load has finished: the time jumped.
    if (m_seeking && !m_seekAnswered)
        return; // the end of an earlier seek; this one is still under way
    m_seeking = false;
    if (m_loaded)
        timeChanged(doubleProperty(m_core->handle(), mpv::property::timePos), true);
    replayPendingSteps();
}

void MediaPlayer::onPropertyChange(const mpv_event_property& change) {
    const std::string name = change.name;
    if (name == mpv::property::pause && change.format == MPV_FORMAT_FLAG) {
        m_paused = *static_cast<int*>(change.data) != 0;
        // A time still waiting for its picture is the one paused at.
        if (std::exchange(m_timeWaitsForPicture, false) && m_loaded && !m_seeking)
            if (const std::optional<double> now =
                    doubleProperty(m_core->handle(), mpv::property::timePos))
                m_time = now;
        notifyObservers(true);
    } else if (name == mpv::property::timePos) {
        // While a seek runs mpv reports its target, not a frame shown: the time is heard
        // when the seek is done.
        if (!m_loaded || m_seeking)
            return;
        // While playing, the time waits for the picture it belongs to (pictureReady), so
        // that what shows it (a label, a playhead) changes in the window's frame that
        // shows the picture rather than in one more frame of its own.
        if (playing() && m_rendererAttached && !m_steppingForward) {
            m_timeWaitsForPicture = true;
            return;
        }
        timeChanged(doubleProperty(m_core->handle(), mpv::property::timePos), false);
        endStepForwardIfShown();
    } else if (name == mpv::property::eofReached) {
        endStepForwardIfShown();
    } else if (name == mpv::property::hwdecCurrent) {
        // Unavailable (no video decoding) comes without a value.
        const char* value =
            change.format == MPV_FORMAT_STRING ? *static_cast<char**>(change.data) : nullptr;
        m_hardwareDecoding = value ? value : "";
        if (value)
            qCDebug(playerLog, "hardware decoding: %s", value);
    }
}

void MediaPlayer::endStepForwardIfShown() {
    // mpv tells nothing of a step's end: it is done once another frame is shown, or at
    // the end of the file.
    if (!m_steppingForward)
        return;
    mpv_handle* handle = m_core->handle();
    const std::optional<double> now = doubleProperty(handle, mpv::property::timePos);
    int atEnd = 0;
    if (mpvLibrary().getProperty(handle, mpv::property::eofReached, MPV_FORMAT_FLAG, &atEnd) < 0)
        atEnd = 0;
    if ((!now || *now == m_stepFrom) && !atEnd)
        return;
    m_steppingForward = false;
    timeChanged(now, false);
    replayPendingSteps();
}

void MediaPlayer::replayPendingSteps() {
    // Steps asked for during a seek start from where it left the player.
    if (const int steps = std::exchange(m_pendingSteps, 0))
        step(steps);
}

void MediaPlayer::timeChanged(std::optional<double> seconds, bool jumped) {
    if (!seconds)
        return;
    m_time = seconds;
    notifyObservers(jumped);
}

void MediaPlayer::notifyObservers(bool jumped) {
    if (!m_time || !m_loaded)
        return;
    const double now = *m_time;
    const bool isPlaying = playing();
    std::vector<ObserverToken> tokens;
    for (const auto& [token, observer] : m_observers)
        tokens.push_back(token);
    for (ObserverToken token : tokens) {
        auto found = m_observers.find(token);
        if (found == m_observers.end())
            continue; // removed by an earlier observer
        Observer& observer = found->second;
        bool due = jumped || !observer.lastTime;
        if (!due && isPlaying)
            due = now < *observer.lastTime || now - *observer.lastTime >= observer.interval - 1e-6;
        else if (!due)
            due = now != *observer.lastTime;
        if (!due)
            continue;
        observer.lastTime = now;
        // The observer may remove itself; call a copy.
        TimeObserver call = observer.call;
        call(CMTime::fromSeconds(now, observerTimescale));
    }
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/files/file_access.h"
#include "model/trim_project.h"
#include "platform/player/media_player.h"
#include "tool/clip_list_model.h"
#include "tool/import_inspection.h"
#include "tool/timeline_preview.h"
#include "tool/tool_descriptor.h"
#include "workbench/workbench.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>

// The trim tool's state and every decision its views need: the project being edited, the
// clip being dragged, the one preview player with its time observer and file access, the
// playhead, whether the preview plays and whether a trim handle is dragged. The views
// (TrimToolView and its parts) show these properties and call these operations; they
// decide nothing themselves. Everything here runs on the main thread.
class ToolView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Workbench* workbench READ workbench WRITE setWorkbench NOTIFY workbenchChanged)
    Q_PROPERTY(MediaPlayer* player READ player CONSTANT)
    Q_PROPERTY(ClipListModel* clips READ clipList CONSTANT)
    Q_PROPERTY(bool interactive READ interactive NOTIFY interactiveChanged)
    Q_PROPERTY(bool shortcutsLive READ shortcutsLive NOTIFY interactiveChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY projectChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY projectChanged)
    Q_PROPERTY(bool showsAddVideos READ showsAddVideos NOTIFY projectChanged)
    Q_PROPERTY(QString totalLengthLabel READ totalLengthLabel NOTIFY projectChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY projectChanged)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY projectChanged)
    Q_PROPERTY(QString endLabel READ endLabel NOTIFY projectChanged)
    // The selected clip's span and trim points in seconds, for the range a screen reader
    // reads; all 0 without a selection.
    Q_PROPERTY(double clipFirst READ clipFirst NOTIFY projectChanged)
    Q_PROPERTY(double clipLast READ clipLast NOTIFY projectChanged)
    Q_PROPERTY(double startSeconds READ startSeconds NOTIFY projectChanged)
    Q_PROPERTY(double endSeconds READ endSeconds NOTIFY projectChanged)
    Q_PROPERTY(double current READ current NOTIFY currentChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY currentChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool marker READ marker NOTIFY markerChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY barChanged)
    Q_PROPERTY(double startX READ startX NOTIFY barChanged)
    Q_PROPERTY(double endX READ endX NOTIFY barChanged)
    Q_PROPERTY(double playheadX READ playheadX NOTIFY playheadChanged)
    Q_PROPERTY(TimelinePreview* timeline READ timeline CONSTANT)
    // Whether trim points snap to keyframes (copied exports) or fall on any frame (the
    // frames around each cut re-encoded); the note under the bar says which.
    Q_PROPERTY(bool snapping READ snapping WRITE setSnapping NOTIFY snappingChanged)
    Q_PROPERTY(QString snapNote READ snapNote NOTIFY snappingChanged)

public:
    using Urls = std::vector<std::filesystem::path>;

    // The player's options matter to tests, which decode in software for exact frames.
    explicit ToolView(QObject* parent = nullptr, const MpvOptions& playerOptions = {});
    ~ToolView() override;

    Workbench* workbench() const { return m_workbench; }
    // Given once, before the view appears.
    void setWorkbench(Workbench* workbench);
    MediaPlayer* player() const { return m_player; }
    ClipListModel* clipList() { return &m_clipList; }
    // The filmstrip and sound envelope of the selected clip, made in the background.
    TimelinePreview* timeline() const { return m_timeline; }
    const TrimProject& project() const { return m_project; }
    const std::optional<Uuid>& moving() const { return m_moving; }
    std::optional<MediaPlayer::ObserverToken> observer() const { return m_observer; }
    // The file whose access the preview holds, when access was granted.
    std::optional<std::filesystem::path> access() const {
        return m_access ? std::optional(m_access->url()) : std::nullopt;
    }
    double current() const { return m_current; }
    bool playing() const { return m_playing; }
    bool marker() const { return m_marker; }

    // No control of the tool reacts while the Workbench runs an operation.
    bool interactive() const { return !m_workbench || !m_workbench->busy(); }
    // The tool's keys: a clip selected, no sheet shown, nothing running.
    bool shortcutsLive() const;

    bool empty() const { return m_project.clips.empty(); }
    // "N of 3".
    QString countText() const;
    bool showsAddVideos() const { return m_project.canAdd(1); }
    double totalLength() const;
    QString totalLengthLabel() const;
    bool hasSelection() const { return m_project.selectedIndex().has_value(); }
    QString startLabel() const;
    QString endLabel() const;
    QString currentLabel() const;
    double clipFirst() const { return selectedSeconds(&TrimClip::first); }
    double clipLast() const { return selectedSeconds(&TrimClip::last); }
    double startSeconds() const { return selectedSeconds(&TrimClip::start); }
    double endSeconds() const { return selectedSeconds(&TrimClip::end); }

    bool snapping() const { return m_snapping; }
    // Applies to the project as it is and to the clips added later: turned on, every trim
    // point moves to the keyframe nearest it within its window.
    void setSnapping(bool snapping);
    QString snapNote() const;

    double barWidth() const { return m_barWidth; }
    void setBarWidth(double width);
    double startX() const;
    double endX() const;
    double playheadX() const;

    // Lifecycle: appearing registers the open handler; disappearing empties the preview.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    // The clip strip.
    Q_INVOKABLE void select(const QString& clipId);
    Q_INVOKABLE void remove(const QString& clipId);
    Q_INVOKABLE void offset(const QString& clipId, int n);
    // A tile drag starts: remembers the clip until a drop on a tile.
    Q_INVOKABLE void beginMove(const QString& clipId);
    // A drop on the target's tile: moves the dragged clip there. False (the drop refused)
    // when no tile was dragged or nothing moved; the dragged clip is forgotten either way.
    Q_INVOKABLE bool move(const QString& targetId);
    Q_INVOKABLE void addVideos();

    // The preview.
    void loadPlayer();
    Q_INVOKABLE void cleanPlayer();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void step(int frames);
    Q_INVOKABLE void seek(double seconds);

    // Trim points, snapped to a keyframe of the clip at index (or, without snapping, the
    // frame shown at the time); then the preview seeks there.
    void setStart(size_t index, double requested);
    void setEnd(size_t index, double requested);
    Q_INVOKABLE void setStartAtCurrent();
    Q_INVOKABLE void setEndAtCurrent();

    // The range bar, in its own coordinates: a click or drag scrubs (unless a handle is
    // dragged); a handle drag sets its trim point at every movement; the accessibility
    // adjustment moves a handle to the next or previous keyframe (frame, without snapping).
    Q_INVOKABLE void scrub(double x);
    Q_INVOKABLE void dragHandle(bool endHandle, double x);
    Q_INVOKABLE void endHandleDrag();
    Q_INVOKABLE void adjustHandle(bool endHandle, int direction);

    // The flows.
    void importFiles(const Urls& urls);
    // How the import inspects each file (on the worker): TrimEngine::inspect unless a
    // test holds it to cancel at a known point.
    void setInspectFile(InspectFile inspect) { m_inspectFile = std::move(inspect); }
    Q_INVOKABLE void prepareExport();
    void exportProject(bool reencode);

signals:
    void workbenchChanged();
    void interactiveChanged();
    void projectChanged();
    void currentChanged();
    void playingChanged();
    void markerChanged();
    void snappingChanged();
    void barChanged();
    void playheadChanged();

private:
    std::optional<Uuid> idOf(const QString& clipId) const;
    const TrimClip* selectedClip() const;
    // A time of the selected clip in seconds; 0 without a selection.
    double selectedSeconds(CMTime TrimClip::*point) const;
    // Changes the project by one operation, reloads the preview when the selection
    // changed, and tells the views.
    void change(const std::function<void(TrimProject&)>& operation);
    void setTrimPoint(size_t index, double requested, bool end);
    // The clips as the export takes them, and a message for each clip whose frame cuts
    // the export cannot keep: its points snap to keyframes in the copy.
    std::vector<TrimClip> clipsToExport(bool reencode, QStringList& refusals) const;
    // Shows the messages one after another, then runs the save panel and the export.
    void tellThenSave(QStringList refusals, std::vector<TrimClip> clips, bool reencode);
    void saveAndExport(std::vector<TrimClip> clips, bool reencode);
    void observe(const CMTime& time);
    void setCurrent(double seconds);
    void setPlaying(bool playing);
    void setMarker(bool marker);
    double barX(double t) const;
    double barTime(double x) const;

    QPointer<Workbench> m_workbench;
    TrimProject m_project;
    std::optional<Uuid> m_moving;
    // Files handed over while an operation ran: those that came during an import are
    // imported once it and its report are done; those that came during anything else are
    // named in one message once its result is dismissed. Nothing is dropped unsaid.
    void handleWaitingFiles();
    Urls m_waiting;
    Urls m_turnedAway;
    bool m_importing = false;
    MediaPlayer* m_player;
    std::optional<MediaPlayer::ObserverToken> m_observer;
    std::optional<FileAccess> m_access; // only while granted
    double m_current = 0;
    bool m_playing = false;
    bool m_marker = false;
    bool m_snapping = true;

    ClipListModel m_clipList;
    InspectFile m_inspectFile;
    double m_barWidth = 0;
    TimelinePreview* m_timeline; // a child: goes with the tool
};

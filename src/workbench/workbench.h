// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/progress.h"
#include "workbench/work_sheet.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class Desktop;

// The one coordinator of long work and of the single modal sheet. It runs at most one
// operation at a time on a worker thread, with progress and cancellation, and turns the
// outcome into a completion call or a message; it routes lists of files to open to the
// receiver the tool registers; it runs the open panel. Everything but the operation body
// and the progress callback belongs to the main thread.
class Workbench : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the one Workbench.")
    Q_PROPERTY(QVariant sheet READ sheetValue NOTIFY sheetChanged)
    Q_PROPERTY(bool sheetShown READ sheetShown NOTIFY sheetChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY messageChanged)
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // What every keyboard shortcut of the application binds its `enabled` to: a shortcut
    // of a window still fires under a modal sheet, so it must ask.
    Q_PROPERTY(bool shortcutsLive READ shortcutsLive NOTIFY shortcutsLiveChanged)

public:
    using Urls = std::vector<std::filesystem::path>;
    using OpenHandler = std::function<void(const Urls&)>;
    // The body of an operation; runs on the worker thread.
    using Work = std::function<void(std::stop_token, const ProgressCallback&)>;

    explicit Workbench(Desktop& desktop, QObject* parent = nullptr);
    // Asks a running operation to stop and waits for it.
    ~Workbench() override;

    const std::optional<WorkSheet>& sheet() const { return m_sheet; }
    void setSheet(std::optional<WorkSheet> sheet);
    const QString& message() const { return m_message; }
    std::optional<double> progress() const { return m_progress; }

    // An operation is running: exactly while the cancel request is set.
    bool busy() const { return static_cast<bool>(m_cancel); }
    // No sheet is shown and no operation runs.
    bool shortcutsLive() const { return !sheetShown() && !busy(); }
    // The desktop the panels run on, for the flows that need one of their own.
    Desktop& desktop() const { return m_desktop; }
    // The MIME types the application opens.
    const std::vector<std::string>& accepts() const;

    // Installs the receiver of files to open, dropping the one before, and hands it the
    // files that waited, in one call, when there are any.
    void registerOpen(OpenHandler handler);
    // To the receiver unchanged (an empty list too), or kept pending in arrival order.
    void open(const Urls& urls);

    // A message sheet with "Done"; replaces any sheet, the working one included. "Done"
    // runs `dismissed` on the next turn of the event loop, once the sheet is gone.
    void report(const QString& title, const QString& detail, std::function<void()> dismissed = {});
    // A question sheet with "Cancel" and one action button.
    void confirm(const QString& title, const QString& detail, const QString& actionTitle,
                 std::function<void()> action);

    // The open panel; the chosen files go on as open() sends them. Nothing while busy.
    void pick();
    // The open panel; the chosen files, or none while busy or when not confirmed.
    std::optional<Urls> pickURLs();

    // Runs operation(stop, progress) on a worker thread under the working sheet titled
    // title, then on the main thread calls finished(value), or reports "Couldn’t finish"
    // with the failure's text; a cancelled operation closes silently. Refused silently
    // while another runs.
    template <typename Operation, typename Finished>
    void perform(const QString& title, Operation operation, Finished finished);

    // Requests cancellation of the running operation; it stops when it next checks.
    Q_INVOKABLE void cancel();

    // The sheet's cancel button (Escape): on the working sheet it requests cancellation
    // and leaves the sheet up; on any other sheet it takes the sheet down (and a message
    // then runs what follows it).
    Q_INVOKABLE void sheetCancel();
    // The sheet's action button (Return): takes the question down, then runs its action
    // on the next turn of the event loop, so the action finds the sheet gone.
    Q_INVOKABLE void sheetAction();

    QVariant sheetValue() const;
    bool sheetShown() const { return m_sheet.has_value(); }
    // The status line of the working sheet.
    QString statusText() const;
    QVariant progressValue() const;
    bool indeterminate() const { return !m_progress.has_value(); }
    double fraction() const { return m_progress.value_or(0.0); }

signals:
    void sheetChanged();
    void messageChanged();
    void progressChanged();
    void busyChanged();
    void shortcutsLiveChanged();

private:
    struct ProgressRelay;

    // A question still up when the user opens files is answered as Cancel first; a message
    // stays until the new operation replaces it.
    void dismissQuestion();

    void start(const QString& title, Work work, std::function<void()> succeeded);
    void complete(std::exception_ptr failure);
    void setMessage(const QString& message);
    void setProgress(std::optional<double> progress);

    Desktop& m_desktop;
    std::optional<WorkSheet> m_sheet;
    QString m_message;
    std::optional<double> m_progress;
    OpenHandler m_openHandler;
    Urls m_pending;
    std::function<void()> m_cancel;
    std::function<void()> m_succeeded;
    std::shared_ptr<ProgressRelay> m_relay;
    std::jthread m_worker;
};

template <typename Operation, typename Finished>
void Workbench::perform(const QString& title, Operation operation, Finished finished) {
    using Value = std::invoke_result_t<Operation&, std::stop_token, const ProgressCallback&>;
    if (busy())
        return;
    if constexpr (std::is_void_v<Value>) {
        start(
            title,
            [operation = std::move(operation)](std::stop_token stop,
                                               const ProgressCallback& progress) mutable {
                operation(std::move(stop), progress);
            },
            [finished = std::move(finished)]() mutable { finished(); });
    } else {
        // Written by the worker before it posts its completion, read on the main thread
        // after it.
        auto result = std::make_shared<std::optional<Value>>();
        start(
            title,
            [operation = std::move(operation), result](std::stop_token stop,
                                                       const ProgressCallback& progress) mutable {
                result->emplace(operation(std::move(stop), progress));
            },
            [finished = std::move(finished), result]() mutable { finished(std::move(**result)); });
    }
}

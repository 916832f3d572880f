// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/workbench.h"

#include "model/translatable.h"
#include "model/video_types.h"
#include "platform/base/cancellation.h"
#include "platform/desktop/desktop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>

// Carries progress reports from any thread to the main thread. The callback may outlive
// the Workbench in a thread the operation left behind; the relay then drops the report.
struct Workbench::ProgressRelay {
    // Guards target, which is null once the Workbench is being destroyed.
    std::mutex mutex;
    Workbench* target = nullptr;

    void post(std::optional<double> fraction, const std::string& text) {
        // The lock is held until the call is queued, so the destructor cannot clear target and
        // finish while a report is still using the pointer. Qt discards a queued call whose
        // receiver is deleted before delivery.
        std::lock_guard lock(mutex);
        if (!target)
            return;
        Workbench* workbench = target;
        QMetaObject::invokeMethod(
            workbench,
            [workbench, fraction,
             text = QCoreApplication::translate(TranslationContext::progress, text.c_str())] {
                workbench->setProgress(fraction);
                workbench->setMessage(text);
            },
            Qt::QueuedConnection);
    }
};

Workbench::Workbench(Desktop& desktop, QObject* parent)
    : QObject(parent), m_desktop(desktop), m_relay(std::make_shared<ProgressRelay>()) {
    m_relay->target = this;
    // shortcutsLive is computed from the sheet and the busy state, so a change in either has to
    // announce it too.
    connect(this, &Workbench::sheetChanged, this, &Workbench::shortcutsLiveChanged);
    connect(this, &Workbench::busyChanged, this, &Workbench::shortcutsLiveChanged);
}

Workbench::~Workbench() {
    // The worker uses this, so it must end before the members go. After complete() has joined it,
    // it is no longer joinable and there is nothing to wait for.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    std::lock_guard lock(m_relay->mutex);
    m_relay->target = nullptr;
}

void Workbench::setSheet(std::optional<WorkSheet> sheet) {
    // Clearing when no sheet is up emits nothing, while setting a sheet emits even if its text is
    // the same as before.
    const bool changed = sheet.has_value() || m_sheet.has_value();
    m_sheet = std::move(sheet);
    if (changed)
        emit sheetChanged();
}

const std::vector<std::string>& Workbench::accepts() const {
    return videoTypes();
}

void Workbench::registerOpen(OpenHandler handler) {
    m_openHandler = std::move(handler);
    // The list is emptied before the handler runs, so the waiting files are delivered just once.
    Urls taken = std::exchange(m_pending, {});
    if (!taken.empty())
        m_openHandler(taken);
}

void Workbench::open(const Urls& urls) {
    if (m_openHandler) {
        m_openHandler(urls);
        return;
    }
    m_pending.insert(m_pending.end(), urls.begin(), urls.end());
}

void Workbench::report(const QString& title, const QString& detail,
                       std::function<void()> dismissed) {
    WorkSheet sheet(title, detail);
    sheet.dismissed = std::move(dismissed);
    setSheet(std::move(sheet));
}

void Workbench::confirm(const QString& title, const QString& detail, const QString& actionTitle,
                        std::function<void()> action) {
    setSheet(WorkSheet(title, detail, false, actionTitle, std::move(action)));
}

void Workbench::dismissQuestion() {
    if (m_sheet && !m_sheet->working && m_sheet->hasAction())
        setSheet(std::nullopt);
}

void Workbench::pick() {
    if (busy())
        return;
    dismissQuestion();
    if (std::optional<Urls> chosen = m_desktop.chooseOpen(videoExtensionList()))
        open(*chosen);
}

std::optional<Workbench::Urls> Workbench::pickURLs() {
    if (busy())
        return std::nullopt;
    dismissQuestion();
    return m_desktop.chooseOpen(videoExtensionList());
}

void Workbench::cancel() {
    if (m_cancel)
        m_cancel();
}

void Workbench::sheetCancel() {
    if (!m_sheet)
        return;
    if (m_sheet->working) {
        cancel();
        return;
    }
    // Copied first, because setSheet() destroys the record that holds it. It is empty for a
    // question made by confirm(), so Cancel then runs nothing.
    std::function<void()> dismissed = m_sheet->dismissed;
    setSheet(std::nullopt);
    if (dismissed)
        QMetaObject::invokeMethod(this, std::move(dismissed), Qt::QueuedConnection);
}

void Workbench::sheetAction() {
    if (!m_sheet || !m_sheet->action)
        return;
    // Copied out before the record goes, as in sheetCancel().
    std::function<void()> action = m_sheet->action;
    setSheet(std::nullopt);
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

QVariant Workbench::sheetValue() const {
    return m_sheet ? QVariant::fromValue(*m_sheet) : QVariant();
}

QString Workbench::statusText() const {
    return m_message.isEmpty() ? tr("Preparing…") : m_message;
}

QVariant Workbench::progressValue() const {
    // No progress gives an invalid QVariant, which QML sees as undefined.
    return m_progress ? QVariant(*m_progress) : QVariant();
}

void Workbench::setMessage(const QString& message) {
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void Workbench::setProgress(std::optional<double> progress) {
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void Workbench::start(const QString& title, Work work, std::function<void()> succeeded) {
    if (busy())
        return;
    // Cleared before the working sheet appears, so it does not open with the last operation's
    // fraction and text.
    setProgress(std::nullopt);
    setMessage(QString());

    // Holds the relay by shared pointer and not this, so a copy of the callback kept by another
    // thread stays valid after the Workbench is gone.
    ProgressCallback progress = [relay = m_relay](std::optional<double> fraction,
                                                  const std::string& text) {
        relay->post(fraction, text);
    };
    m_succeeded = std::move(succeeded);
    // The previous thread was joined in complete() before busy() turned false, so this assignment
    // does not have to stop and wait for one.
    m_worker = std::jthread([this, work = std::move(work),
                             progress = std::move(progress)](std::stop_token stop) mutable {
        std::exception_ptr failure;
        try {
            work(std::move(stop), progress);
        } catch (...) {
            failure = std::current_exception();
        }
        // The operation's own state goes with this thread, before the main thread hears.
        work = nullptr;
        // Queued, so complete() runs from the event loop after start() has returned, even when the
        // work ends at once. Posted earlier from the same thread, its progress reports arrive
        // first.
        QMetaObject::invokeMethod(
            this, [this, failure] { complete(failure); }, Qt::QueuedConnection);
    });

    // Setting this is what makes busy() true, so it comes before busyChanged.
    m_cancel = [this] { m_worker.request_stop(); };
    emit busyChanged();
    setSheet(WorkSheet(title, QString(), true));
}

void Workbench::complete(std::exception_ptr failure) {
    // The worker has posted its last word; what remains of it is its return.
    m_worker.join();
    // Taken out of the member because the callback may start another operation, which stores its
    // own there.
    std::function<void()> succeeded = std::exchange(m_succeeded, nullptr);

    // Busy state and sheet are cleared before the outcome is handled: the success callback can
    // then start new work without being refused, and a sheet it or report() puts up is not closed
    // again here.
    m_cancel = nullptr;
    emit busyChanged();
    setSheet(std::nullopt);

    if (!failure) {
        succeeded();
        return;
    }
    // Rethrown only to sort the failure by type; an exception that is not a std::exception has no
    // text, so it gets a general message.
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        // The user asked for it: the sheet simply closes.
    } catch (const std::exception& error) {
        // The program's own messages are in the catalogue under this context; a library's
        // are not, and show as they came.
        report(tr("Couldn’t finish"),
               QCoreApplication::translate(TranslationContext::toolError, error.what()));
    } catch (...) {
        report(tr("Couldn’t finish"), tr("An unknown error occurred."));
    }
}

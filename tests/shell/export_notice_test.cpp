// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/export_notice.h"

#include "platform/base/cancellation.h"
#include "platform/desktop/desktop_notifications.h"
#include "support/qt/private_bus.h"
#include "support/qt/scripted_desktop.h"
#include "workbench/workbench.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Stands in for the desktop's notification service: records every notification.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // What a notification carried, kept in the order received. The replaced id and the timeout are
    // not recorded, so no test can depend on them.
    struct Shown {
        QString appName, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        shown.push_back({appName, icon, summary, body, actions, hints});
        // The first notification gets 1 + 40 = 41 and a second would get 42. Starting well above 1
        // keeps an id from being mistaken for a count or an index.
        return uint(shown.size()) + 40;
    }
};

// Looks up the text as the tool would, so that a title given here matches the one the notice
// recognises an export by, whatever language is in use.
QString text(const char* context, const char* source) {
    return QCoreApplication::translate(context, source);
}

class ExportNoticeTest : public ::testing::Test {
protected:
    // When this skips or fails, the test body does not run but TearDown() still does, so that has
    // to cope with a notice and notifications that were never made.
    void SetUp() override {
        if (!bus.ready())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
        // The service and the application have a connection each, so the calls really travel over
        // the private bus as they would between two programs.
        service = bus.connect("notifications");
        // The object is in place before the name is claimed, so whoever finds the name can already
        // reach the object.
        ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &fake,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
        notifications =
            std::make_unique<DesktopNotifications>(bus.connect("app"), "PlonTrim", "org.plon.Icon");
    }
    void TearDown() override {
        // The notice holds a reference to the notifications and these use the "app" connection, so
        // they are taken down in that order before the connections are closed.
        notice.reset();
        notifications.reset();
        QDBusConnection::disconnectFromBus("notifications");
        QDBusConnection::disconnectFromBus("app");
    }

    // Replaces any earlier notice, so a test can change the threshold. The active flag is read
    // through a lambda at the moment it is needed, so setting it later still takes effect.
    void watch(std::chrono::milliseconds threshold) {
        notice = std::make_unique<ExportNotice>(
            workbench, *notifications, [this] { return active; }, [this] { ++alerts; }, threshold);
        notice->onSaved([this](const QString& name) { saved << name; });
    }

    // Runs an operation under the tool's title and ends it as the tool does: a saved
    // video's question, a failure's report, or a cancellation that closes the sheet.
    enum class Outcome { Saved, Failed, Cancelled };
    // The default title is the one that marks the work as an export; another can be passed to
    // stand for different work.
    void runExport(Outcome outcome, const QString& title = text("ToolView", "Exporting video")) {
        workbench.perform(
            title,
            [outcome](std::stop_token, const ProgressCallback&) {
                // The work ends by returning or by throwing. A plain error becomes the workbench's
                // failure report, while CancellationError closes the sheet without one.
                if (outcome == Outcome::Failed)
                    throw std::runtime_error("The disk is full.");
                if (outcome == Outcome::Cancelled)
                    throw CancellationError();
            },
            [this] {
                // Reached only when the work returned normally. The question stays up after the
                // operation, so the sheet is still there when busy() has turned false.
                workbench.confirm(text("ToolView", "Video saved"), "Holiday Trimmed.mp4",
                                  "Show in Folder",
                                  [this] { desktop.reveal("/videos/Holiday Trimmed.mp4"); });
            });
        ASSERT_TRUE(QTest::qWaitFor([this] { return !workbench.busy(); }, 10000));
        // What the service is sent arrives over the bus.
        QTest::qWait(300);
    }

    // Declared first and so destroyed last, after the connections and objects that use the bus. In
    // the same way the workbench follows the desktop it is given, and the notice follows the
    // workbench.
    PrivateBus bus;
    QDBusConnection service{QString()};
    FakeNotificationService fake;
    std::unique_ptr<DesktopNotifications> notifications;
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    std::unique_ptr<ExportNotice> notice;
    bool active = false;
    int alerts = 0;
    QStringList saved;
};

} // namespace

TEST_F(ExportNoticeTest, ALongExportSavedOutOfSightNotifiesAndItsButtonShowsTheFile) {
    // With a threshold of zero any duration counts as long, so the test does not have to run a
    // slow export.
    watch(0ms);
    runExport(Outcome::Saved);
    // Stops here if nothing arrived, because front() on an empty vector is undefined.
    ASSERT_EQ(fake.shown.size(), 1u);
    const auto& shown = fake.shown.front();
    EXPECT_EQ(shown.appName, "PlonTrim");
    EXPECT_EQ(shown.icon, "org.plon.Icon");
    EXPECT_EQ(shown.summary, "Video saved");
    EXPECT_EQ(shown.body, "Holiday Trimmed.mp4");
    // Actions are sent as a flat list of pairs, a key and then its label. The key "reveal" is what
    // comes back in the signal when the button is pressed.
    EXPECT_EQ(shown.actions, (QStringList{"reveal", "Show in Folder"}));
    EXPECT_EQ(shown.hints.value("desktop-entry").toString(), "org.plon.Icon");
    EXPECT_EQ(alerts, 1) << "the window asks for attention";
    EXPECT_EQ(saved, QStringList{"Holiday Trimmed.mp4"});

    // Another application's notification, or one of ours already gone, is not ours to act on.
    auto invoke = [this](uint id, const QString& action) {
        // Plays the service's part when a button is pressed: the signal carries the notification's
        // id first and the action's key second, and is sent from the connection that owns the
        // service's name.
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << action;
        service.send(signal);
        QTest::qWait(300);
    };
    // 7 was not handed out by the service here, so the right key with a foreign id must do
    // nothing.
    invoke(7, "reveal");
    EXPECT_TRUE(desktop.revealed.empty());
    // 41 is the id that Notify() returned for the first notification.
    invoke(41, "reveal");
    EXPECT_EQ(desktop.revealed,
              (std::vector<std::filesystem::path>{"/videos/Holiday Trimmed.mp4"}));
    EXPECT_FALSE(workbench.sheet()) << "the sheet's own action ran, taking it down";

    // Pressed again after the sheet is gone, the button still shows the file.
    invoke(41, "reveal");
    // The sheet whose action did the work the first time is gone by now, so the notice must still
    // be able to reveal the file without it.
    EXPECT_EQ(desktop.revealed.size(), 2u);
}

TEST_F(ExportNoticeTest, AFailureOutOfSightNotifiesWithItsSentence) {
    watch(0ms);
    runExport(Outcome::Failed);
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown.front().summary, "Couldn’t finish");
    EXPECT_EQ(fake.shown.front().body, "The disk is full.");
    // There is no file to show after a failure, so the notification comes without a button.
    EXPECT_TRUE(fake.shown.front().actions.isEmpty());
    EXPECT_EQ(alerts, 1);
}

// Each row differs from a notifying export in the one respect its name gives. The last uses a
// failure, which does notify under the export's title, so only its title can be what keeps it
// silent.
TEST_F(ExportNoticeTest, NothingIsSentInFrontOfTheUserForAShortOrCancelledExportOrOtherWork) {
    struct Case {
        const char* name;
        bool active;
        std::chrono::milliseconds threshold;
        Outcome outcome;
        QString title = text("ToolView", "Exporting video");
    };
    const std::vector<Case> cases = {
        {"the application is active", true, 0ms, Outcome::Saved},
        {"shorter than the threshold", false, 1h, Outcome::Saved},
        {"cancelled", false, 0ms, Outcome::Cancelled},
        {"not an export", false, 0ms, Outcome::Failed, "Finding keyframes"},
    };
    for (const Case& c : cases) {
        active = c.active;
        // A new notice for each row, since the threshold is fixed when the notice is made.
        watch(c.threshold);
        runExport(c.outcome, c.title);
        // The list of notifications is not cleared between rows: it has to stay empty through all
        // of them, and so does the count of alerts.
        EXPECT_TRUE(fake.shown.empty()) << c.name;
        EXPECT_EQ(alerts, 0) << c.name;
        // A saved video is still told of, in sight or not.
        EXPECT_EQ(saved.size(), c.outcome == Outcome::Saved ? 1 : 0) << c.name;
        // The names saved do add up, so they are cleared for the next row to be judged on its own.
        saved.clear();
        // A saved export leaves its question up and a failure its report; the sheet is removed so
        // that the next row starts from an empty workbench.
        workbench.setSheet(std::nullopt);
    }
}

#include "export_notice_test.moc"

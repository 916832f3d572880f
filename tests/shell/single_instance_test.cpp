// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/single_instance.h"

#include "support/qt/private_bus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Files = SingleInstance::Files;

// Gives each test a message bus of its own, so the name being claimed cannot collide with an
// instance running on the user's session bus.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp() keeps the test body from running, so the tests may assume a working
        // bus.
        if (!bus.ready())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
    }
    // QtDBus keeps its connections by name for the whole process, and the tests reuse these names.
    // They are dropped while the bus still exists, because members are destroyed after TearDown().
    void TearDown() override {
        for (const char* name : {"first", "second", "third", "desktop"})
            QDBusConnection::disconnectFromBus(name);
    }

    PrivateBus bus;
};

} // namespace

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheFirstAndEnds) {
    SingleInstance first(bus.connect("first"));
    // False tells the caller to go on running, true that another instance has taken over and this
    // one should end.
    ASSERT_FALSE(first.claimOrHandOver({})) << "the first launch runs";
    EXPECT_TRUE(first.owner());
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    QSignalSpy activated(&first, &SingleInstance::activateRequested);

    SingleInstance second(bus.connect("second"));
    EXPECT_TRUE(second.claimOrHandOver({"/videos/a b.mp4", "/videos/ü.mov"}));
    EXPECT_FALSE(second.owner());
    // No wait is needed: the hand-over returns only after the first instance has answered, and by
    // then it has emitted its signal.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().value<Files>(), (Files{"/videos/a b.mp4", "/videos/ü.mov"}));

    SingleInstance third(bus.connect("third"));
    EXPECT_TRUE(third.claimOrHandOver({})) << "a launch without files asks for a window";
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(SingleInstanceTest, TheDesktopsOpenCallTakesLocalFilesOnly) {
    SingleInstance first(bus.connect("first"));
    ASSERT_FALSE(first.claimOrHandOver({}));
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    QSignalSpy activated(&first, &SingleInstance::activateRequested);

    QDBusConnection desktop = bus.connect("desktop");
    auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(SingleInstance::serviceName, SingleInstance::objectPath,
                                           "org.freedesktop.Application", method);
        message.setArguments(arguments);
        // Caller and receiver share this thread. BlockWithGui keeps the event loop turning during
        // the call, so the first instance can answer; plain blocking would hold it up until the 5
        // second limit.
        QDBusMessage answer = desktop.call(message, QDBus::BlockWithGui, 5000);
        return answer.type() == QDBusMessage::ReplyMessage;
    };
    EXPECT_TRUE(call(
        "Open", {QStringList{"https://example.org/v.mp4", "file:///videos/v.mp4"}, QVariantMap()}));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().value<Files>(), (Files{"/videos/v.mp4"}));

    // With its web address filtered out, this Open has no files left and counts as an activation.
    // Together with the Activate call that makes two, while the opened count stays at one.
    EXPECT_TRUE(call("Open", {QStringList{"https://example.org/only.mp4"}, QVariantMap()}));
    EXPECT_TRUE(call("Activate", {QVariantMap()}));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(activated.count(), 2) << "nothing to open is a wish for a window";
}

TEST_F(SingleInstanceTest, TheNameIsFreeAgainWhenTheFirstEnds) {
    {
        SingleInstance first(bus.connect("first"));
        ASSERT_FALSE(first.claimOrHandOver({}));
    }
    // The connection "first" is still registered at this point, so the name must have been
    // released by the instance's destructor and not by a disconnect.
    SingleInstance second(bus.connect("second"));
    EXPECT_FALSE(second.claimOrHandOver({"/videos/a.mp4"}));
    EXPECT_TRUE(second.owner());
}

TEST(SingleInstanceWithoutBus, RunsAlone) {
    SingleInstance alone(QDBusConnection("never-connected"));
    // Without a bus there is nobody to hand the files to, so the launch runs on, yet it owns no
    // name. A false result therefore does not imply owner().
    EXPECT_FALSE(alone.claimOrHandOver({"/videos/a.mp4"}));
    EXPECT_FALSE(alone.owner());
}

TEST_F(SingleInstanceTest, ALaterLaunchPassesItsStartupIdAndActivationTokenOn) {
    SingleInstance first(bus.connect("first"));
    ASSERT_FALSE(first.claimOrHandOver({}));
    LaunchToken seen;
    int requests = 0;
    // Takes the token inside the signal, which requires that it is stored before the signal is
    // emitted.
    auto take = [&] {
        seen = first.takeLaunchToken();
        ++requests;
    };
    QObject::connect(&first, &SingleInstance::openRequested, take);
    QObject::connect(&first, &SingleInstance::activateRequested, take);

    const LaunchToken token{"launcher-9_TIME42", "wayland-token"};
    SingleInstance second(bus.connect("second"));
    EXPECT_TRUE(second.claimOrHandOver({"/videos/a.mp4"}, token));
    EXPECT_EQ(seen, token) << "with Open";
    EXPECT_TRUE(first.takeLaunchToken().empty()) << "taken once";

    SingleInstance third(bus.connect("third"));
    // The second field is empty here, so a token left over from the previous launch would show in
    // the comparison.
    EXPECT_TRUE(third.claimOrHandOver({}, {"launcher-10_TIME43", ""}));
    EXPECT_EQ(seen, (LaunchToken{"launcher-10_TIME43", ""})) << "with Activate";
    EXPECT_EQ(requests, 2);
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/launch_token.h"

#include <gtest/gtest.h>

// Checks how a launcher's startup id and activation token are carried along. A LaunchToken is read
// from the environment, turned into platform data and read back from it, with absent values giving
// an empty token. startupRemoveMessage builds the text that ends the startup notice, cut into
// equal pieces with zero padding.
TEST(LaunchToken, TravelsInThePlatformDataUnderTheFreedesktopKeys) {
    const LaunchToken token{"plasma-123_TIME4567", "wl-token"};
    const QVariantMap data = token.platformData();
    EXPECT_EQ(data.value("desktop-startup-id").toString(), "plasma-123_TIME4567");
    EXPECT_EQ(data.value("activation-token").toString(), "wl-token");
    EXPECT_EQ(LaunchToken::fromPlatformData(data), token);
    EXPECT_TRUE(LaunchToken{}.platformData().isEmpty()) << "no keys without a token";
    EXPECT_TRUE(LaunchToken::fromPlatformData({{"other", 1}}).empty());
}

TEST(LaunchToken, ReadsTheEnvironmentTheLauncherSet) {
    qputenv("DESKTOP_STARTUP_ID", "id-1");
    qputenv("XDG_ACTIVATION_TOKEN", "tok-1");
    EXPECT_EQ(LaunchToken::fromEnvironment(), (LaunchToken{"id-1", "tok-1"}));
    // Both variables are cleared so that the next check sees a bare environment and later tests
    // don't inherit these values.
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_TRUE(LaunchToken::fromEnvironment().empty());
}

TEST(LaunchToken, TheRemoveMessageIsQuotedAndCutInto20BytePieces) {
    const std::vector<QByteArray> pieces = startupRemoveMessage("app \"x\"_TIME5");
    QByteArray joined;
    for (const QByteArray& piece : pieces) {
        EXPECT_EQ(piece.size(), 20);
        joined += piece;
    }
    const QByteArray message = "remove: ID=\"app \\\"x\\\"_TIME5\"";
    // The message has 28 bytes and its zero byte makes 29. Adding 19 before dividing rounds up: 48
    // / 20 gives 2 pieces, so 40 bytes with 12 zeros at the end.
    ASSERT_EQ(pieces.size(), std::size_t((message.size() + 1 + 19) / 20));
    EXPECT_EQ(joined.left(message.size()), message);
    EXPECT_EQ(joined.mid(message.size()), QByteArray(joined.size() - message.size(), '\0'))
        << "ends in its zero byte and padding";
    // A message of exactly 20 bytes still needs a piece for its zero byte.
    EXPECT_EQ(startupRemoveMessage("abcdefg").size(), 2u);
}

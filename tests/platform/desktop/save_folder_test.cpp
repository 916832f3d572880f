// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/save_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks which folder the save panel starts in: that of the last export, else that of the opened
// clip, else an empty string. The last export's folder is kept in the settings and shared by later
// SaveFolder objects, while lastChosenFolder knows only what its own object saved.
TEST(SaveFolder, StartsWhereTheLastExportWentElseBesideTheClipOpened) {
    QTemporaryDir root;
    const QString exports = root.filePath("exports"), clips = root.filePath("clips");
    QDir().mkpath(exports);
    QDir().mkpath(clips);
    QSettings settings(root.filePath("settings.ini"), QSettings::IniFormat);
    const std::filesystem::path clip = (clips + "/a.mp4").toStdString();

    SaveFolder folder;
    folder.setSettings(&settings);
    EXPECT_EQ(folder.start(), "") << "nothing known: the panel's own default";
    folder.setOpenedClip(clip);
    EXPECT_EQ(folder.start(), clips);

    // The path names a file that is never created; only its folder has to exist.
    folder.saved((exports + "/a Trimmed.mp4").toStdString());
    EXPECT_EQ(folder.start(), exports);
    EXPECT_EQ(folder.lastChosenFolder(), std::filesystem::path(exports.toStdString()));

    SaveFolder nextRun;
    nextRun.setSettings(&settings);
    EXPECT_EQ(nextRun.start(), exports) << "kept in the settings";
    EXPECT_FALSE(nextRun.lastChosenFolder()) << "nothing was chosen in this run";

    // The settings still name this folder, so start must check the disk before using it.
    QDir(exports).removeRecursively();
    nextRun.setOpenedClip(clip);
    EXPECT_EQ(nextRun.start(), clips) << "a folder since removed is passed over";
}

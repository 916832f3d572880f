// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/fixtures.h"
#include "support/qt/scripted_desktop.h"
#include "tool/tool_view.h"
#include "workbench/workbench.h"

#include <QString>
#include <QTest>

#include <filesystem>
#include <vector>

// A tool on a Workbench with a scripted desktop, appeared, with helpers to import real
// files and to wait for the Workbench to finish.
struct ToolFixture {
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    ToolView tool{nullptr, MpvOptions{"no"}};

    ToolFixture() {
        tool.setWorkbench(&workbench);
        tool.appear();
    }

    bool idle(int timeoutMs = 30000) {
        return QTest::qWaitFor([&] { return !workbench.busy(); }, timeoutMs);
    }

    // Opens the files as every source of the application does, and waits for the import.
    bool import(const std::vector<std::filesystem::path>& files) {
        workbench.open(files);
        return idle();
    }

    QString id(size_t index) const {
        return QString::fromStdString(tool.project().clips.at(index).id.toString());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const TrimClip& clip : tool.project().clips)
            result.push_back(clip.url.filename().string());
        return result;
    }
    QString sheetTitle() const { return workbench.sheet() ? workbench.sheet()->title : QString(); }
    QString sheetDetail() const {
        return workbench.sheet() ? workbench.sheet()->detail : QString();
    }
};

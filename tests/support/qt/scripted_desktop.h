// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/files/file_access.h"
#include "platform/desktop/desktop.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

// A desktop whose panels answer from a script and which records everything it was asked,
// so that flows run without real dialogs. A panel shown with no answer scripted is a test
// fault and throws. While it lives, it also grants the program's access to files.
class ScriptedDesktop : public Desktop, public FileAccessGrants {
public:
    ScriptedDesktop() : m_previousGrants(useFileAccessGrants(this)) {}
    ~ScriptedDesktop() override { useFileAccessGrants(m_previousGrants); }
    ScriptedDesktop(const ScriptedDesktop&) = delete;
    ScriptedDesktop& operator=(const ScriptedDesktop&) = delete;

    using Files = std::vector<std::filesystem::path>;

    struct SaveRequest {
        QString proposedName;
        std::vector<std::string> extensions;
    };

    std::deque<std::optional<Files>> openAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;

    std::vector<std::vector<std::string>> openRequests;
    std::vector<SaveRequest> saveRequests;
    std::vector<std::filesystem::path> revealed;
    std::vector<QString> openedUrls;
    int beeps = 0;
    QIcon icon;
    // "start FILE" and "stop FILE", in the order asked (the preview's, inspection's and
    // export's); access is granted unless refuseAccess is set. Read it while no operation
    // runs: operations ask from their own thread.
    std::vector<std::string> accessLog;
    std::atomic<bool> refuseAccess = false;

    std::optional<Files> chooseOpen(const std::vector<std::string>& extensions) override {
        openRequests.push_back(extensions);
        if (openAnswers.empty())
            throw std::logic_error("open panel shown with no answer scripted");
        std::optional<Files> answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    std::optional<std::filesystem::path>
    chooseSave(const QString& proposedName, const std::vector<std::string>& extensions) override {
        saveRequests.push_back({proposedName, extensions});
        if (saveAnswers.empty())
            throw std::logic_error("save panel shown with no answer scripted");
        std::optional<std::filesystem::path> answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
    void openUrl(const QString& address) override { openedUrls.push_back(address); }
    void beep() override { ++beeps; }
    QIcon applicationIcon() const override { return icon; }
    bool start(const std::filesystem::path& file) override {
        const std::lock_guard lock(m_accessMutex);
        accessLog.push_back("start " + file.filename().string());
        return !refuseAccess;
    }
    void stop(const std::filesystem::path& file) override {
        const std::lock_guard lock(m_accessMutex);
        accessLog.push_back("stop " + file.filename().string());
    }

private:
    FileAccessGrants* m_previousGrants;
    std::mutex m_accessMutex;
};

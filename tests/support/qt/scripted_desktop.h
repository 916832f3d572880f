#pragma once

#include "platform/desktop/desktop.h"

#include <deque>
#include <stdexcept>

// A desktop whose panels answer from a script and which records everything it was asked,
// so that flows run without real dialogs. A panel shown with no answer scripted is a test
// fault and throws.
class ScriptedDesktop : public Desktop {
public:
    using Files = std::vector<std::filesystem::path>;

    struct SaveRequest {
        QString proposedName;
        std::vector<std::string> types;
    };

    std::deque<std::optional<Files>> openAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;

    std::vector<std::vector<std::string>> openRequests;
    std::vector<SaveRequest> saveRequests;
    std::vector<std::filesystem::path> revealed;
    std::vector<QString> openedUrls;
    int beeps = 0;
    QIcon icon;
    // "start FILE" and "stop FILE", in the order asked; startAccessing grants unless
    // refuseAccess is set.
    std::vector<std::string> accessLog;
    bool refuseAccess = false;

    std::optional<Files> chooseOpen(const std::vector<std::string>& types) override {
        openRequests.push_back(types);
        if (openAnswers.empty())
            throw std::logic_error("open panel shown with no answer scripted");
        std::optional<Files> answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    std::optional<std::filesystem::path>
    chooseSave(const QString& proposedName, const std::vector<std::string>& types) override {
        saveRequests.push_back({proposedName, types});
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
    bool startAccessing(const std::filesystem::path& file) override {
        accessLog.push_back("start " + file.filename().string());
        return !refuseAccess;
    }
    void stopAccessing(const std::filesystem::path& file) override {
        accessLog.push_back("stop " + file.filename().string());
    }
};

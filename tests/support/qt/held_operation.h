// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/cancellation.h"
#include "workbench/workbench.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Keeps a Workbench busy with an operation that waits until released (or cancelled), so
// that tests can see what is refused while work runs. Released when it goes.
class HeldOperation {
public:
    explicit HeldOperation(Workbench& workbench, const QString& title = "Exporting video")
        : m_workbench(workbench) {
        workbench.perform(
            title,
            [released = m_released](std::stop_token stop, const ProgressCallback&) {
                while (!*released && !stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                throwIfCancelled(stop);
            },
            [] {});
    }
    ~HeldOperation() { release(); }
    HeldOperation(const HeldOperation&) = delete;
    HeldOperation& operator=(const HeldOperation&) = delete;

    // Lets the operation finish and waits until the Workbench is idle again.
    void release() {
        *m_released = true;
        if (!QTest::qWaitFor([this] { return !m_workbench.busy(); }, 10000))
            ADD_FAILURE() << "the Workbench stayed busy after the operation was released";
    }

private:
    Workbench& m_workbench;
    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
};

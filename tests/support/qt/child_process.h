// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs one test of this program again in a child process with a changed environment, for
// what is fixed once per process (the scene graph's renderer, the session bus).
inline ::testing::AssertionResult
passesInChildProcess(const std::string& test,
                     const std::function<void(QProcessEnvironment&)>& change) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    change(environment);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString("--gtest_filter=" + test)});
    if (!child.waitForFinished(120000))
        return ::testing::AssertionFailure() << test << " did not finish in its child process";
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

// The same test under Qt's software scene graph, which draws no OpenGL.
inline ::testing::AssertionResult passesWithSoftwareSceneGraph(const std::string& test) {
    return passesInChildProcess(test, [](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    });
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QTranslator>

// A translation for tests: every text of the given contexts comes back in brackets, so a
// test sees which texts went through translation and under which context. Installed while
// it lives.
class BracketingTranslator : public QTranslator {
public:
    explicit BracketingTranslator(QSet<QString> contexts) : m_contexts(std::move(contexts)) {
        QCoreApplication::installTranslator(this);
    }
    ~BracketingTranslator() override { QCoreApplication::removeTranslator(this); }

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        if (!m_contexts.contains(QString::fromUtf8(context)))
            return {};
        return QStringLiteral("[") + QString::fromUtf8(sourceText) + QStringLiteral("]");
    }

private:
    QSet<QString> m_contexts;
};

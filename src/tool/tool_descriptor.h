// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

// What the rest of the application knows about the trim tool without making one: its
// name, its texts, its open button, the types it accepts and its window size. C++ reads
// the static members; the views read the same values from the singleton ToolDescriptors.
class ToolDescriptor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolDescriptors)
    QML_SINGLETON
    Q_PROPERTY(QString name READ nameText CONSTANT)
    Q_PROPERTY(QString tagline READ taglineText CONSTANT)
    Q_PROPERTY(QString entryHeadline READ entryHeadlineText CONSTANT)
    Q_PROPERTY(QString entryDetail READ entryDetailText CONSTANT)
    Q_PROPERTY(bool showsToolbarOpen READ showsToolbarOpenFlag CONSTANT)
    Q_PROPERTY(QString openTitle READ openTitleText CONSTANT)

public:
    using QObject::QObject;

    static inline const QString name = QStringLiteral("PlonTrim");
    static inline const QString tagline =
        QStringLiteral(QT_TRANSLATE_NOOP("ToolDescriptor", "Quick trims and joins."));
    static inline const QString entryHeadline =
        QStringLiteral(QT_TRANSLATE_NOOP("ToolDescriptor", "Make the cut."));
    static inline const QString entryDetail = QStringLiteral(
        QT_TRANSLATE_NOOP("ToolDescriptor", "Trim a video or join up to three clips."));
    static constexpr bool showsToolbarOpen = false;
    static inline const QString openTitle =
        QStringLiteral(QT_TRANSLATE_NOOP("ToolDescriptor", "Open Videos…"));
    static constexpr QSizeF windowSize{940, 690};

    // The accepted video MIME types, in order; taken once on first use.
    static const std::vector<std::string>& types();

private:
    static QString nameText() { return name; }
    // The views show the texts translated; the name is the product's own.
    static QString translated(const QString& text);
    static QString taglineText() { return translated(tagline); }
    static QString entryHeadlineText() { return translated(entryHeadline); }
    static QString entryDetailText() { return translated(entryDetail); }
    static bool showsToolbarOpenFlag() { return showsToolbarOpen; }
    static QString openTitleText() { return translated(openTitle); }
};

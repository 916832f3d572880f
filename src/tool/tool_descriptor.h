#pragma once

#include <QSizeF>
#include <QString>

#include <string>
#include <vector>

// What the rest of the application knows about the trim tool without making one: its
// name, its texts, its open button, the types it accepts and its window size. ToolView
// carries these as its own static members.
struct ToolDescriptor {
    static inline const QString name = QStringLiteral("PlonTrim");
    static inline const QString tagline = QStringLiteral("Quick trims and joins.");
    static inline const QString entryHeadline = QStringLiteral("Make the cut.");
    static inline const QString entryDetail =
        QStringLiteral("Trim a video or join up to three clips.");
    static constexpr bool showsToolbarOpen = false;
    static inline const QString openTitle = QStringLiteral("Open Videos…");
    static constexpr QSizeF windowSize{940, 690};

    // The accepted video MIME types, in order; taken once on first use.
    static const std::vector<std::string>& types();
};

#pragma once

#include "tool/tool_descriptor.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The trim tool's descriptors for the shell's views: its name and texts, whether the
// workspace header shows an open button, and its window size.
class ToolDescriptors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString tagline READ tagline CONSTANT)
    Q_PROPERTY(QString entryHeadline READ entryHeadline CONSTANT)
    Q_PROPERTY(QString entryDetail READ entryDetail CONSTANT)
    Q_PROPERTY(bool showsToolbarOpen READ showsToolbarOpen CONSTANT)
    Q_PROPERTY(QString openTitle READ openTitle CONSTANT)

public:
    using QObject::QObject;

    static QString name() { return ToolDescriptor::name; }
    static QString tagline() { return ToolDescriptor::tagline; }
    static QString entryHeadline() { return ToolDescriptor::entryHeadline; }
    static QString entryDetail() { return ToolDescriptor::entryDetail; }
    static bool showsToolbarOpen() { return ToolDescriptor::showsToolbarOpen; }
    static QString openTitle() { return ToolDescriptor::openTitle; }
};

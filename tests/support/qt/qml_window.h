// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/qt/screenshots.h"

#include <QByteArray>
#include <QObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>

// A real window made from QML text for view tests: the views of the program are imported
// from the resource system, objects of the test are handed in as context properties, and
// items are found by objectName.
class QmlWindow {
public:
    explicit QmlWindow(const QByteArray& qml,
                       const std::vector<std::pair<QString, QObject*>>& objects = {}) {
        for (const auto& [name, object] : objects)
            m_engine.rootContext()->setContextProperty(name, object);
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl("qrc:/plontrim/tests/TestWindow.qml"));
        QObject* made = component.create();
        if (!made)
            throw std::runtime_error("QML did not load: " + component.errorString().toStdString());
        m_window.reset(qobject_cast<QQuickWindow*>(made));
        if (!m_window)
            throw std::runtime_error("QML root is not a window");
        m_window->show();
        // Generous waits: a loaded machine builds a first window's shaders slowly.
        if (!QTest::qWaitForWindowExposed(m_window.get(), 30000))
            throw std::runtime_error("window never exposed");
        // Keyboard shortcuts only reach the active window.
        m_window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_window.get(), 30000))
            throw std::runtime_error("window never became active");
    }

    QQuickWindow* window() const { return m_window.get(); }

    template <typename T = QQuickItem> T* find(const QString& name) const {
        T* found = m_window->findChild<T*>(name);
        if (!found)
            found = m_window->contentItem()->findChild<T*>(name);
        // Items a Repeater or a view made have a visual parent only.
        if (!found)
            found = qobject_cast<T*>(findInScene(m_window->contentItem(), name));
        if (!found)
            throw std::runtime_error("no item named " + name.toStdString());
        return found;
    }

    // Clicks the middle of an item.
    void click(QQuickItem* item) const {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void key(Qt::Key key) const { QTest::keyClick(m_window.get(), key); }

    QImage grab() const { return windowPicture(*m_window); }

private:
    static QQuickItem* findInScene(QQuickItem* item, const QString& name) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findInScene(child, name))
                return found;
        }
        return nullptr;
    }

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

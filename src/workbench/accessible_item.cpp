// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/accessible_item.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>

namespace {

// Set while Qt Quick makes the interface that a wrapper holds, so that the factory below
// leaves that one to it.
thread_local bool makingInner = false;

// Returns the property called name, or fallback's value when the object has no valid value under
// name. A null fallback means there is no second choice, and the invalid variant is returned as it
// is.
QVariant firstProperty(const QObject* object, const char* name, const char* fallback) {
    const QVariant value = object->property(name);
    return value.isValid() || !fallback ? value : object->property(fallback);
}

// Forwards to the wrapped interface except where the item's own state or properties give the
// answer: validity, value text, the disabled state and the value range. It is its own value
// interface, so one object serves both roles.
class AccessibleItem final : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    AccessibleItem(QQuickItem* item, QAccessibleInterface* inner)
        : m_item(item), m_inner(inner), m_innerId(QAccessible::uniqueId(inner)) {}
    // Qt Quick's interface sits in the accessibility cache under an id of its own, which
    // nobody else is given; it goes with its wrapper.
    ~AccessibleItem() override { QAccessible::deleteAccessibleInterface(m_innerId); }

    // The item is tested first: once it is destroyed the QPointer is null and the wrapper reports
    // itself invalid without asking the inner interface.
    bool isValid() const override { return m_item && m_inner->isValid(); }
    QObject* object() const override { return m_inner->object(); }
    QWindow* window() const override { return m_inner->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return m_inner->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_inner->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_inner->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_inner->parent(); }
    QAccessibleInterface* child(int index) const override { return m_inner->child(index); }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return m_inner->indexOfChild(child);
    }
    // A valid valueText property wins for the Value text, even when it is an empty string. Without
    // that property, and for the other kinds of text, the inner interface answers.
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value && m_item) {
            const QVariant valueText = m_item->property("valueText");
            if (valueText.isValid())
                return valueText.toString();
        }
        return m_inner->text(type);
    }
    void setText(QAccessible::Text type, const QString& text) override {
        m_inner->setText(type, text);
    }
    QRect rect() const override { return m_inner->rect(); }
    QAccessible::Role role() const override { return m_inner->role(); }
    // isEnabled also reflects disabled ancestors, so a control inside a disabled container is
    // reported as disabled too.
    QAccessible::State state() const override {
        QAccessible::State state = m_inner->state();
        if (m_item && !m_item->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }
    QColor foregroundColor() const override { return m_inner->foregroundColor(); }
    QColor backgroundColor() const override { return m_inner->backgroundColor(); }
    void virtual_hook(int id, void* data) override { m_inner->virtual_hook(id, data); }

    // The cast to the value base matters because the result travels as void*: with two base
    // classes that base can lie at another address than this, and the caller turns the pointer
    // straight back into a QAccessibleValueInterface.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && hasRange())
            return static_cast<QAccessibleValueInterface*>(this);
        return m_inner->interface_cast(type);
    }

    QVariant currentValue() const override { return m_item->property("value"); }
    // Reading comes from the item's properties, but writing goes through the inner value
    // interface. Where the inner interface has none, the call does nothing.
    void setCurrentValue(const QVariant& value) override {
        if (auto* inner = m_inner->valueInterface())
            inner->setCurrentValue(value);
    }
    // The longer name is tried first, so an item with only from and to still reports its range,
    // while one that has both names answers with maximumValue and minimumValue.
    QVariant maximumValue() const override { return firstProperty(m_item, "maximumValue", "to"); }
    QVariant minimumValue() const override { return firstProperty(m_item, "minimumValue", "from"); }
    QVariant minimumStepSize() const override { return m_item->property("stepSize"); }

private:
    // Both the role and a valid value property are needed. An item of another role keeps the inner
    // interface's answer, even if it has a property called value.
    bool hasRange() const {
        const QAccessible::Role r = role();
        return m_item && (r == QAccessible::Slider || r == QAccessible::ProgressBar) &&
               m_item->property("value").isValid();
    }

    QPointer<QQuickItem> m_item;
    QAccessibleInterface* m_inner;
    QAccessible::Id m_innerId;
};

// Accessibility factory: a null result tells Qt to try the next factory. That is the answer for
// objects that are not Quick items and for the nested query made below.
QAccessibleInterface* wrapQuickItem(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || makingInner)
        return nullptr;
    // The query below runs the factories again for the same item, this one included. With the flag
    // set, the nested call returns null and Qt Quick's factory answers; without it the calls would
    // recurse endlessly. The flag is cleared straight afterwards, so that later items get wrapped.
    makingInner = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(item);
    makingInner = false;
    return inner ? new AccessibleItem(item, inner) : nullptr;
}

} // namespace

void installAccessibleItems() {
    // The initialiser of a local static runs once, so calling this function again does not install
    // the factory a second time.
    static const bool installed = [] {
        // Asked with the most derived class name first, this factory comes before Qt
        // Quick's, which answers only for the name QQuickItem.
        QAccessible::installFactory(&wrapQuickItem);
        return true;
    }();
    (void)installed;
}

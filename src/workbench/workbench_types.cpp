/*
 * Registers one type that QML can name but not create, and one singleton that a factory lambda
 * builds when an engine first needs it.
 */
#include "workbench/workbench_types.h"

#include "workbench/plon_style.h"
#include "workbench/workbench.h"

#include <QQmlEngine>

void registerWorkbenchTypes(const QString& appName) {
    qmlRegisterUncreatableType<Workbench>("PlonTrim", 1, 0, "Workbench",
                                          "The application makes the one Workbench.");
    // The name is captured by value, since the lambda runs after this call returns.
    qmlRegisterSingletonType<PlonStyle>(
        "PlonTrim", 1, 0, "PlonStyle",
        [appName](QQmlEngine*, QJSEngine*) -> QObject* { return new PlonStyle(appName); });
}

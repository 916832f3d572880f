/*
 * Registers four types by hand in the QML module PlonTrim 1.0: two that QML may name but not
 * create, and two singletons, each built by its own factory.
 */
#include "shell/shell_types.h"

#include "shell/app_delegate.h"
#include "shell/media_drop_rules.h"
#include "shell/tool_descriptors.h"
#include "shell/welcome_state.h"

#include <QQmlEngine>

void registerShellTypes() {
    qmlRegisterUncreatableType<AppDelegate>("PlonTrim", 1, 0, "AppDelegate",
                                            "The application makes the one AppDelegate.");
    qmlRegisterUncreatableType<WelcomeState>("PlonTrim", 1, 0, "WelcomeState",
                                             "The application makes the one WelcomeState.");
    // The engine takes ownership of the object the factory returns and deletes it, so each call
    // must return a new one.
    qmlRegisterSingletonType<MediaDropRules>(
        "PlonTrim", 1, 0, "MediaDropRules",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new MediaDropRules; });
    qmlRegisterSingletonType<ToolDescriptors>(
        "PlonTrim", 1, 0, "ToolDescriptors",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ToolDescriptors; });
}

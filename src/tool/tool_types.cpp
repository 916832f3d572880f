/*
 * Lets QML create a ToolView, and name ClipListModel as a type without being able to create one.
 */
#include "tool/tool_types.h"

#include "tool/clip_list_model.h"
#include "tool/tool_view.h"

#include <QQmlEngine>

void registerToolTypes() {
    qmlRegisterType<ToolView>("PlonTrim", 1, 0, "ToolView");
    qmlRegisterUncreatableType<ClipListModel>("PlonTrim", 1, 0, "ClipListModel",
                                              "A ToolView makes its own clip list.");
}

#pragma once

#include <QString>

// Makes the Workbench and the style known to QML under "import PlonTrim": the Workbench
// type, and the PlonStyle singleton made for the application named appName.
void registerWorkbenchTypes(const QString& appName);

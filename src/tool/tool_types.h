#pragma once

// Makes the trim tool's C++ types known to QML under "import PlonTrim": ToolView, which
// the TrimToolView view makes for itself, and its clip list.
void registerToolTypes();

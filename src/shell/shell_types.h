#pragma once

// Makes the shell's objects known to QML under "import PlonTrim": the application, the
// welcome screen's state, the drop target's rules and the tool's descriptors.
void registerShellTypes();

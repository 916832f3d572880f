#include "cli/commands.h"

#include <ostream>

// Filled in with the engine operation it runs.
int runInspectCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "plontrim-cli: inspect is not available in this build\n";
    return 2;
}

#include "cli/commands.h"

#include <ostream>

// Filled in with the engine operation it runs.
int runCheckCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "plontrim-cli: check is not available in this build\n";
    return 2;
}

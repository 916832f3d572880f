#include "shell/tool_descriptors.h"

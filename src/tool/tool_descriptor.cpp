#include "tool/tool_descriptor.h"

#include "model/video_types.h"

const std::vector<std::string>& ToolDescriptor::types() {
    static const std::vector<std::string> taken = videoTypes();
    return taken;
}

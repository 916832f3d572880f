#pragma once

#include <string>

// "m:ss.hh" for a time in seconds: minutes grow past 59, hundredths are truncated.
// "—" for a negative or non-finite time.
std::string timeLabel(double seconds);

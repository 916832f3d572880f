#pragma once

// The two containers an export can write.
enum class MovieFileType { QuickTimeMovie, MPEG4 };

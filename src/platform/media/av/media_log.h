#pragma once

// The media libraries print warnings about damaged input on stderr; a program whose
// output is its own keeps them quiet.
void silenceMediaLibraryLog();

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// While one lives, memory this process touches is backed by ordinary pages only. x264 asks
// for transparent huge pages for its large buffers, and a huge page is held whole, 2 MB,
// however little of it is used: over the frame threads of one 1080p encoder that is tens
// of megabytes never written. Process-wide; the setting before is restored at the end.
class HugePagesOff {
public:
    HugePagesOff();
    ~HugePagesOff();
    HugePagesOff(const HugePagesOff&) = delete;
    HugePagesOff& operator=(const HugePagesOff&) = delete;

private:
    int m_before = -1; // the setting found, or -1 when it could not be read or changed
};

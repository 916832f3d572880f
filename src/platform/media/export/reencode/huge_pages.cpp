// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/huge_pages.h"

#include <sys/prctl.h>

// Where the system cannot do this, memory is only used less tightly: nothing to report.
HugePagesOff::HugePagesOff() {
    const int before = prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0);
    if (before >= 0 && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) == 0)
        m_before = before;
}

HugePagesOff::~HugePagesOff() {
    if (m_before >= 0)
        prctl(PR_SET_THP_DISABLE, m_before, 0, 0, 0);
}

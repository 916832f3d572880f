// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/welcome_state.h"

// Latches the flag: later calls return early, and it is set before the signal so that handlers
// read true.
void WelcomeState::setReady() {
    if (m_ready)
        return;
    m_ready = true;
    emit readyChanged();
}

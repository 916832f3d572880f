#include "shell/welcome_state.h"

void WelcomeState::setReady() {
    if (m_ready)
        return;
    m_ready = true;
    emit readyChanged();
}

#include "cli/export_signals.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

StopOnSignals::StopOnSignals(std::stop_source source) : m_source(std::move(source)) {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
    m_watcher = std::thread([this] {
        while (!m_done.load()) {
            const timespec wait{0, 50'000'000};
            if (sigtimedwait(&m_signals, nullptr, &wait) > 0) {
                m_signalled.store(true);
                m_source.request_stop();
            }
        }
    });
}

StopOnSignals::~StopOnSignals() {
    m_done.store(true);
    m_watcher.join();
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

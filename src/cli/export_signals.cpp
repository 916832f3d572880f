// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/export_signals.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

namespace {

// Whose default action ends the process and that come from outside it. Faults raised by
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) are not
// here: blocking them would not stop them, and nothing can be cleaned up safely after one.
sigset_t stoppingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                       SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ})
        sigaddset(&signals, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&signals, signal);
    return signals;
}

} // namespace

StopOnSignals::StopOnSignals(std::stop_source source)
    : m_source(std::move(source)), m_signals(stoppingSignals()) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &m_previousPipe);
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
    sigaction(SIGPIPE, &m_previousPipe, nullptr);
}

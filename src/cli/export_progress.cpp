// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/export_progress.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns progress reports into a bar that overwrites its own line or into plain lines printed only
// on a change. One mutex covers both entry points, so concurrent reports can't interleave, and
// finish() must come last to end a drawn line.
constexpr int barWidth = 30;

} // namespace

void ExportProgressPrinter::report(std::optional<double> fraction, const std::string& text) {
    std::lock_guard lock(m_mutex);
    const double done = std::clamp(fraction.value_or(0.0), 0.0, 1.0);
    // Rounded down, so 0.999 shows 99%, although the bar rounds to nearest and is already full
    // (29.97 becomes 30 cells).
    const int percent = static_cast<int>(std::floor(done * 100));
    if (m_terminal) {
        const int filled = static_cast<int>(std::lround(done * barWidth));
        m_out << "\r[" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(barWidth - filled), ' ') << "] ";
        if (fraction)
            m_out << (percent < 10 ? "  " : percent < 100 ? " " : "") << percent << "% ";
        // Erasing to the line's end removes what a longer earlier text left there.
        m_out << text << "\x1b[K" << std::flush;
        m_drawn = true;
        return;
    }
    const int tenth = percent / 10;
    if (text == m_lastText && tenth == m_lastTenth)
        return;
    m_lastText = text;
    m_lastTenth = tenth;
    if (fraction)
        m_out << percent << "% ";
    m_out << text << "\n" << std::flush;
}

void ExportProgressPrinter::finish() {
    std::lock_guard lock(m_mutex);
    if (m_drawn)
        m_out << "\n" << std::flush;
    m_drawn = false;
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <string>

// Shows an export's progress on stderr: a bar redrawn in place on a terminal, otherwise a
// plain line whenever the text changes or another tenth is done. Reports may come from
// any thread.
class ExportProgressPrinter {
public:
    ExportProgressPrinter(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void report(std::optional<double> fraction, const std::string& text);
    // Ends the bar's line, if one was drawn.
    void finish();

private:
    std::mutex m_mutex;
    std::ostream& m_out;
    bool m_terminal;
    bool m_drawn = false;
    std::string m_lastText;
    int m_lastTenth = -1;
};

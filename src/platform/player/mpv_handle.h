#pragma once

#include <memory>
#include <stdexcept>
#include <string>

struct mpv_handle;

// A failure reported by libmpv, with its own message.
class MpvError : public std::runtime_error {
public:
    MpvError(const std::string& what, int code);
    int code() const { return m_code; }

private:
    int m_code;
};

struct MpvHandleDeleter {
    void operator()(mpv_handle* handle) const;
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvHandleDeleter>;

// An initialised mpv core for embedded playback: no config files, no input bindings, no
// on-screen controller or display, no window of its own.
MpvHandle createMpvHandle();

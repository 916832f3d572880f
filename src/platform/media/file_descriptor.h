#pragma once

#include <unistd.h>
#include <utility>

// A file descriptor, closed on every path. Move-only.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now, so that a failing close (a delayed write error) is seen.
    int close() { return ::close(std::exchange(m_fd, -1)); }
    // Gives the descriptor up to a new owner.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

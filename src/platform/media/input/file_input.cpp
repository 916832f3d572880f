// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/file_input.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int bufferSize = 64 * 1024;

} // namespace

// avio_context_free leaves the buffer alone, so it goes first, while the context can still be
// reached. It is taken from the context because libavformat may have replaced the one allocated at
// the start.
void FileInput::ContextDeleter::operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
}

// The caller knows which file it opens and shows its name with the error.
FileInput::FileInput(const std::filesystem::path& url) : m_state(std::make_unique<State>()) {
    // Not blocking: a named pipe must not hang the open.
    m_state->file = FileDescriptor(::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!m_state->file.isOpen())
        throw MediaError(AVERROR(errno));
    struct stat info {};
    if (::fstat(m_state->file.get(), &info) != 0)
        throw MediaError(AVERROR(errno));
    if (!S_ISREG(info.st_mode))
        throw MediaError("This is a folder, a pipe or a device, not a file.");
    // Taken once at opening; seeks from the end and size queries answer with this value.
    m_state->size = info.st_size;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    AVIOContext* context = buffer ? avio_alloc_context(buffer, bufferSize, 0, m_state.get(),
                                                       &FileInput::read, nullptr, &FileInput::seek)
                                  : nullptr;
    if (!context) {
        // No context owns the buffer yet, so it is freed by hand; av_free accepts null.
        av_free(buffer);
        throw MediaError(AVERROR(ENOMEM));
    }
    m_context.reset(context);
}

// The ranges must be sorted by offset, since read finds its range by binary search. An empty list
// makes every read go to the file.
void FileInput::skipContentsOf(std::vector<ByteRange> ranges) {
    m_state->unread = std::move(ranges);
}

int FileInput::read(void* opaque, uint8_t* buffer, int size) {
    auto* state = static_cast<State*>(opaque);
    // A read lying wholly inside a listed range only moves the position: the buffer is not filled
    // and bytesRead does not grow. With a range of 500 bytes at 1000 and the position at 1200, a
    // read of 300 is skipped, but one of 301 goes to the file.
    if (!state->unread.empty() && size > 0) {
        // The last range starting at or before the position.
        auto after = std::upper_bound(
            state->unread.begin(), state->unread.end(), state->position,
            [](int64_t position, const ByteRange& range) { return position < range.offset; });
        if (after != state->unread.begin()) {
            const ByteRange& range = *(after - 1);
            // Differences, not sums: a crafted index may place samples near the top of
            // the offset range.
            if (size <= range.offset + range.size - state->position &&
                size <= state->size - state->position) {
                state->position += size;
                return size;
            }
        }
    }
    for (;;) {
        ssize_t count =
            ::pread(state->file.get(), buffer, static_cast<size_t>(size), state->position);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return AVERROR(errno);
        // A read callback reports the end with this code, not with 0.
        if (count == 0)
            return AVERROR_EOF;
        // pread does not move the descriptor's own offset, so this field alone holds the position.
        // A short count is passed on as it is.
        state->position += count;
        state->bytesRead += count;
        return static_cast<int>(count);
    }
}

int64_t FileInput::seek(void* opaque, int64_t offset, int whence) {
    auto* state = static_cast<State*>(opaque);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return state->size;
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = state->position;
        break;
    case SEEK_END:
        base = state->size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // The base is never negative, so the subtraction cannot overflow, and it guards the sum after
    // it. A position past the end is accepted; the next read there reports the end of the file.
    if (offset > INT64_MAX - base || base + offset < 0)
        return AVERROR(EINVAL);
    state->position = base + offset;
    return state->position;
}

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/file_descriptor.h"
#include "platform/base/file_identity.h"
#include "platform/media/av/media_error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct AVIOContext;

// A local file opened read-only as the demuxer's input. Reads are positioned reads at the
// offset the demuxer last sought to, and a seek itself costs nothing until data is read:
// skipping the data of many samples stays cheap. Owns the file and the I/O context;
// must outlive the demuxer that reads from it.
class FileInput {
public:
    // Throws MediaError with the system's message ("No such file or directory").
    explicit FileInput(const std::filesystem::path& url);
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    AVIOContext* context() const { return m_context.get(); }

    // Byte ranges whose contents nobody will look at, sorted by offset: a read that lies
    // wholly inside one of them is answered without touching the file, and the buffer is
    // left as it was (zeroing a sample of megabytes would cost as much as reading it from
    // the page cache). An empty list (the default) reads everything.
    struct ByteRange {
        int64_t offset = 0;
        int64_t size = 0;
    };
    void skipContentsOf(std::vector<ByteRange> ranges);

    // The bytes taken from the file so far (skipped contents are not taken).
    int64_t bytesRead() const { return m_state->bytesRead; }

    // The identity of the file as opened, whatever its name points at by now.
    std::optional<FileIdentity> identity() const {
        return identityOfDescriptor(m_state->file.get());
    }

private:
    struct State {
        FileDescriptor file;
        int64_t position = 0;
        int64_t size = 0;
        int64_t bytesRead = 0;
        std::vector<ByteRange> unread;
    };
    struct ContextDeleter {
        void operator()(AVIOContext* context) const;
    };

    static int read(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    std::unique_ptr<State> m_state; // a fixed address for the callbacks
    std::unique_ptr<AVIOContext, ContextDeleter> m_context;
};

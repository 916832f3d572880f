// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/clean_start_check.h"

#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/h264_clean_start.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The length size of an H.264 track's NAL units, from its avcC record; 0 for other tracks.
int h264LengthSize(const AssetTrack& track) {
    if (track.formatDescriptions.empty())
        return 0;
    const FormatDescriptionContent content = track.formatDescriptions.front().content();
    if (content.codecId != AV_CODEC_ID_H264)
        return 0;
    return h264::avcCLengthSize(content.configuration).value_or(0);
}

} // namespace

CleanStartCheck::CleanStartCheck(const std::filesystem::path& url, const AssetTrack& track)
    : m_lengthSize(h264LengthSize(track)) {
    if (m_lengthSize != 0)
        m_file = FileDescriptor(::open(url.c_str(), O_RDONLY | O_CLOEXEC));
}

bool CleanStartCheck::startsClean(int64_t position, int64_t size) {
    if (!m_file.isOpen() || position < 0 || size <= 0)
        return true;
    // Parameter sets and SEI messages come before the first slice; in a sync sample that
    // begins a refresh they are short. One read of that much, not a buffer's worth.
    constexpr int64_t prefix = 512;
    m_bytes.resize(static_cast<size_t>(std::min(size, prefix)));
    if (::pread(m_file.get(), m_bytes.data(), m_bytes.size(), position) !=
        static_cast<ssize_t>(m_bytes.size()))
        return true;
    return h264StartOf(m_bytes, m_lengthSize) != H264Start::Gradual;
}

bool syncSampleStartsClean(const AVCodecParameters& parameters, std::span<const uint8_t> sample) {
    if (parameters.codec_id != AV_CODEC_ID_H264 || parameters.extradata_size <= 0)
        return true;
    const std::optional<int> lengthSize = h264::avcCLengthSize(
        {parameters.extradata, static_cast<size_t>(parameters.extradata_size)});
    return !lengthSize || h264StartOf(sample, *lengthSize) != H264Start::Gradual;
}

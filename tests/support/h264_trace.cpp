// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/h264_trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace h264_trace {

namespace {

// The log is process-wide: one trace at a time, its lines gathered here.
std::mutex traceMutex;
// Reads H.264 slice headers by passing access units through FFmpeg's trace_headers filter and
// parsing the log lines it prints. A file is first demuxed into its video packets and extradata;
// the tracer then captures the log and notes which access unit produced each line, and a small
// state machine turns the lines into Slice records. The log callback gets no pointer of ours, so
// this global leads it to the current vector. It is set only while a LogCapture lives, and the
// mutex must be held for that whole time.
std::vector<std::string>* traceLines = nullptr;

// Higher levels are more verbose, so anything beyond info is dropped. Each call becomes one entry,
// cut at 1023 characters. Messages from other FFmpeg work in the process can land here too;
// element() later discards those that do not have the shape of a syntax element.
void collect(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_INFO || traceLines == nullptr)
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    traceLines->emplace_back(line);
}

// Sends the log to `lines` while it lives, then gives it back to FFmpeg's own printer
// at the level it had.
class LogCapture {
public:
    explicit LogCapture(std::vector<std::string>& lines) : m_level(av_log_get_level()) {
        // The vector is in place before the callback is installed, so the first message already
        // has somewhere to go. The caller's vector must outlive this object.
        traceLines = &lines;
        av_log_set_level(AV_LOG_INFO);
        av_log_set_callback(collect);
    }
    // This also runs when a trace throws. The default callback returns before the pointer is
    // cleared, the reverse of the setup.
    ~LogCapture() {
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(m_level);
        traceLines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    int m_level;
};

struct BsfDeleter {
    // av_bsf_free wants the address of a pointer and nulls it; here that is the local parameter,
    // which is enough for a unique_ptr.
    void operator()(AVBSFContext* context) const { av_bsf_free(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// "  17          frame_num                      0000 = 0": a syntax element, its value.
struct Element {
    std::string name;
    int64_t value = 0;
};

// Splits a line at white space into position, name, bits and value. "17 frame_num 0000 = 0" gives
// frame_num with value 0, while headings and ordinary log messages fail one of the checks and give
// nothing.
std::optional<Element> element(const std::string& line) {
    std::istringstream fields(line);
    std::string position, name, bits, equals;
    int64_t value = 0;
    if (!(fields >> position >> name >> bits >> equals >> value) || equals != "=")
        return std::nullopt;
    const auto digitsOnly = [](const std::string& text, const char* allowed) {
        return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
    };
    // The position must be decimal and the bits only zeros and ones, so an unrelated message that
    // happens to contain an equals sign in the fourth place is still turned away.
    if (!digitsOnly(position, "0123456789") || !digitsOnly(bits, "01"))
        return std::nullopt;
    // An element of a list carries its index: "memory_management_control_operation[0]".
    return Element{name.substr(0, name.find('[')), value};
}

uint32_t u(int64_t value) {
    return static_cast<uint32_t>(value);
}

// The slices among the traced elements; `unitOf` gives the access unit of line i.
std::vector<Slice> slicesOf(const std::vector<std::string>& lines,
                            const std::vector<size_t>& unitOf) {
    std::vector<Slice> slices;
    // Points at the newest slice, and is null in any other kind of NAL unit so that parameter set
    // elements are not stored in a slice. Since push_back may move the elements, it is taken again
    // after each one.
    Slice* slice = nullptr;
    bool inMarking = false;
    // nal_ref_idc comes before nal_unit_type in the NAL header, so it is kept here until the slice
    // it belongs to exists.
    uint32_t refIdc = 0;
    // Carried from one access unit to the next, because a sequence parameter set need not be
    // repeated. Each slice copies the value current at its start; 4 is the smallest the syntax
    // allows.
    uint32_t log2MaxFrameNum = 4;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<Element> found = element(lines[i]);
        if (!found)
            continue;
        const std::string& name = found->name;
        const int64_t value = found->value;
        if (name == "nal_ref_idc") {
            refIdc = u(value);
        } else if (name == "log2_max_frame_num_minus4") {
            log2MaxFrameNum = u(value) + 4;
        } else if (name == "nal_unit_type") {
            // A new NAL unit ends the slice before it, whatever its own type.
            slice = nullptr;
            if (value == h264::kNonIdrSlice || value == h264::kIdrSlice) {
                slices.push_back({});
                slice = &slices.back();
                slice->accessUnit = unitOf[i];
                slice->nalType = u(value);
                slice->refIdc = refIdc;
                slice->log2MaxFrameNum = log2MaxFrameNum;
                inMarking = false;
            }
        } else if (slice == nullptr) {
            continue;
        } else if (name == "slice_type") {
            slice->sliceType = u(value);
        } else if (name == "frame_num") {
            slice->frameNum = u(value);
        } else if (name == "pic_order_cnt_lsb") {
            slice->pocLsb = u(value);
        } else if (name == "idr_pic_id") {
            slice->idrPicId = u(value);
        } else if (name == "adaptive_ref_pic_marking_mode_flag") {
            // long_term_pic_num occurs both in reference list modification and in marking. This
            // flag opens the marking part, so it decides which list a later value goes to. It is
            // noted even when its value is 0, in which case no operations follow.
            inMarking = true;
        } else if (name == "modification_of_pic_nums_idc" && value != 3) {
            // The value 3 ends the list and is not stored. Any other starts an entry whose operand
            // comes on a later line: 0 followed by abs_diff_pic_num_minus1 = 1 becomes {0, 1}.
            slice->modifications.push_back({u(value), 0});
        } else if ((name == "abs_diff_pic_num_minus1" || name == "long_term_pic_num") &&
                   !inMarking && !slice->modifications.empty()) {
            slice->modifications.back().value = u(value);
        } else if (name == "memory_management_control_operation" && value != 0) {
            // The value 0 ends the operations. Others open an entry that the following operand
            // lines fill in, as coded: difference_of_pic_nums_minus1 = 0 is stored as 0, not 1.
            h264::MarkingOperation operation;
            operation.op = u(value);
            slice->marking.push_back(operation);
        } else if (inMarking && !slice->marking.empty()) {
            h264::MarkingOperation& operation = slice->marking.back();
            if (name == "difference_of_pic_nums_minus1")
                operation.difference = u(value);
            else if (name == "long_term_pic_num")
                operation.longTermPicNum = u(value);
            else if (name == "long_term_frame_idx")
                operation.longTermFrameIdx = u(value);
            else if (name == "max_long_term_frame_idx_plus1")
                operation.maxLongTermFrameIdxPlus1 = u(value);
        }
    }
    return slices;
}

} // namespace

std::vector<Slice> traceSlices(std::span<const uint8_t> avcC,
                               const std::vector<std::vector<uint8_t>>& accessUnits) {
    const std::lock_guard lock(traceMutex);
    const AVBitStreamFilter* filter = av_bsf_get_by_name("trace_headers");
    if (filter == nullptr)
        throw std::runtime_error("FFmpeg has no trace_headers filter");
    AVBSFContext* raw = nullptr;
    if (av_bsf_alloc(filter, &raw) < 0)
        throw std::runtime_error("trace_headers: no memory");
    const std::unique_ptr<AVBSFContext, BsfDeleter> context(raw);
    context->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    context->par_in->codec_id = AV_CODEC_ID_H264;
    // The buffer comes from FFmpeg's allocator because the context frees it along with its
    // parameters. The zeroed padding is needed since FFmpeg's bit readers may read past the end of
    // the data.
    context->par_in->extradata =
        static_cast<uint8_t*>(av_mallocz(avcC.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    context->par_in->extradata_size = static_cast<int>(avcC.size());
    std::copy(avcC.begin(), avcC.end(), context->par_in->extradata);

    std::vector<std::string> lines;
    std::vector<size_t> unitOf;
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    {
        const LogCapture capture(lines);
        // The input parameters have to be complete before this call. The filter reads the avcC
        // record here, so the parameter sets are already traced, including the frame number length
        // that slicesOf needs.
        if (av_bsf_init(context.get()) < 0)
            throw std::runtime_error("trace_headers refuses the avcC record");
        // Lines from the record count as access unit 0. If it gives 40 lines and unit 0 adds 30,
        // entries 0 to 69 hold 0, and the next unit's lines start at entry 70 with 1.
        unitOf.resize(lines.size(), 0);
        for (size_t n = 0; n < accessUnits.size(); ++n) {
            const std::vector<uint8_t>& unit = accessUnits[n];
            if (av_new_packet(packet.get(), static_cast<int>(unit.size())) < 0)
                throw std::runtime_error("trace_headers: no memory");
            std::copy(unit.begin(), unit.end(), packet->data);
            // A successful send takes over the packet's data and leaves the packet blank, ready
            // for the next round.
            if (av_bsf_send_packet(context.get(), packet.get()) < 0)
                throw std::runtime_error("trace_headers refuses access unit " + std::to_string(n));
            // The filter's output is thrown away, as only the log matters, but it must be drained
            // or the filter would not accept the next packet.
            while (av_bsf_receive_packet(context.get(), packet.get()) == 0)
                av_packet_unref(packet.get());
            unitOf.resize(lines.size(), n);
        }
    }
    // The capture has ended by now, so parsing adds nothing to the lines it reads.
    return slicesOf(lines, unitOf);
}

std::vector<Slice> traceFileSlices(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + file.string());
    // The guard is made only after a successful open, because avformat_open_input frees the
    // context itself on failure.
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(
        raw, [](AVFormatContext* context) { avformat_close_input(&context); });
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        throw std::runtime_error("cannot read " + file.string());
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        throw std::runtime_error("no video in " + file.string());
    const AVCodecParameters* parameters = format->streams[video]->codecpar;
    std::vector<std::vector<uint8_t>> units;
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    // Packets come in storage order, so a slice's accessUnit is the index of its packet within the
    // video stream.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == video)
            units.emplace_back(packet->data, packet->data + packet->size);
        // Packets of other streams have to be released as well, before the next read reuses the
        // packet.
        av_packet_unref(packet.get());
    }
    // The extradata is only borrowed from the format context, which stays open until this call has
    // returned.
    return traceSlices({parameters->extradata, static_cast<size_t>(parameters->extradata_size)},
                       units);
}

} // namespace h264_trace

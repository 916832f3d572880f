// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ffprobe.h"

#include "support/process.h"

#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Runs the ffprobe command line and turns its text into structs. Both probes share one helper that
// throws with the tool's stderr on a nonzero exit, so the parsers work only on the output of a
// successful run. Streams are requested as flat key=value lines and gathered by stream number,
// while packets come as one comma-separated line each. Where ffprobe prints N/A, a stream field
// keeps its default and a packet field gets a sentinel. Numbers go through std::stoi and
// std::stoll, which throw on text that does not start with a number.
std::string run(const std::vector<std::string>& command) {
    ProcessResult result = runProcess(command);
    if (result.exitCode != 0)
        throw std::runtime_error("ffprobe failed: " + result.err);
    return result.out;
}

// Flat output quotes strings and leaves numbers bare, and both kinds pass through here. The size
// check matters for a lone quote, whose front and back are the same character: without it the
// length 1 - 2 would wrap round. Escapes inside the quotes are left as they are.
std::string unquote(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// "1/12800" gives num 1 and den 12800. Text without a slash leaves both outputs as the caller had
// them. Nothing is divided, so "0/0" simply stores two zeros.
void parseRatio(const std::string& text, int& num, int& den) {
    auto slash = text.find('/');
    if (slash == std::string::npos)
        return;
    num = std::stoi(text.substr(0, slash));
    den = std::stoi(text.substr(slash + 1));
}

// ffprobe prints the matrix as three rows "0000000i:  m0  m1  m2" with "\n" escaped.
std::vector<int64_t> parseMatrix(const std::string& text) {
    std::vector<int64_t> values;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // The escape is two characters, a backslash and an n, so the extra increment steps over
        // the n. At the last character the comparison sees a shorter piece and does not match.
        if (text.compare(i, 2, "\\n") == 0) {
            plain += '\n';
            ++i;
        } else {
            plain += text[i];
        }
    }
    std::istringstream lines(plain);
    std::string line;
    while (std::getline(lines, line)) {
        // The row label is made of digits too, so it has to be cut off before numbers are read.
        // "00000000:  65536  0  0" yields 65536, 0, 0, and a line with no colon adds nothing.
        auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream numbers(line.substr(colon + 1));
        int64_t value;
        while (numbers >> value)
            values.push_back(value);
    }
    return values;
}

} // namespace

std::vector<ProbedStream> probeStreams(const fs::path& file) {
    std::string out = run({"ffprobe", "-v", "error", "-show_entries",
                           "stream=index,codec_type,codec_tag_string,time_base,start_pts,"
                           "duration_ts,width,height,sample_rate,channels,avg_frame_rate:"
                           "stream_disposition=attached_pic:stream_side_data=displaymatrix",
                           "-of", "flat", file.string()});
    // The ordered map sorts by number, so stream 10 comes after stream 2, and the first key seen
    // for a stream creates its entry with the struct's defaults.
    std::map<int, ProbedStream> streams;
    // Lines of the form streams.stream.N.KEY=VALUE.
    const std::string prefix = "streams.stream.";
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        if (!text.starts_with(prefix))
            continue;
        // In "streams.stream.0.width=1920" the prefix takes 15 characters, dot is 16 and equals is
        // 22, giving number 0, key "width" and value "1920". The checks below demand a number of
        // digits only and a key of at least one character, which also keeps the substr lengths
        // from wrapping.
        const size_t dot = text.find('.', prefix.size());
        const size_t equals = text.find('=', prefix.size());
        if (dot == std::string::npos || equals == std::string::npos || dot == prefix.size() ||
            equals < dot + 2 || text.find_first_not_of("0123456789", prefix.size()) != dot)
            continue;
        ProbedStream& stream = streams[std::stoi(text.substr(prefix.size(), dot - prefix.size()))];
        // Only the first dot after the number splits the line, so a nested entry keeps its path,
        // as in disposition.attached_pic. Side data is therefore matched by the end of its key.
        const std::string key = text.substr(dot + 1, equals - dot - 1);
        const std::string value = unquote(text.substr(equals + 1));
        if (value == "N/A")
            continue;
        if (key == "index")
            stream.index = std::stoi(value);
        else if (key == "codec_type")
            stream.codecType = value;
        else if (key == "codec_tag_string")
            stream.codecTag = value;
        else if (key == "time_base")
            parseRatio(value, stream.timeBaseNum, stream.timeBaseDen);
        else if (key == "start_pts")
            stream.startPts = std::stoll(value);
        else if (key == "duration_ts")
            stream.durationTs = std::stoll(value);
        else if (key == "width")
            stream.width = std::stoi(value);
        else if (key == "height")
            stream.height = std::stoi(value);
        else if (key == "sample_rate")
            stream.sampleRate = std::stoi(value);
        else if (key == "channels")
            stream.channels = std::stoi(value);
        else if (key == "avg_frame_rate")
            parseRatio(value, stream.frameRateNum, stream.frameRateDen);
        else if (key == "disposition.attached_pic")
            stream.attachedPicture = value == "1";
        else if (key.ends_with("displaymatrix"))
            stream.displayMatrix = parseMatrix(value);
    }
    std::vector<ProbedStream> result;
    for (auto& [index, stream] : streams)
        result.push_back(stream);
    return result;
}

// Fields are taken by position, so the order pts, dts, pos, flags must match what ffprobe prints.
std::vector<ProbedPacket> probePackets(const fs::path& file, const std::string& selector) {
    std::string out = run({"ffprobe", "-v", "error", "-select_streams", selector, "-show_entries",
                           "packet=pts,dts,pos,flags", "-of", "csv=p=0", file.string()});
    std::vector<ProbedPacket> packets;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(field);
        // Fields past the fourth are ignored, and shorter lines, such as blank ones, give no
        // packet.
        if (fields.size() < 4)
            continue;
        ProbedPacket packet;
        // Zero is a real timestamp, so a missing one becomes INT64_MIN to stay distinguishable.
        packet.pts = fields[0] == "N/A" ? INT64_MIN : std::stoll(fields[0]);
        packet.dts = fields[1] == "N/A" ? INT64_MIN : std::stoll(fields[1]);
        packet.pos = fields[2] == "N/A" ? -1 : std::stoll(fields[2]);
        // Flags are a run of letters and fillers: "K__" sets key and leaves discard false.
        packet.key = fields[3].find('K') != std::string::npos;
        packet.discard = fields[3].find('D') != std::string::npos;
        packets.push_back(packet);
    }
    return packets;
}

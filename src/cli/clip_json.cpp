#include "cli/clip_json.h"

#include "platform/media/format_description_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The shortest text that reads back as the same number; null for NaN and infinities,
// which JSON cannot hold.
template <class Number> std::string number(Number value) {
    if (!std::isfinite(value))
        return "null";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string timeJson(const CMTime& time) {
    return "{\"value\":" + std::to_string(time.value) +
           ",\"timescale\":" + std::to_string(time.timescale) +
           ",\"seconds\":" + number(time.seconds()) + "}";
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

std::string formatJson(const CMFormatDescription& format) {
    const FormatDescriptionContent& c = format.content();
    std::string json = "{\"mediaType\":";
    json += c.mediaType == MediaType::Video   ? "\"video\""
            : c.mediaType == MediaType::Audio ? "\"audio\""
                                              : "\"other\"";
    json += ",\"subtype\":" + jsonString(fourCharCodeText(c.mediaSubtype));
    json += ",\"codec\":" + jsonString(codecNameOf(c));
    json += ",\"profile\":" + std::to_string(c.profile);
    json += ",\"level\":" + std::to_string(c.level);
    if (c.mediaType == MediaType::Video) {
        json += ",\"width\":" + std::to_string(c.width);
        json += ",\"height\":" + std::to_string(c.height);
        json += ",\"pixelFormat\":" + jsonString(pixelFormatNameOf(c));
    } else if (c.mediaType == MediaType::Audio) {
        json += ",\"sampleRate\":" + std::to_string(c.sampleRate);
        json += ",\"channels\":" + std::to_string(c.channelCount);
        json += ",\"sampleFormat\":" + jsonString(sampleFormatNameOf(c));
    }
    json += ",\"configuration\":" + jsonString(hex(c.configuration)) + "}";
    return json;
}

std::string formatsJson(const std::vector<CMFormatDescription>& formats) {
    std::string json = "[";
    for (size_t i = 0; i < formats.size(); ++i) {
        if (i)
            json += ",";
        json += formatJson(formats[i]);
    }
    return json + "]";
}

} // namespace

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (char ch : text) {
        switch (ch) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\t':
            json += "\\t";
            break;
        case '\r':
            json += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(ch));
                json += escaped;
            } else {
                json += ch;
            }
        }
    }
    return json + "\"";
}

std::string clipJson(const TrimClip& clip) {
    std::string json = "{\"url\":" + jsonString(clip.url.string());
    json += ",\"first\":" + timeJson(clip.first);
    json += ",\"last\":" + timeJson(clip.last);
    json += ",\"start\":" + timeJson(clip.start);
    json += ",\"end\":" + timeJson(clip.end);
    json += ",\"keyframes\":[";
    for (size_t i = 0; i < clip.keyframes.size(); ++i) {
        if (i)
            json += ",";
        json += timeJson(clip.keyframes[i]);
    }
    json += "],\"codec\":" + jsonString(fourCharCodeText(clip.codec));
    json += ",\"size\":{\"width\":" + number(clip.size.width) +
            ",\"height\":" + number(clip.size.height) + "}";
    const CGAffineTransform& t = clip.transform;
    json += ",\"transform\":[" + number(t.a) + "," + number(t.b) + "," + number(t.c) + "," +
            number(t.d) + "," + number(t.tx) + "," + number(t.ty) + "]";
    json += ",\"fps\":" + number(clip.fps);
    json += ",\"videoFormats\":" + formatsJson(clip.videoFormats);
    json += ",\"audioFormats\":" + formatsJson(clip.audioFormats) + "}";
    return json;
}

std::string failureJson(const std::filesystem::path& url, const std::string& message) {
    return "{\"url\":" + jsonString(url.string()) + ",\"error\":" + jsonString(message) + "}";
}

std::string failureLine(const std::filesystem::path& url, const std::string& message) {
    if (message.find(url.filename().string()) != std::string::npos)
        return message;
    return url.string() + ": " + message;
}

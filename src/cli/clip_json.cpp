// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/clip_json.h"

#include "platform/media/av/format_description_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The shortest text that reads back as the same number; null for NaN and infinities,
// which JSON cannot hold.
template <class Number> std::string number(Number value) {
    if (!std::isfinite(value))
        return "null";
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code needs no test. It writes no terminating zero, hence the string built
    // from two pointers.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The integers carry the time exactly; "seconds" is there for convenience and becomes null when
// seconds() is not finite.
std::string timeJson(const CMTime& time) {
    return "{\"value\":" + std::to_string(time.value) +
           ",\"timescale\":" + std::to_string(time.timescale) +
           ",\"seconds\":" + number(time.seconds()) + "}";
}

template <class Bytes> std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // Where char is signed, a byte such as 0xc3 would be negative and its shifted value would
        // index before the table. As uint8_t it gives 0xc and 0x3, so "c3".
        const auto value = static_cast<uint8_t>(byte);
        text += digits[value >> 4];
        text += digits[value & 0xf];
    }
    return text;
}

// "url", and "urlBytes" with the name's exact bytes in hex when it is not valid UTF-8 and
// "url" could only show it with replacement characters.
std::string urlFields(const std::filesystem::path& url) {
    const std::string& bytes = url.native();
    std::string json = "\"url\":" + jsonString(bytes);
    // This comparison is the validity test: valid text comes back unchanged, even when it holds a
    // genuine U+FFFD, so the hex copy appears only when bytes were really lost.
    if (withValidUtf8(bytes) != bytes)
        json += ",\"urlBytes\":\"" + hex(bytes) + "\"";
    return json;
}

// The common fields come first and last, with the video or audio ones between them. A format of
// any other media type gets only the common ones, so a reader of the JSON must look at "mediaType"
// before expecting a width or a sample rate.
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

// Keeps the order of the vector; an empty one gives "[]", so the key in the clip record is present
// even without formats.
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

// Walks the text once, taking each byte at i as the lead of a sequence. For the bytes e2 82 41,
// the lead asks for two more, 82 fits and 41 does not: one replacement stands for e2 82, and 41 is
// then read afresh as "A".
std::string withValidUtf8(const std::string& text) {
    static const std::string replacement = "\xef\xbf\xbd";
    std::string valid;
    valid.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            valid += text[i++];
            continue;
        }
        // Continuation bytes needed, and the range of the first one: the narrower ranges
        // keep out overlong forms, surrogates and code points past U+10FFFF.
        int needed = 0;
        // Leads from 0x80 to 0xc1 and from 0xf5 up match no branch below. They leave needed at 0
        // and so become one replacement each.
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            needed = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            needed = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            needed = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        size_t next = i + 1;
        bool complete = needed > 0;
        // The narrowed range holds for the first continuation byte only, so the loop step widens
        // it again. With e0 80 the range starts at a0 and 80 fails at once; it is then taken as a
        // lead itself, which makes two replacements.
        for (int k = 0; k < needed; ++k, ++next, low = 0x80, high = 0xbf) {
            if (next >= size || static_cast<unsigned char>(text[next]) < low ||
                static_cast<unsigned char>(text[next]) > high) {
                complete = false;
                break;
            }
        }
        // One replacement for each longest start of a sequence that cannot be completed.
        if (complete)
            valid.append(text, i, next - i);
        else
            valid += replacement;
        // A rejected byte is not skipped, because next still points at it. Since next is at least
        // i + 1, the loop advances on each pass even through broken text.
        i = next;
    }
    return valid;
}

// Invalid bytes are replaced before escaping, so the bytes from 0x80 up that reach the default
// case belong to complete sequences and can be copied one by one.
std::string jsonString(const std::string& raw) {
    const std::string text = withValidUtf8(raw);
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
            // Without the cast, a signed char from a multi-byte sequence would be negative, pass
            // this test and be escaped as a control character.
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

// Each helper returns a finished JSON value, so only keys, commas and brackets are written here.
// urlFields comes first because its text starts without a comma; each later piece brings its own.
std::string clipJson(const TrimClip& clip) {
    std::string json = "{" + urlFields(clip.url);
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

// Has the same url fields as a clip record, so a reader can match both to their files and tell
// them apart by the "error" key.
std::string failureJson(const std::filesystem::path& url, const std::string& message) {
    return "{" + urlFields(url) + ",\"error\":" + jsonString(message) + "}";
}

// Tries each place where the name occurs until one stands alone. For the name "a.mp4" and the
// message "ba.mp4 and a.mp4 differ", the hit at 1 follows a "b" and is passed over; the one at 11
// has spaces around it, so the message is returned without a prefix.
std::string failureLine(const std::filesystem::path& url, const std::string& message) {
    // The name counts as given only as a word of its own ("clip.avi contains…",
    // "…file: clip.avi. Choose…"), not inside another name.
    const std::string name = url.filename().string();
    // A path that ends in a separator has an empty file name, which find would match anywhere.
    // Starting at npos skips the search, and the path is put in front.
    for (size_t at = name.empty() ? std::string::npos : message.find(name); at != std::string::npos;
         at = message.find(name, at + 1)) {
        const size_t after = at + name.size();
        if ((at == 0 || message[at - 1] == ' ') &&
            (after == message.size() || message[after] == ' ' || message[after] == '.'))
            return message;
    }
    return url.string() + ": " + message;
}

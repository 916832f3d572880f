// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether a copy may start at an H.264 sync sample. Encoders with gradual (intra) refresh
// mark pictures that only begin a refresh as sync samples: P or B pictures after which the
// image is put right over many frames. A copy starting there shows damage until then,
// and its decoder misses the references the first pictures name. An IDR picture, or an I
// picture (which the copy turns into one), starts a copy that decodes clean.

#include <cstdint>
#include <span>

enum class H264Start {
    Clean,   // an IDR or I picture
    Gradual, // a P or B picture: its image is only complete some pictures later
    Unknown, // no slice header among the bytes given, or none readable
};

// How a decoder that starts at `accessUnit` fares, from its first slice. The access unit may
// be given in part (its first bytes): a slice cut short is read as far as it goes.
// `lengthSize` is the size of the NAL units' length fields (1 to 4).
H264Start h264StartOf(std::span<const uint8_t> accessUnit, int lengthSize);

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A copied H.264 range that starts at an I picture which is not an IDR picture (an open
// GOP's keyframe) leaves the decoder in the middle of the source's reference bookkeeping:
// frame numbers that continue from pictures it never got, and marking operations that
// name them. Decoders start there only by guessing at the missing pictures, and complain.
// This turns that I picture into an IDR picture and renumbers the range's pictures after
// it, so the range is a stream of its own; the slice data is copied as it was.

#include "platform/media/bitstream/h264_syntax.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

class H264RangeStart {
public:
    // `extradata` is the source track's avcC record; without one nothing is rewritten.
    // Ranges that follow one another take turns at `idrPicId` 0 and 1, as consecutive
    // IDR pictures must differ in it.
    H264RangeStart(std::span<const uint8_t> extradata, uint32_t idrPicId);

    // An access unit kept in the range, in decode order: its new bytes when they change.
    std::optional<std::vector<uint8_t>> kept(std::span<const uint8_t> unit);
    // An access unit left out after the range's first picture (a leading picture of it,
    // or one shown after the range), in decode order.
    void skipped(std::span<const uint8_t> unit);

private:
    struct Slice {
        std::span<const uint8_t> stored; // the NAL unit without its length
        std::vector<uint8_t> rbsp;       // the start of its payload, or all of it
        h264::SliceHeader header;
    };
    struct Picture {
        std::vector<Slice> slices;
        std::vector<std::span<const uint8_t>> units; // every NAL unit, in order
        // The sets its slices were read with: a set sent again later under the same id
        // may say something else.
        h264::Sps sps;
        h264::Pps pps;
    };

    std::optional<Picture> readPicture(std::span<const uint8_t> unit);
    bool readUnit(std::span<const uint8_t> stored, Picture& picture);
    bool addSlice(std::span<const uint8_t> stored, Picture& picture) const;
    std::optional<Slice> readSlice(std::span<const uint8_t> stored) const;
    static bool sameNumbering(const h264::SliceHeader& header, const Picture& picture);
    bool holdsSets(const h264::SliceHeader& header, Picture& picture) const;
    bool startsRange(const Picture& picture) const;
    int64_t unwrap(uint32_t frameNum);
    struct Marking {
        bool adaptive = false;
        std::vector<h264::MarkingOperation> operations;
    };
    Marking markingAfterCut(const h264::SliceHeader& header, int64_t sourceNumber,
                            int64_t outputNumber);
    std::optional<int64_t> windowAfterCut(size_t owed);
    bool renumberOperation(h264::MarkingOperation& operation, int64_t sourceNumber,
                           int64_t outputNumber, std::vector<h264::MarkingOperation>& marking);
    bool renumberShortTerm(h264::MarkingOperation& operation, int64_t sourceNumber,
                           int64_t outputNumber, std::vector<h264::MarkingOperation>& marking);
    void allowLongTerm(std::vector<h264::MarkingOperation>& marking);
    void markLeftOut(const h264::SliceHeader& header, int64_t sourceNumber);
    std::optional<int64_t> slideWindow();
    void forgetBeyondBuffer();
    std::vector<h264::ListModification>
    modificationsAfterCut(const std::vector<h264::ListModification>& modifications,
                          int64_t sourceNumber, int64_t outputNumber) const;
    std::optional<std::vector<uint8_t>> assemble(const Picture& picture,
                                                 const std::vector<h264::SliceHeader>& headers);

    enum class State { Waiting, Rewriting, Done };
    State m_state = State::Waiting;
    int m_lengthSize = 0; // of the NAL units' length fields; 0 when not avcC
    uint32_t m_idrPicId;
    h264::ParameterSets m_sets;
    h264::Sps m_rangeSps; // of the range's first picture: the numbering is by its fields
    uint32_t m_maxFrameNum = 16;
    uint32_t m_maxPocLsb = 16;
    uint32_t m_maxNumRefFrames = 1;
    uint32_t m_pocShift = 0;
    uint32_t m_lastFrameNum = 0;
    int64_t m_lastNumber = 0;  // m_lastFrameNum without its wrap
    int64_t m_firstNumber = 0; // of the range's first picture
    int64_t m_removed = 0;     // frame numbers of reference pictures left out
    // The source's short-term reference pictures from the range's first on, by unwrapped
    // frame number, with their unwrapped number in the copy, or none for one left out of
    // it. Pictures before the range are the ones not here.
    std::map<int64_t, std::optional<int64_t>> m_shortTerm;
    // Pictures the copy holds (by number in the copy) that the source let go of in a
    // picture left out: the copy's next reference picture lets go of them.
    std::set<int64_t> m_owed;
    std::set<uint32_t> m_longTerm; // long-term frame indices assigned within the range
    bool m_maxLongTermSet = false;
};

// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_range_start.h"

#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/nal_units.h"
#include "platform/media/bitstream/rbsp_bits.h"

#include <algorithm>

namespace {

using h264::ListModification;
using h264::MarkingOperation;
using h264::SliceHeader;

int64_t modulo(int64_t value, int64_t divisor) {
    return ((value % divisor) + divisor) % divisor;
}

} // namespace

H264RangeStart::H264RangeStart(std::span<const uint8_t> extradata, uint32_t idrPicId)
    : m_idrPicId(idrPicId) {
    // avcC: version 1, profile, compatibility, level, length size, then the SPS and PPS.
    const std::optional<int> lengthSize = h264::avcCLengthSize(extradata);
    if (!lengthSize) {
        m_state = State::Done;
        return;
    }
    m_lengthSize = *lengthSize;
    size_t at = 5;
    for (int kind = 0; kind < 2; ++kind) {
        if (at >= extradata.size())
            break;
        const int count = kind == 0 ? extradata[at] & 0x1f : extradata[at];
        ++at;
        for (int i = 0; i < count && at + 2 <= extradata.size(); ++i) {
            const size_t length = (size_t{extradata[at]} << 8) | extradata[at + 1];
            at += 2;
            if (length > extradata.size() - at)
                break;
            m_sets.add(unescapeRbsp(extradata.subspan(at, length)));
            at += length;
        }
    }
}

std::optional<H264RangeStart::Picture> H264RangeStart::readPicture(std::span<const uint8_t> unit) {
    LengthPrefixedUnits units = lengthPrefixedUnits(unit, m_lengthSize);
    if (!units.whole)
        return std::nullopt;
    Picture picture;
    picture.units = std::move(units.units);
    for (std::span<const uint8_t> stored : picture.units)
        if (!readUnit(stored, picture))
            return std::nullopt;
    if (picture.slices.empty())
        return std::nullopt;
    // The numbering runs on the fields of the range's first SPS; another one may only
    // take over at an IDR picture, which ends the renumbering anyway.
    if (m_state == State::Rewriting && picture.sps != m_rangeSps)
        return std::nullopt;
    return picture;
}

// One NAL unit of a picture: a parameter set is taken in, a slice joins the picture. False
// when the picture cannot be renumbered.
bool H264RangeStart::readUnit(std::span<const uint8_t> stored, Picture& picture) {
    const uint32_t type = h264::nalType(stored[0]);
    if (type == h264::kSps || type == h264::kPps) {
        m_sets.add(unescapeRbsp(stored));
        return true;
    }
    if (type == h264::kNonIdrSlice || type == h264::kIdrSlice)
        return addSlice(stored, picture);
    return type < 2 || type > 4; // data partitioning
}

bool H264RangeStart::addSlice(std::span<const uint8_t> stored, Picture& picture) const {
    std::optional<Slice> slice = readSlice(stored);
    if (!slice || (!picture.slices.empty() && !sameNumbering(slice->header, picture)))
        return false;
    if (!holdsSets(slice->header, picture))
        return false;
    picture.slices.push_back(std::move(*slice));
    return true;
}

// A progressive slice with its header read.
std::optional<H264RangeStart::Slice>
H264RangeStart::readSlice(std::span<const uint8_t> stored) const {
    // The header lies in the first bytes; long lists of weights or operations may take more.
    Slice slice{stored, unescapeRbsp(stored, 128), {}};
    std::optional<SliceHeader> header = h264::parseSliceHeader(slice.rbsp, m_sets);
    if (!header && slice.rbsp.size() == 128) {
        slice.rbsp = unescapeRbsp(stored);
        header = h264::parseSliceHeader(slice.rbsp, m_sets);
    }
    if (!header || header->fieldPic)
        return std::nullopt;
    slice.header = std::move(*header);
    return slice;
}

// Every slice of a picture carries the same numbering and marking.
bool H264RangeStart::sameNumbering(const SliceHeader& header, const Picture& picture) {
    const SliceHeader& first = picture.slices.front().header;
    return header.frameNum == first.frameNum && header.nalType == first.nalType &&
           header.marking == first.marking;
}

// The sets as they stand now: one sent between two slices of a picture may change what
// the later slices mean, and then the picture is not renumbered. The first slice's are
// the picture's.
bool H264RangeStart::holdsSets(const SliceHeader& header, Picture& picture) const {
    const h264::Pps* pps = m_sets.pps(header.ppsId);
    const h264::Sps* sps = pps ? m_sets.spsOf(*pps) : nullptr;
    if (!sps)
        return false;
    if (picture.slices.empty()) {
        picture.pps = *pps;
        picture.sps = *sps;
        return true;
    }
    return *pps == picture.pps && *sps == picture.sps;
}

// An I picture that a decoder can start from as an IDR picture, with nothing in its own
// marking that an IDR picture cannot say. Only progressive streams: an interlaced one may
// code a later picture as two fields, which cannot be renumbered, and a range renumbered
// only in part would decode worse than one left as stored.
bool H264RangeStart::startsRange(const Picture& picture) const {
    const SliceHeader& first = picture.slices.front().header;
    if (first.nalType != h264::kNonIdrSlice || first.nalRefIdc == 0 || picture.sps.pocType == 1 ||
        !picture.sps.frameMbsOnly)
        return false;
    for (const Slice& slice : picture.slices)
        if (slice.header.sliceType != h264::kI)
            return false;
    for (const MarkingOperation& operation : first.marking)
        if (operation.op == 5 || operation.op == 6)
            return false;
    return true;
}

int64_t H264RangeStart::unwrap(uint32_t frameNum) {
    m_lastNumber += modulo(static_cast<int64_t>(frameNum) - m_lastFrameNum, m_maxFrameNum);
    m_lastFrameNum = frameNum;
    return m_lastNumber;
}

std::optional<std::vector<uint8_t>> H264RangeStart::kept(std::span<const uint8_t> unit) {
    if (m_state == State::Done)
        return std::nullopt;
    std::optional<Picture> picture = readPicture(unit);
    if (!picture) {
        // Nothing to renumber it by: the rest goes as it is.
        m_state = State::Done;
        return std::nullopt;
    }
    const SliceHeader& first = picture->slices.front().header;
    std::vector<SliceHeader> headers;
    if (m_state == State::Waiting) {
        if (!startsRange(*picture)) {
            m_state = State::Done;
            return std::nullopt;
        }
        m_rangeSps = picture->sps;
        m_maxFrameNum = 1u << picture->sps.log2MaxFrameNum;
        m_maxPocLsb = 1u << picture->sps.log2MaxPocLsb;
        m_maxNumRefFrames = std::max<uint32_t>(picture->sps.maxNumRefFrames, 1);
        m_pocShift = first.pocLsb;
        m_lastFrameNum = first.frameNum;
        m_firstNumber = m_lastNumber = first.frameNum;
        m_shortTerm = {{m_firstNumber, 0}};
        m_owed.clear();
        m_longTerm.clear();
        m_maxLongTermSet = false;
        for (const Slice& slice : picture->slices) {
            SliceHeader header = slice.header;
            header.nalType = h264::kIdrSlice;
            header.frameNum = 0;
            header.idrPicId = m_idrPicId;
            header.pocLsb = 0;
            header.noOutputOfPriorPics = false;
            header.longTermReference = false;
            headers.push_back(std::move(header));
        }
        std::optional<std::vector<uint8_t>> idr = assemble(*picture, headers);
        m_state = idr ? State::Rewriting : State::Done;
        return idr;
    }
    if (first.nalType == h264::kIdrSlice) {
        m_state = State::Done; // the source starts afresh itself
        return std::nullopt;
    }
    const int64_t sourceNumber = unwrap(first.frameNum);
    const int64_t outputNumber = sourceNumber - m_firstNumber - m_removed;
    for (const Slice& slice : picture->slices) {
        SliceHeader header = slice.header;
        header.frameNum = static_cast<uint32_t>(modulo(outputNumber, m_maxFrameNum));
        header.pocLsb = static_cast<uint32_t>(
            modulo(static_cast<int64_t>(header.pocLsb) - m_pocShift, m_maxPocLsb));
        for (int list = 0; list < 2; ++list)
            header.modifications[list] =
                modificationsAfterCut(header.modifications[list], sourceNumber, outputNumber);
        headers.push_back(std::move(header));
    }
    if (first.nalRefIdc != 0) {
        // The picture is decoded from its lists before its marking takes effect: a picture
        // it unmarks may still be one of its references.
        const Marking marking = markingAfterCut(first, sourceNumber, outputNumber);
        for (SliceHeader& header : headers) {
            header.adaptiveMarking = marking.adaptive;
            header.marking = marking.operations;
        }
        m_shortTerm[sourceNumber] = outputNumber;
        forgetBeyondBuffer();
    }
    std::optional<std::vector<uint8_t>> rewritten = assemble(*picture, headers);
    for (const MarkingOperation& operation : headers.front().marking)
        if (operation.op == 5)
            m_state = State::Done; // numbering starts afresh after it, in source and copy
    return rewritten;
}

void H264RangeStart::skipped(std::span<const uint8_t> unit) {
    if (m_state != State::Rewriting)
        return;
    std::optional<Picture> picture = readPicture(unit);
    if (!picture) {
        m_state = State::Done;
        return;
    }
    const SliceHeader& first = picture->slices.front().header;
    if (first.nalType == h264::kIdrSlice) {
        m_state = State::Done;
        return;
    }
    const int64_t sourceNumber = unwrap(first.frameNum);
    if (first.nalRefIdc == 0)
        return;
    markLeftOut(first, sourceNumber);
    // The frame number it took is not in the copy: the pictures after it move down one.
    ++m_removed;
}

// The picture that the source's sliding window lets go of before the current picture is
// marked: its oldest short-term picture, when the range's pictures fill its buffer (which
// leaves no room for pictures from before the range). Its number in the copy, if the
// copy holds it.
std::optional<int64_t> H264RangeStart::slideWindow() {
    if (m_shortTerm.empty() || m_shortTerm.size() + m_longTerm.size() < m_maxNumRefFrames)
        return std::nullopt;
    const std::optional<int64_t> oldest = m_shortTerm.begin()->second;
    m_shortTerm.erase(m_shortTerm.begin());
    return oldest;
}

// A reference picture left out still takes its place in the source's buffer, and what it
// unmarks there the copy must let go of too.
void H264RangeStart::markLeftOut(const SliceHeader& header, int64_t sourceNumber) {
    if (!header.adaptiveMarking) {
        if (const std::optional<int64_t> oldest = slideWindow())
            m_owed.insert(*oldest);
    }
    for (const MarkingOperation& operation : header.marking) {
        if (operation.op == 1 || operation.op == 3) {
            const auto named = m_shortTerm.find(sourceNumber - operation.difference - 1);
            if (named == m_shortTerm.end())
                continue;
            if (named->second)
                m_owed.insert(*named->second);
            m_shortTerm.erase(named);
        } else if (operation.op == 5) {
            m_state = State::Done; // the source starts its numbering afresh
            return;
        }
    }
    m_shortTerm[sourceNumber] = std::nullopt;
    forgetBeyondBuffer();
}

// No stream holds more reference pictures than that; a damaged one might seem to.
void H264RangeStart::forgetBeyondBuffer() {
    while (m_shortTerm.size() > 16)
        m_shortTerm.erase(m_shortTerm.begin());
}

namespace {

// The operation that unmarks the copy's short-term picture `number`, in the picture
// numbered `outputNumber`.
MarkingOperation unmarkShortTerm(int64_t number, int64_t outputNumber) {
    MarkingOperation operation;
    operation.op = 1;
    operation.difference = static_cast<uint32_t>(outputNumber - number - 1);
    return operation;
}

} // namespace

H264RangeStart::Marking H264RangeStart::markingAfterCut(const SliceHeader& header,
                                                        int64_t sourceNumber,
                                                        int64_t outputNumber) {
    std::vector<MarkingOperation> marking;
    const size_t owed = m_owed.size();
    for (const int64_t number : m_owed)
        marking.push_back(unmarkShortTerm(number, outputNumber));
    m_owed.clear();
    if (!header.adaptiveMarking) {
        if (const std::optional<int64_t> oldest = windowAfterCut(owed))
            marking.push_back(unmarkShortTerm(*oldest, outputNumber));
        return {!marking.empty(), marking};
    }
    for (MarkingOperation operation : header.marking)
        if (renumberOperation(operation, sourceNumber, outputNumber, marking))
            marking.push_back(operation);
    return {true, marking};
}

// What the source's sliding window lets go of, where the copy must say so: the copy's own
// window lets go of the same picture when the copy's buffer is as full as the source's,
// and when it need not unmark `owed` other pictures itself.
std::optional<int64_t> H264RangeStart::windowAfterCut(size_t owed) {
    size_t held = m_longTerm.size() + owed;
    for (const auto& [number, copied] : m_shortTerm)
        held += copied.has_value();
    const std::optional<int64_t> oldest = slideWindow();
    if (oldest && (owed > 0 || held < m_maxNumRefFrames))
        return oldest;
    return std::nullopt;
}

// One of the source's marking operations, renumbered for the copy (with any operation it
// needs before it appended to `marking`); false when the copy has no use for it.
bool H264RangeStart::renumberOperation(MarkingOperation& operation, int64_t sourceNumber,
                                       int64_t outputNumber,
                                       std::vector<MarkingOperation>& marking) {
    switch (operation.op) {
    case 1:
    case 3:
        return renumberShortTerm(operation, sourceNumber, outputNumber, marking);
    case 2:
        return m_longTerm.erase(operation.longTermPicNum) != 0;
    case 4:
        m_maxLongTermSet = true;
        m_longTerm.erase(m_longTerm.lower_bound(operation.maxLongTermFrameIdxPlus1),
                         m_longTerm.end());
        return true;
    case 5:
        m_shortTerm.clear();
        m_longTerm.clear();
        m_maxLongTermSet = false;
        return true;
    case 6:
        allowLongTerm(marking);
        m_longTerm.insert(operation.longTermFrameIdx);
        return true;
    default:
        return true;
    }
}

// An operation on a short-term picture: unmarking it (1) or making it long-term (3). The
// copy has no use for it when the picture is from before the range or was left out of it.
bool H264RangeStart::renumberShortTerm(MarkingOperation& operation, int64_t sourceNumber,
                                       int64_t outputNumber,
                                       std::vector<MarkingOperation>& marking) {
    const auto named = m_shortTerm.find(sourceNumber - operation.difference - 1);
    if (named == m_shortTerm.end())
        return false;
    const std::optional<int64_t> copied = named->second;
    m_shortTerm.erase(named);
    if (!copied)
        return false;
    operation.difference = static_cast<uint32_t>(outputNumber - *copied - 1);
    if (operation.op == 3) {
        allowLongTerm(marking);
        m_longTerm.insert(operation.longTermFrameIdx);
    }
    return true;
}

// Long-term indices need a largest index set since the IDR picture; the source set one
// before the range.
void H264RangeStart::allowLongTerm(std::vector<MarkingOperation>& marking) {
    if (m_maxLongTermSet)
        return;
    MarkingOperation largest;
    largest.op = 4;
    largest.maxLongTermFrameIdxPlus1 = m_maxNumRefFrames;
    marking.push_back(largest);
    m_maxLongTermSet = true;
}

std::vector<ListModification>
H264RangeStart::modificationsAfterCut(const std::vector<ListModification>& modifications,
                                      int64_t sourceNumber, int64_t outputNumber) const {
    std::vector<ListModification> renumbered;
    int64_t sourcePrediction = sourceNumber;
    int64_t outputPrediction = outputNumber;
    for (ListModification modification : modifications) {
        if (modification.idc == 0 || modification.idc == 1) {
            const int64_t step = int64_t{modification.value} + 1;
            int64_t named = sourcePrediction + (modification.idc == 0 ? -step : step);
            // Picture numbers lie within one wrap below the current picture's.
            named = sourceNumber - modulo(sourceNumber - named, m_maxFrameNum);
            const auto found = m_shortTerm.find(named);
            // A picture that is not in the copy keeps its distance: the slice is broken
            // either way, but keeps its shape.
            const int64_t target = found != m_shortTerm.end() && found->second
                                       ? *found->second
                                       : outputNumber - (sourceNumber - named);
            // A step of a whole wrap names the same picture again (a second entry for it,
            // with other weights): it stays as it was.
            const int64_t difference = target - outputPrediction;
            if (difference != 0) {
                modification.idc = difference < 0 ? 0 : 1;
                modification.value =
                    static_cast<uint32_t>((difference < 0 ? -difference : difference) - 1);
            }
            sourcePrediction = named;
            outputPrediction = target;
        }
        renumbered.push_back(modification);
    }
    return renumbered;
}

std::optional<std::vector<uint8_t>>
H264RangeStart::assemble(const Picture& picture, const std::vector<SliceHeader>& headers) {
    std::vector<uint8_t> out;
    size_t slice = 0;
    try {
        for (std::span<const uint8_t> stored : picture.units) {
            std::vector<uint8_t> rewritten;
            std::span<const uint8_t> bytes = stored;
            if (slice < picture.slices.size() &&
                picture.slices[slice].stored.data() == stored.data()) {
                const Slice& original = picture.slices[slice];
                rewritten =
                    h264::rewriteStoredSlice(original.stored, original.rbsp, original.header,
                                             headers[slice], picture.sps, picture.pps);
                bytes = rewritten;
                ++slice;
            }
            if (!appendLengthPrefixed(out, bytes, m_lengthSize))
                return std::nullopt;
        }
    } catch (const BitstreamError&) {
        return std::nullopt;
    }
    return out;
}

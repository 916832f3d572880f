// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/layer_renderer.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Draws small synthetic pictures through LayerRenderer and checks the resulting frames sample by
// sample. A renderer is built for one transform, frame size, picture size and pixel format;
// placement() then tells where the picture goes, and render() returns a frame with black around
// it. The helpers make pictures with known samples and work out, from the transform alone, where
// each output sample should come from. The later tests cover range and format conversion, the
// reuse and lifetime of frame buffers, and what the constructor and render() refuse.
constexpr int width = 16;
constexpr int height = 8;
// White in limited-range 8-bit luma, far enough from mid that a tolerance of 12 cannot confuse the
// two.
constexpr int bright = 235;
constexpr int mid = 100;

// A 16x8 picture, bright in its top-left quarter and mid-grey elsewhere.
Frame marked() {
    Frame frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // An alignment of 0 lets FFmpeg choose, so a row may be longer in memory than the picture is
    // wide. That is why samples are addressed through linesize and never through width.
    av_frame_get_buffer(frame.get(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] =
                (x < width / 2 && y < height / 2) ? bright : mid;
    // 4:2:0 colour planes are half the size both ways, and 128 is neutral, so only luma tells the
    // quarters apart.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = 128;
    return frame;
}

// For 8-bit frames only; sampleAt also reads wider ones.
int lumaAt(const AVFrame* frame, int x, int y) {
    return frame->data[0][y * frame->linesize[0] + x];
}

// A planar YUV picture whose samples are given by position: fill(plane, x, y).
Frame filled(int w, int h, AVPixelFormat format,
             const std::function<int(int plane, int x, int y)>& fill) {
    Frame frame = makeFrame();
    frame->format = format;
    frame->width = w;
    frame->height = h;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    // Samples deeper than 8 bits take two bytes each in the planar formats used here.
    const bool wide = description->comp[0].depth > 8;
    for (int plane = 0; plane < 3; ++plane) {
        // Rounded up, so that an odd picture keeps its last colour column: 21 luma columns have 11
        // colour columns.
        const int pw = plane ? AV_CEIL_RSHIFT(w, description->log2_chroma_w) : w;
        const int ph = plane ? AV_CEIL_RSHIFT(h, description->log2_chroma_h) : h;
        for (int y = 0; y < ph; ++y) {
            // linesize counts bytes even when samples are 16 bits wide, so the row is found first
            // and the pointer cast afterwards.
            uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < pw; ++x) {
                if (wide)
                    reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(fill(plane, x, y));
                else
                    row[x] = static_cast<uint8_t>(fill(plane, x, y));
            }
        }
    }
    return frame;
}

bool wideSamples(const AVFrame* frame) {
    return av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))->comp[0].depth > 8;
}

int sampleAt(const AVFrame* frame, int plane, int x, int y) {
    const uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
    return wideSamples(frame) ? reinterpret_cast<const uint16_t*>(row)[x] : row[x];
}

// Plane size in 4:2:0, rounded up like AV_CEIL_RSHIFT in filled(): 13 luma rows have 7 colour
// rows.
int planeSize(int lumaSize, int plane) {
    return plane == 0 ? lumaSize : (lumaSize + 1) / 2;
}

// Where position (x, y) of an oriented plane comes from in the picture's plane of size
// w x h: the centre of the position run backwards through the linear part, after the
// turned plane is moved to the origin.
std::pair<int, int> sourceOf(const CGAffineTransform& linear, int w, int h, int x, int y) {
    // For a clockwise quarter turn of a 44x26 plane, the box runs from -26 to 0 in x and from 0 to
    // 44 in y. Position (0, 0) becomes (-25.5, 0.5), and the inverse gives (0.5, 25.5), which is
    // sample (0, 25): the bottom-left corner moves to the top left.
    const CGRect box = linear.apply(CGRect::make(0, 0, w, h));
    // The half keeps the result off whole numbers, where floor would pick the neighbour. In a
    // mirrored plane 44 wide, position 0 gives 43.5 and so column 43; without the half it would
    // give 44, past the last column.
    const double px = x + 0.5 + box.minX();
    const double py = y + 0.5 + box.minY();
    const double det = linear.a * linear.d - linear.b * linear.c;
    const double sx = (linear.d * px - linear.c * py) / det;
    const double sy = (-linear.b * px + linear.a * py) / det;
    return {static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))};
}

// Exact limited-range black: 16 in luma and 128 in colour for 8 bits, four times that, 64 and 512,
// for 10 bits.
bool isBlack(const AVFrame* frame, int plane, int x, int y) {
    const int black = plane == 0 ? 16 : 128;
    return sampleAt(frame, plane, x, y) == (wideSamples(frame) ? black * 4 : black);
}

TEST(LayerRenderer, TurnsAndMirrorsThePictureAsTheTransformSays) {
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGSize render;
        int brightX, brightY; // inside where the marked quarter lands
        int midX, midY;       // inside the rest of the picture
    };
    // A point goes to (a * x + c * y + tx, b * x + d * y + ty). The clockwise row sends (x, y) to
    // (8 - y, x), so the bright quarter, 8 wide and 4 high, lands at x 4 to 8 and y 0 to 8, around
    // the checked point (6, 2). The translation is what brings the turned picture back to
    // non-negative coordinates.
    const Case cases[] = {
        {"identity", {}, {16, 8}, 2, 1, 13, 6},
        {"quarter turn clockwise", {0, 1, -1, 0, 8, 0}, {8, 16}, 6, 2, 1, 13},
        {"quarter turn anticlockwise", {0, -1, 1, 0, 0, 16}, {8, 16}, 1, 13, 6, 2},
        {"half turn", {-1, 0, 0, -1, 16, 8}, {16, 8}, 13, 6, 2, 1},
        {"mirrored", {-1, 0, 0, 1, 16, 0}, {16, 8}, 13, 1, 2, 6},
    };
    const Frame picture = marked();
    for (const Case& c : cases) {
        LayerRenderer renderer(c.transform, c.render, width, height, AV_PIX_FMT_YUV420P);
        const Frame out = renderer.render(picture.get());
        // The size is asserted rather than expected, because the sample positions below are only
        // valid in a frame of that size.
        ASSERT_EQ(out->width, static_cast<int>(c.render.width)) << c.name;
        ASSERT_EQ(out->height, static_cast<int>(c.render.height)) << c.name;
        EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P) << c.name;
        EXPECT_NEAR(lumaAt(out.get(), c.brightX, c.brightY), bright, 12) << c.name;
        EXPECT_NEAR(lumaAt(out.get(), c.midX, c.midY), mid, 12) << c.name;
    }
}

TEST(LayerRenderer, FitsThePictureIntoTheFrameOverBlack) {
    // Half size, moved to (4, 2): the picture covers 8x4 in the middle of 16x8.
    LayerRenderer renderer({0.5, 0, 0, 0.5, 4, 2}, {16, 8}, width, height, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(renderer.placement().left, 4);
    EXPECT_EQ(renderer.placement().top, 2);
    EXPECT_EQ(renderer.placement().width, 8);
    EXPECT_EQ(renderer.placement().height, 4);
    const Frame out = renderer.render(marked().get());
    EXPECT_NEAR(lumaAt(out.get(), 0, 0), 16, 2);
    EXPECT_NEAR(lumaAt(out.get(), 15, 7), 16, 2);
    // (10, 5) shows the picture near (12, 6), in its mid-grey part of 100; anything over 60 tells
    // it from the bars' 16.
    EXPECT_GT(lumaAt(out.get(), 10, 5), 60);
}

TEST(LayerRenderer, PlacesALandscapeClipInAPortraitFrameWithEqualBars) {
    // 1080 / 1280. The height becomes 720 * 0.84375 = 607.5, and the bars are (1920 - 607.5) / 2 =
    // 656.25 each. The edges at 656.25 and 1263.75 are drawn at 656 and 1264, which leaves 656
    // rows both above and below.
    const double scale = 0.84375;
    LayerRenderer renderer({scale, 0, 0, scale, 0, 656.25}, {1080, 1920}, 1280, 720,
                           AV_PIX_FMT_YUV420P);
    EXPECT_EQ(renderer.placement().left, 0);
    EXPECT_EQ(renderer.placement().width, 1080);
    EXPECT_EQ(renderer.placement().top, 656);
    EXPECT_EQ(renderer.placement().height, 608);
}

// Without scaling every orientation is a pure copy, so each sample must come from exactly
// the picture sample the transform puts there. The sizes run past whole 8x8 blocks, and
// an odd picture at an odd offset keeps all of its columns and rows, its corner moved to
// even coordinates so that its colour samples stay on the frame's 4:2:0 grid. So too for
// 10-bit HDR pictures drawn into 10-bit frames.
TEST(LayerRenderer, DrawsEveryOrientationSampleForSampleOverBlack) {
    struct Case {
        const char* name;
        CGAffineTransform linear;
        int width, height;
        int left, top;        // where the transform puts the picture
        int cornerX, cornerY; // where it is drawn
    };
    // The linear parts carry no translation; it is worked out below from left and top. In the odd
    // rows the corner is rounded down to even, so 1 becomes 0 and 3 becomes 2.
    const Case cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"mirrored", {-1, 0, 0, 1, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"upside down", {1, 0, 0, -1, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"half turn", {-1, 0, 0, -1, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"quarter turn clockwise", {0, 1, -1, 0, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"quarter turn anticlockwise", {0, -1, 1, 0, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"transposed", {0, 1, 1, 0, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"transposed the other way", {0, -1, -1, 0, 0, 0}, 44, 26, 6, 4, 6, 4},
        {"odd, at an odd offset", {1, 0, 0, 1, 0, 0}, 21, 13, 1, 1, 0, 0},
        {"odd, mirrored", {-1, 0, 0, 1, 0, 0}, 21, 13, 3, 1, 2, 0},
        {"odd, clockwise", {0, 1, -1, 0, 0, 0}, 21, 13, 1, 3, 0, 2},
        {"odd, transposed the other way", {0, -1, -1, 0, 0, 0}, 21, 13, 3, 3, 2, 2},
    };
    // Passed only for the 10-bit runs; the 8-bit runs use the constructor without a target.
    const RenderTarget pq{hdrOutputColour(AVCOL_TRC_SMPTE2084), 10};
    // The lambda is called on the spot and pairs each of the 12 cases with both depths, giving 24
    // runs from a single loop body.
    for (const auto& [c, wide] : [&] {
             std::vector<std::pair<Case, bool>> both;
             for (const Case& c : cases)
                 for (bool wide : {false, true})
                     both.emplace_back(c, wide);
             return both;
         }()) {
        SCOPED_TRACE(std::string(c.name) + (wide ? ", 10 bits" : ""));
        const AVPixelFormat format = wide ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
        // Neighbouring samples differ, by 7 across and 29 down in luma, and each plane has its own
        // steps and offset. A shift by one sample or a mixed-up plane therefore shows as wrong
        // samples. The mask keeps values within the format's range.
        const Frame picture = filled(c.width, c.height, format, [&](int plane, int x, int y) {
            return (x * (7 + plane * 4) + y * (29 + plane) + plane * 90) & (wide ? 0x3ff : 0xff);
        });
        const CGRect box = c.linear.apply(CGRect::make(0, 0, c.width, c.height));
        CGAffineTransform transform = c.linear;
        // Moves the turned picture's corner to (left, top). Clockwise, the 44x26 picture starts at
        // x = -26, so a left of 6 needs a tx of 32.
        transform.tx = c.left - box.minX();
        transform.ty = c.top - box.minY();
        const int placedWidth = static_cast<int>(box.width());
        const int placedHeight = static_cast<int>(box.height());
        // Leaves 5 columns to the right and 3 rows below for bars. The first row gives a 55x33
        // frame, so odd frame sizes are covered as well.
        const CGSize render{static_cast<double>(c.left + placedWidth + 5),
                            static_cast<double>(c.top + placedHeight + 3)};
        LayerRenderer renderer =
            wide ? LayerRenderer(transform, render, c.width, c.height, format, pq)
                 : LayerRenderer(transform, render, c.width, c.height, format);
        EXPECT_EQ(renderer.placement().left, c.cornerX);
        EXPECT_EQ(renderer.placement().top, c.cornerY);
        // Moving the corner must not crop or stretch the picture: a 21x13 one is still placed at
        // 21x13.
        EXPECT_EQ(renderer.placement().width, placedWidth);
        EXPECT_EQ(renderer.placement().height, placedHeight);

        const Frame out = renderer.render(picture.get());
        ASSERT_EQ(out->format, format);
        ASSERT_EQ(out->width, static_cast<int>(render.width));
        ASSERT_EQ(out->height, static_cast<int>(render.height));
        // Mismatches are counted rather than expected one by one, so a broken orientation gives
        // one failure instead of thousands.
        int wrong = 0;
        int wrongBars = 0;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            // Exact for the colour planes too, because the expected corners are even.
            const int cornerX = c.cornerX >> shift;
            const int cornerY = c.cornerY >> shift;
            const int pictureWidth = planeSize(c.width, plane);
            const int pictureHeight = planeSize(c.height, plane);
            // For these matrices, a zero a means that x and y change places, and with them the
            // plane's width and height.
            const bool swapped = c.linear.a == 0;
            const int placedW = swapped ? pictureHeight : pictureWidth;
            const int placedH = swapped ? pictureWidth : pictureHeight;
            for (int y = 0; y < planeSize(out->height, plane); ++y)
                for (int x = 0; x < planeSize(out->width, plane); ++x) {
                    const int px = x - cornerX;
                    const int py = y - cornerY;
                    if (px < 0 || py < 0 || px >= placedW || py >= placedH) {
                        wrongBars += !isBlack(out.get(), plane, x, y);
                        continue;
                    }
                    // Uses the plane's own size, not the luma size: mirrored, a 21-wide picture
                    // has 11 colour columns, and column 0 comes from column 10.
                    const auto [sx, sy] = sourceOf(c.linear, pictureWidth, pictureHeight, px, py);
                    wrong +=
                        sampleAt(out.get(), plane, x, y) != sampleAt(picture.get(), plane, sx, sy);
                }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrongBars, 0);
    }
}

// Scaling is checked against geometry alone: a picture of four flat quarters keeps each
// quarter's colour where the transform takes that quarter's centre, and only the
// placement is drawn.
TEST(LayerRenderer, ScalesTheTurnedPictureIntoItsPlacement) {
    constexpr int w = 64;
    constexpr int h = 32;
    // The four values differ within each plane, so a quarter that lands in the wrong place is
    // noticed in all three.
    const int luma[4] = {60, 110, 160, 210};
    const int blue[4] = {90, 170, 60, 200};
    const int red[4] = {180, 70, 200, 100};
    // Numbers the quarters 0 and 1 along the top, 2 and 3 along the bottom. The parameters hide
    // the file's width and height, so that it serves luma and colour planes alike.
    auto quarter = [](int x, int y, int width, int height) {
        return (x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2);
    };
    const Frame picture = filled(w, h, AV_PIX_FMT_YUV420P, [&](int plane, int x, int y) {
        const int q = plane == 0 ? quarter(x, y, w, h) : quarter(x, y, w / 2, h / 2);
        return plane == 0 ? luma[q] : plane == 1 ? blue[q] : red[q];
    });
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGSize render;
    };
    // The transformed boxes all have whole, even corners, so the placement is expected to be the
    // rounded box with no move to even coordinates.
    const Case cases[] = {
        {"down by half", {0.5, 0, 0, 0.5, 8, 12}, {48, 40}},
        {"up by 2.5", {2.5, 0, 0, 2.5, 0, 20}, {160, 120}},
        {"down, turned clockwise", {0, 0.5, -0.5, 0, 24, 4}, {32, 40}},
        {"up, turned anticlockwise", {0, -1.75, 1.75, 0, 6, 112}, {68, 120}},
        {"up, half turn", {-1.5, 0, 0, -1.5, 100, 60}, {100, 72}},
        {"down, transposed the other way", {0, -0.75, -0.75, 0, 30, 50}, {40, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRenderer renderer(c.transform, c.render, w, h, AV_PIX_FMT_YUV420P);
        const CGRect box = c.transform.apply(CGRect::make(0, 0, w, h));
        const LayerRenderer::Placement& placed = renderer.placement();
        EXPECT_EQ(placed.left, static_cast<int>(std::lround(box.minX())));
        EXPECT_EQ(placed.top, static_cast<int>(std::lround(box.minY())));
        EXPECT_EQ(placed.width, static_cast<int>(std::lround(box.width())));
        EXPECT_EQ(placed.height, static_cast<int>(std::lround(box.height())));

        const Frame out = renderer.render(picture.get());
        for (int q = 0; q < 4; ++q) {
            // A quarter's centre is far from its edges, so scaling does not mix in other quarters
            // there. In the first row, quarter 1 is centred at (48, 8), which lands at (32, 16)
            // and must have luma 110.
            const CGPoint centre = c.transform.apply(
                CGPoint{(q % 2 == 0 ? 0.25 : 0.75) * w, (q < 2 ? 0.25 : 0.75) * h});
            const int x = static_cast<int>(centre.x);
            const int y = static_cast<int>(centre.y);
            EXPECT_NEAR(sampleAt(out.get(), 0, x, y), luma[q], 2) << "quarter " << q;
            EXPECT_NEAR(sampleAt(out.get(), 1, x / 2, y / 2), blue[q], 2) << "quarter " << q;
            EXPECT_NEAR(sampleAt(out.get(), 2, x / 2, y / 2), red[q], 2) << "quarter " << q;
        }
        // The picture reaches its placement's edges and no further.
        const int right = placed.left + placed.width;
        const int bottom = placed.top + placed.height;
        const int middleY = placed.top + placed.height / 2;
        const int middleX = placed.left + placed.width / 2;
        // The darkest quarter has luma 60, so black at an edge can only mean that the picture fell
        // short of it.
        EXPECT_FALSE(isBlack(out.get(), 0, placed.left, middleY));
        EXPECT_FALSE(isBlack(out.get(), 0, right - 1, middleY));
        EXPECT_FALSE(isBlack(out.get(), 0, middleX, placed.top));
        EXPECT_FALSE(isBlack(out.get(), 0, middleX, bottom - 1));
        // Where the picture touches the frame's edge there is no bar to look at. Scaled up by 2.5
        // it fills the frame's width, so its left and right neighbours are skipped.
        for (const auto& [x, y] : {std::pair{placed.left - 1, middleY},
                                   {right, middleY},
                                   {middleX, placed.top - 1},
                                   {middleX, bottom}})
            if (x >= 0 && y >= 0 && x < out->width && y < out->height) {
                EXPECT_TRUE(isBlack(out.get(), 0, x, y)) << x << "," << y;
            }
        EXPECT_TRUE(isBlack(out.get(), 1, (placed.left - 2) / 2, (placed.top - 2) / 2) ||
                    placed.left == 0 || placed.top == 0);
    }
}

// Whatever comes in, limited-range yuv420p goes out: full range (named by the format or
// only by the frame), more bits and other chroma layouts are converted, also at the
// picture's own size.
TEST(LayerRenderer, ConvertsPicturesToLimitedRangeYuv420p) {
    struct Case {
        const char* name;
        AVPixelFormat format;
        AVColorRange range;
        int stored;
        int expected;
    };
    // Full-range luma maps to 16 + value * 219 / 255, so 255 becomes 235 and 0 becomes 16. Ten-bit
    // values are divided by four: 800 becomes 200.
    const Case cases[] = {
        {"full range white, named by the frame", AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 255, 235},
        {"full range black, named by the frame", AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 0, 16},
        {"full range white, named by the format", AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG, 255, 235},
        {"ten bits", AV_PIX_FMT_YUV420P10LE, AVCOL_RANGE_MPEG, 800, 200},
        {"4:2:2", AV_PIX_FMT_YUV422P, AVCOL_RANGE_MPEG, 100, 100},
        {"limited range already", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.format == AV_PIX_FMT_YUV420P10LE;
        // Neutral colour is 512 in ten bits and 128 in eight, and must come out as 128 from every
        // format.
        Frame picture = filled(24, 16, c.format, [&](int plane, int, int) {
            return plane == 0 ? c.stored : (wide ? 512 : 128);
        });
        picture->color_range = c.range;
        // Conversion is checked both with the picture upright and turned. The sample positions
        // below lie inside the 24x16 frame as well as the 16x24 one.
        for (const bool turned : {false, true}) {
            LayerRenderer renderer(turned ? CGAffineTransform{0, 1, -1, 0, 16, 0}
                                          : CGAffineTransform{},
                                   turned ? CGSize{16, 24} : CGSize{24, 16}, 24, 16, c.format);
            const Frame out = renderer.render(picture.get());
            EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(out->color_range, AVCOL_RANGE_MPEG);
            EXPECT_NEAR(sampleAt(out.get(), 0, 5, 7), c.expected, 1) << turned;
            EXPECT_NEAR(sampleAt(out.get(), 1, 3, 2), 128, 1) << turned;
        }
    }
}

// Frames are drawn into reused buffers: one still held keeps its pixels while the next
// is drawn, and a buffer drawn again keeps its bars black.
TEST(LayerRenderer, ReusesBuffersWithoutTouchingFramesStillHeld) {
    auto flat = [](int value) {
        return filled(width, height, AV_PIX_FMT_YUV420P,
                      [value](int plane, int, int) { return plane == 0 ? value : 128; });
    };
    LayerRenderer renderer({0.5, 0, 0, 0.5, 4, 2}, {16, 8}, width, height, AV_PIX_FMT_YUV420P);
    // Both frames stay held to the end of the test, so the second cannot be given the first one's
    // buffer.
    const Frame first = renderer.render(flat(50).get());
    const Frame second = renderer.render(flat(200).get());
    EXPECT_NE(first->data[0], second->data[0]);
    EXPECT_EQ(lumaAt(first.get(), 8, 4), 50);
    EXPECT_EQ(lumaAt(second.get(), 8, 4), 200);
    // Each pass drops its frame at the end of the loop body, which frees that buffer for the next
    // pass. The first pass records the address that the later ones must get again.
    const uint8_t* reused = nullptr;
    for (int value : {120, 140, 160}) {
        const Frame again = renderer.render(flat(value).get());
        reused = reused == nullptr ? again->data[0] : reused;
        EXPECT_EQ(again->data[0], reused) << "a returned buffer is drawn again";
        EXPECT_EQ(lumaAt(again.get(), 8, 4), value);
        // Rows 0 and 7 lie outside the picture, which covers rows 2 to 5; colour row 0 stands for
        // luma rows 0 and 1. Leftovers of an earlier drawing would show here.
        for (int x = 0; x < 16; ++x) {
            EXPECT_TRUE(isBlack(again.get(), 0, x, 0) && isBlack(again.get(), 0, x, 7)) << x;
            EXPECT_TRUE(isBlack(again.get(), 1, x / 2, 0)) << x;
        }
    }
}

TEST(LayerRenderer, AFrameOutlivesItsRenderer) {
    Frame kept;
    {
        LayerRenderer renderer({0, 1, -1, 0, 8, 0}, {8, 16}, width, height, AV_PIX_FMT_YUV420P);
        // The renderer ends with this block, so the reads after it work only if the frame itself
        // keeps its buffer alive.
        kept = renderer.render(marked().get());
    }
    EXPECT_NEAR(lumaAt(kept.get(), 6, 2), bright, 2);
    EXPECT_NEAR(lumaAt(kept.get(), 1, 13), mid, 2);
    // av_frame_clone adds a reference to the same buffer rather than copying pixels, so after the
    // reset the clone is what holds it.
    const Frame copy(av_frame_clone(kept.get()));
    kept.reset();
    EXPECT_NEAR(lumaAt(copy.get(), 6, 2), bright, 2);
}

TEST(LayerRenderer, RefusesAPictureOfAnotherSizeOrFormat) {
    LayerRenderer renderer({}, {16, 8}, width, height, AV_PIX_FMT_YUV420P);
    // The constructor accepts the size and format it is told; the check against the actual picture
    // comes in render(). This picture differs only in width, the next one only in format, so each
    // check is tested alone.
    const Frame larger =
        filled(width * 2, height, AV_PIX_FMT_YUV420P, [](int, int, int) { return 128; });
    EXPECT_THROW(renderer.render(larger.get()), MediaError);
    const Frame other =
        filled(width, height, AV_PIX_FMT_YUV444P, [](int, int, int) { return 128; });
    EXPECT_THROW(renderer.render(other.get()), MediaError);
}

TEST(LayerRenderer, RefusesATurnThatIsNotAQuarterTurn) {
    // At 30 degrees none of the four linear terms is zero, unlike in quarter turns and mirrorings.
    // The refusal is expected from the constructor, before there is any picture.
    const double angle = M_PI / 6;
    const CGAffineTransform turn{
        std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
    EXPECT_THROW(LayerRenderer(turn, {16, 16}, width, height, AV_PIX_FMT_YUV420P), MediaError);
}

} // namespace

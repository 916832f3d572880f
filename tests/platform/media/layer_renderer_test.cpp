/*
 * Draws a small synthetic picture through a LayerRenderer and checks where it lands in the output.
 * marked() builds a source whose one bright quarter shows which way it was turned, and lumaAt()
 * samples single pixels of the result. Further tests read placement() for the rectangle the
 * picture covers, and expect the constructor to throw on a transform it cannot draw.
 */
#include "platform/media/layer_renderer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int width = 16;
constexpr int height = 8;
constexpr int bright = 235;
constexpr int mid = 100;

// A 16x8 picture, bright in its top-left quarter and mid-grey elsewhere.
Frame marked() {
    Frame frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // Allocates the planes from the format and size, so those have to be set first.
    av_frame_get_buffer(frame.get(), 0);
    // Rows are linesize bytes apart, which can exceed the width because of alignment padding.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] =
                (x < width / 2 && y < height / 2) ? bright : mid;
    // Chroma is halved both ways in 4:2:0, so each plane is 8x4 here; 128 is neutral and leaves
    // the picture grey.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = 128;
    return frame;
}

int lumaAt(const AVFrame* frame, int x, int y) {
    return frame->data[0][y * frame->linesize[0] + x];
}

TEST(LayerRenderer, TurnsAndMirrorsThePictureAsTheTransformSays) {
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGSize render;
        int brightX, brightY; // inside where the marked quarter lands
        int midX, midY;       // inside the rest of the picture
    };
    // A point maps to x' = a*x + c*y + tx, y' = b*x + d*y + ty, with y pointing down. The
    // clockwise turn gives x' = 8 - y, y' = x, so the bright quarter (x 0 to 8, y 0 to 4) lands at
    // x 4 to 8, y 0 to 8, which holds (6, 2). The translation moves the turned picture back from
    // negative coordinates into the frame.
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
        // lumaAt() does no bounds check, so a wrong output size has to end the test before any
        // pixel is read.
        ASSERT_EQ(out->width, static_cast<int>(c.render.width)) << c.name;
        ASSERT_EQ(out->height, static_cast<int>(c.render.height)) << c.name;
        EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P) << c.name;
        // The tolerance of 12 is far below the gap of 135 between bright and mid, so the two
        // cannot be confused.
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
    // Black is luma 16 in limited range, not 0.
    EXPECT_NEAR(lumaAt(out.get(), 0, 0), 16, 2);
    EXPECT_NEAR(lumaAt(out.get(), 15, 7), 16, 2);
    // Inside the picture, which spans x 4 to 12 and y 2 to 6; the loose bound only tells it from
    // black.
    EXPECT_GT(lumaAt(out.get(), 10, 5), 60);
}

TEST(LayerRenderer, PlacesALandscapeClipInAPortraitFrameWithEqualBars) {
    const double scale = 0.84375;
    LayerRenderer renderer({scale, 0, 0, scale, 0, 656.25}, {1080, 1920}, 1280, 720,
                           AV_PIX_FMT_YUV420P);
    EXPECT_EQ(renderer.placement().left, 0);
    EXPECT_EQ(renderer.placement().width, 1080);
    // The exact edges are 656.25 and 656.25 + 720 * 0.84375 = 1263.75; whole pixels from 656 to
    // 1264 give the height of 608.
    EXPECT_EQ(renderer.placement().top, 656);
    EXPECT_EQ(renderer.placement().height, 608);
}

TEST(LayerRenderer, RefusesATurnThatIsNotAQuarterTurn) {
    const double angle = M_PI / 6;
    const CGAffineTransform turn{
        std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
    EXPECT_THROW(LayerRenderer(turn, {16, 16}, width, height, AV_PIX_FMT_YUV420P), MediaError);
}

} // namespace

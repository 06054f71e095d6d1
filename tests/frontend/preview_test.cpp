// Preview pictures read from a ".gct" file by index, drawn as a quad in the
// picture's own colours, refused when the file is short, and the debug
// capture's picture and file.
#include "core/disc/GCDVDEmu.h"
#include "core/os/os.h"
#include "frontend/preview.h"
#include "frontend/preview_capture.h"
#include "gct/gct_writer.h"
#include "render/gs_texture.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

constexpr u16 W = 128, H = 96;
constexpr u32 PICTURE = W * H / 2 + 80; // 6224

preview_pic* drawn_pic;
void draw_pic(sprite*) {
    preview_draw(drawn_pic, 0x808080, 0x808080, 100, 100, 0.5f, W, H);
}

class PreviewTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        file_ = gct_make_demo(W, H, 5);
        std::vector<u8> two(file_.begin(), file_.begin() + 2 * PICTURE);
        boot({{"pic.gct", file_},
              {"short.gct", two},
              {"empty.gct", {}},
              {"one.gct", {7}},
              {"hundred.gct", std::vector<u8>(file_.begin(), file_.begin() + 100)},
              {"most.gct", std::vector<u8>(file_.begin(), file_.begin() + PICTURE - 16)}});
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        picture_work = static_cast<u8*>(OSAllocFromHeap(SystemHeap, PICTURE_WORK_SIZE));
    }
    void TearDown() override {
        sprite_kill_all();
        OSFreeToHeap(SystemHeap, picture_work);
        picture_work = nullptr;
        TwoDTest::TearDown();
    }
    // A frame whose one sprite draws pic_.
    gs_image frame_with_pic() {
        sprite* s = sprite_alloc();
        s->kind = SPRITE_KIND_PICTURE;
        s->draw = draw_pic;
        drawn_pic = &pic_;
        gs_image img = frame_2d();
        sprite_kill_all();
        return img;
    }
    std::vector<u8> file_;
    preview_pic pic_{};
};

TEST_F(PreviewTest, ReadsThePictureOfItsIndexIntoItsOwnBuffer) {
    for (s32 index : {0, 3, 4}) {
        preview_open_alloc(&pic_, "bmp/pic.gct", index, W, H, W, H, TEX_FORMAT_C4);
        EXPECT_EQ(pic_.size, PICTURE);
        preview_wait(&pic_);
        ASSERT_EQ(pic_.state, PREVIEW_READY) << index;
        EXPECT_NE(pic_.texture.cache_id, TEX_CACHE_NONE);
        // Picture 3 starts at byte 18672.
        EXPECT_EQ(std::memcmp(pic_.buffer, file_.data() + index * PICTURE, PICTURE), 0) << index;
        preview_close(&pic_);
        EXPECT_EQ(pic_.buffer, nullptr);
        EXPECT_EQ(pic_.texture.cache_id, TEX_CACHE_NONE);
        EXPECT_EQ(DVDEmuOpenFiles, 0);
    }
}

TEST_F(PreviewTest, AReadyPictureDrawsItsQuartersAndNothingElse) {
    preview_open_alloc(&pic_, "bmp/pic.gct", 3, W, H, W, H, TEX_FORMAT_C4);
    preview_wait(&pic_);
    const gs_image img = frame_with_pic();
    // Picture 3 holds colours 12 (top left), 13, 14 and 15 (bottom right).
    const struct {
        f32 x, y;
        u32 colour;
    } cases[] = {{132, 124, 12}, {196, 124, 13}, {132, 172, 14}, {196, 172, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(at(img, c.x, c.y), gct_demo_colour(c.colour) & 0xffffff) << c.colour;
    EXPECT_EQ(at(img, 90, 90), 0u);
    EXPECT_EQ(at(img, 240, 210), 0u);
    // Asked for again: nothing shows until the new picture is read.
    preview_request(&pic_, 1);
    EXPECT_EQ(at(frame_with_pic(), 132, 124), 0u);
    preview_read(&pic_);
    preview_read(&pic_);
    EXPECT_EQ(at(frame_with_pic(), 132, 124), gct_demo_colour(4) & 0xffffff);
    preview_close(&pic_);
}

TEST_F(PreviewTest, AShortFileOrABadIndexLeavesThePictureUndrawn) {
    // Pictures 0 and 1 are whole; 2 would run past the file's end.
    const struct {
        const char* path;
        s32 index;
        u8 state;
    } cases[] = {{"bmp/short.gct", 1, PREVIEW_READY},
                 {"bmp/short.gct", 2, PREVIEW_IDLE},
                 {"bmp/short.gct", 100000, PREVIEW_IDLE},
                 {"bmp/pic.gct", 5, PREVIEW_IDLE}};
    for (const auto& c : cases) {
        preview_open_alloc(&pic_, c.path, c.index, W, H, W, H, TEX_FORMAT_C4);
        preview_wait(&pic_);
        EXPECT_EQ(pic_.state, c.state) << c.path << " " << c.index;
        if (c.state == PREVIEW_IDLE) {
            EXPECT_EQ(at(frame_with_pic(), 132, 124), 0u);
        }
        preview_close(&pic_);
    }
    // A read that delivers fewer bytes than a picture fails it.
    preview_open_alloc(&pic_, "bmp/pic.gct", -1, W, H, W, H, TEX_FORMAT_C4);
    pic_.state = PREVIEW_READING;
    pic_.busy = 1;
    preview_read_done(s32(PICTURE) - 1, &pic_.file);
    preview_read(&pic_);
    EXPECT_EQ(pic_.state, PREVIEW_IDLE);
    preview_close(&pic_);
}

// Every file too small for the picture asked of it, an empty one among them,
// is passed over alike: the screen goes on without the picture and the
// file is named, as the disc holds it.
TEST_F(PreviewTest, AFileTooSmallForItsPictureIsNamedAndPassedOver) {
    const struct {
        const char* path;
        u32 bytes;
    } cases[] = {{"bmp/empty.gct", 0},
                 {"bmp/one.gct", 1},
                 {"bmp/hundred.gct", 100},
                 {"bmp/most.gct", PICTURE - 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        preview_open_alloc(&pic_, c.path, 0, W, H, W * 2, H * 2, TEX_FORMAT_C4);
        preview_wait(&pic_);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "kovir: " + std::string(c.path) + ": picture 0 (6224 bytes) does not lie "
                        "within the file's " + std::to_string(c.bytes) +
                        " bytes; it is not shown\n");
        EXPECT_EQ(pic_.state, PREVIEW_IDLE);
        EXPECT_EQ(at(frame_with_pic(), 132, 124), 0u);
        preview_close(&pic_);
        EXPECT_EQ(DVDEmuOpenFiles, 0);
    }
}

TEST_F(PreviewTest, ClosingDuringAReadCancelsItFirst) {
    preview_open_alloc(&pic_, "bmp/pic.gct", -1, W, H, W, H, TEX_FORMAT_C4);
    ASSERT_EQ(DVDEmuQueueRead(&pic_.file, pic_.buffer, PICTURE, 0, preview_read_done), 1);
    pic_.busy = 1;
    pic_.state = PREVIEW_READING;
    preview_close(&pic_);
    EXPECT_EQ(pic_.state, PREVIEW_IDLE);
    EXPECT_EQ(DVDEmuOpenFiles, 0);
    // Nothing of the cancelled read is left for the disc server.
    DVDEmuServer();
    EXPECT_EQ(DVDEmuReadsInFlight, 0);
}

TEST_F(PreviewTest, TheSharedAreaTakesOneFullScreenPicture) {
    preview_open(&pic_, "bmp/pic.gct", -1, 640, 480, TEX_FORMAT_C4);
    EXPECT_EQ(pic_.buffer, picture_work);
    EXPECT_EQ(pic_.size, 153680u);
    EXPECT_EQ(pic_.flags, PREVIEW_SHARED);
    preview_close(&pic_);
    EXPECT_DEATH(preview_open(&pic_, "bmp/pic.gct", -1, 640, 482, TEX_FORMAT_C4),
                 "bmp/pic.gct: a 640 x 482 picture does not fit");
    EXPECT_DEATH(preview_open_alloc(&pic_, "bmp/absent.gct", 0, W, H, W, H, TEX_FORMAT_C4),
                 "bmp/absent.gct: cannot Open");
}

TEST(PreviewCapture, TheQuarterPictureKeepsItsColoursAndIsWrittenByNumber) {
    // Four colours in stripes: each comes back through the 16-colour table.
    const u32 colours[] = {0x0000ff, 0x00ff00, 0xff0000, 0xffffff};
    std::vector<u8> rgba(16 * 8 * 4);
    for (u32 i = 0; i < 16 * 8; ++i) {
        const u32 c = colours[i % 16 / 4];
        rgba[i * 4] = u8(c);
        rgba[i * 4 + 1] = u8(c >> 8);
        rgba[i * 4 + 2] = u8(c >> 16);
        rgba[i * 4 + 3] = 0x80;
    }
    const std::vector<u8> pic = preview_capture_picture(rgba.data(), 16, 8);
    ASSERT_EQ(pic.size(), gct_picture_bytes(16, 8));
    for (u32 i = 0; i < 16 * 8; ++i) {
        const u8 index = pic[64 + i / 2] >> (i % 2 * 4) & 0xf;
        u32 colour;
        std::memcpy(&colour, &pic[index * 4], 4);
        EXPECT_EQ(colour, colours[i % 16 / 4] | 0x80000000u) << i;
    }
    test_support::temp_dir dir;
    ASSERT_TRUE(preview_capture_write(dir.path(), 7, 16, 8, pic));
    std::ifstream in(dir.path() / "preview/work/16x8_07.gct", std::ios::binary);
    std::vector<u8> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, pic);
    // A folder that cannot be made: reported, not fatal.
    std::ofstream(dir.path() / "blocked") << "x";
    EXPECT_FALSE(preview_capture_write(dir.path() / "blocked", 0, 16, 8, pic));
}

} // namespace

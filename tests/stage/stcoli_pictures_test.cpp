// What a stage holds only to draw by (placed models, model levels, scenery
// objects and their parts): a number that is none, or one far past any
// stage, stops the load naming the record, the field and its offset; the
// limits themselves load.
#include "stage/stage_fixture.h"
#include "stage/stcoli_pictures.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <string>

namespace {

class StcoliPicturesTest : public test_support::stage_heap_test {};

// Each row changes one value in a fresh full fixture, lets the writer turn it into an image and
// finds the value's bytes there, so the offset the message must name comes from the image itself
// and not from a fixed number.
TEST_F(StcoliPicturesTest, APictureAtNoNumberOrAWorldAwayStopsTheLoadNamingIt) {
    // The low bits 0xbeef mark this NaN, so a search by bytes can tell it from a plain one such as
    // 0x7fc00000.
    const f32 nan = std::bit_cast<f32>(0x7fc0beefu);
    const f32 inf = std::numeric_limits<f32>::infinity();
    const std::string none = " where a number must stand";
    const std::string far = " units, more than any stage needs";
    struct row {
        const char* what;
        std::function<void(StageBuilder&)> apply;
        // Must have the very bits that apply writes, since the offset is looked up by this value.
        f32 bad;
        // Read as a regular expression, hence the escaped plus in 1e\\+30.
        std::string message; // before the offset; empty: the stage loads
        std::string after;
    };
    const row table[] = {
        {"a placed model's position", [&](StageBuilder& s) { s.groups[2].places[0].pos[1] = nan; },
         nan, "placed model 0: position: -?nan", none},
        {"a placed model's scale", [&](StageBuilder& s) { s.groups[2].places[0].scale[2] = -inf; },
         -inf, "placed model 0: scale: -inf", none},
        {"a placed model a world away",
         [&](StageBuilder& s) { s.groups[2].places[0].pos[0] = 1e30f; }, 1e30f,
         "placed model 0: position: 1e\\+30", " lies past 100000" + far},
        {"a placed model scaled past any stage",
         [&](StageBuilder& s) { s.groups[2].places[0].scale[0] = 20000.0f; }, 20000.0f,
         "placed model 0: scale: 20000", " lies past 10000, more than any stage needs"},
        {"a model level's size",
         [&](StageBuilder& s) { s.model_defs.back().lods.back().threshold = nan; }, nan,
         "model definition [0-9]+: level size: -?nan", none},
        {"a background object's position", [&](StageBuilder& s) { s.bg_objects[0].pos[2] = inf; },
         inf, "background object 0: position: inf", none},
        {"a foreground object a world away",
         [&](StageBuilder& s) { s.fg_objects[0].pos[1] = -3e38f; }, -3e38f,
         "foreground object 0: position: -3e\\+38", " lies past 100000" + far},
        {"an object's fade", [&](StageBuilder& s) { s.bg_objects[0].fade = nan; }, nan,
         "background object 0: fade: -?nan", none},
        {"an object's billboard part",
         [&](StageBuilder& s) {
             s.bg_objects[0].billboard_parts = {{{0, nan, 0}, 0, {}}};
         },
         nan, "background object 0: billboard part position: -?nan", none},
        {"an object's frame part a world away",
         [&](StageBuilder& s) {
             s.fg_objects[0].frame_parts = {{{2e5f, 0, 0}, {0, 0, 0}, 'A', 0}};
         },
         2e5f, "foreground object 0: frame part position: 200000", " lies past 100000" + far},
        {"an object's scroll speed",
         [&](StageBuilder& s) {
             s.bg_objects[0].has_scroll = true;
             // Only the second speed is bad; 0.5 is a valid number, so the message has to print
             // inf.
             s.bg_objects[0].scroll = {0.5f, inf};
         },
         inf, "background object 0: scroll speed: inf", none},
        {"the limits themselves",
         [&](StageBuilder& s) {
             // Both limits are inclusive and hold for either sign: positions of -100000 and 100000
             // load, as do scales of 10000 and -10000.
             s.groups[2].places[0].pos[0] = -100000.0f;
             s.groups[2].places[0].scale[1] = 10000.0f;
             s.bg_objects[0].pos[0] = 100000.0f;
             s.bg_objects[0].scale[0] = -10000.0f;
             // A level's size has only to be a number here: 1e30 loads, though the same value as a
             // position stops the load.
             s.model_defs[0].lods[0].threshold = 1e30f;
         },
         -100000.0f, "", ""},
    };
    for (const row& c : table) {
        SCOPED_TRACE(c.what);
        StageBuilder b = test_support::stage_full();
        c.apply(b);
        const std::vector<u8> image = b.image();
        const size_t at = test_support::stage_offset_of(image, c.bad);
        // Fails when the value never reached the image, before a meaningless offset is put into
        // the expected message.
        ASSERT_LT(at, image.size());
        if (c.message.empty()) {
            // Runs in the test's own process, so a refusal here would end the whole program and
            // not just this row.
            EXPECT_NE(relocate(image), nullptr);
            continue;
        }
        // The load exits, so it runs in a child process. Each tail starts with a space, which
        // keeps an expected offset of 12 from matching 120.
        EXPECT_EXIT(relocate(image), testing::ExitedWithCode(1),
                    "STAGE001.lz: " + c.message + " at offset " +
                        std::to_string(at) + c.after);
    }
}

} // namespace

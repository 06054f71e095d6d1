// Scene data files: the padded block, one file at a time, the scene queries,
// the categories that share files, and damaged files refused whole with the
// file named.
#include "scene/scnplay_file.h"

#include "scene/scene_fixture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

std::vector<scene_desc> scnfile_two_scenes() {
    scene_desc a;
    a.name = "SN_FIRST";
    a.length = 120;
    a.stage = 3;
    a.kind = 5;
    a.objects = {scene_object_of(1, "APE", scene_node_at(0, 1, 2, 3)),
                 scene_object_of(9, "EYE", scene_node_at(0, 0, 1, 5))};
    scene_desc b;
    b.name = "SN_EMPTY";
    b.kind = 6;
    return {a, b};
}

u32 rd32(const std::vector<u8>& b, u32 at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void wr32(std::vector<u8>& b, u32 at, u32 v) {
    std::memcpy(b.data() + at, &v, 4);
}

using SceneFileTest = SceneTest;

TEST_F(SceneFileTest, LoadsRelocatesAndAnswersByNumber) {
    std::vector<u8> bytes = scene_file_write(scnfile_two_scenes());
    bytes.resize(0x1234, 0);
    EXPECT_EQ(scnplay_load_image(4, "scndat_TEST.bin", bytes.data(), u32(bytes.size())), 0x1240u);
    EXPECT_EQ(scndat_scene_count, 2);
    EXPECT_EQ(scndat_category, 4);
    EXPECT_STREQ(scnplay_get_name(1), "SN_FIRST");
    EXPECT_STREQ(scnplay_get_name(2), "SN_EMPTY");
    EXPECT_EQ(scnplay_get_kind(1), 5);
    EXPECT_EQ(scnplay_get_stage(1), 3);
    EXPECT_EQ(scnplay_get_kind(0x10002), 6) << "only the low 16 bits name the scene";
    for (s32 n : {0, 3, -1}) {
        EXPECT_STREQ(scnplay_get_name(n), "SN_NULL") << n;
        EXPECT_EQ(scnplay_get_kind(n), -1) << n;
        EXPECT_EQ(scnplay_get_stage(n), -1) << n;
    }
    const scn_entry* e = scnplay_entry(1);
    ASSERT_EQ(e->object_count, 2);
    EXPECT_STREQ(e->objects[0].name, "APE");
    EXPECT_EQ(e->objects[1].nodes->node_count, 1);
    EXPECT_EQ(e->objects[1].nodes->key_counts[0], 1);

    // A second load keeps the first file and its category.
    EXPECT_EQ(load(scnfile_two_scenes(), 7), 0u);
    EXPECT_EQ(scndat_category, 4);
    EXPECT_STREQ(scnplay_get_name(1), "SN_FIRST");

    scnplay_file_free();
    EXPECT_EQ(scndat_file, nullptr);
    EXPECT_EQ(scndat_category, SCNDAT_NO_CATEGORY);
    EXPECT_STREQ(scnplay_get_name(1), "SN_NULL");
    EXPECT_EQ(load({}, 2), 32u) << "a file whose first word is 0 has no scenes";
    EXPECT_EQ(scndat_scene_count, 0);
    // A scene asked of it is told of once, naming the file: a first word
    // zeroed would otherwise skip every scene without a word.
    testing::internal::CaptureStderr();
    scnplay_tell_missing(0);
    scnplay_tell_missing(1);
    scnplay_tell_missing(2);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "kovir: warning: scnplay/scndat_TEST.bin: no scene 1 among its 0; the scene is skipped\n");
    scnplay_file_free();
}

TEST_F(SceneFileTest, CategoriesOutOfRangeAndSharedFiles) {
    EXPECT_EQ(scnplay_load(-1), 0u);
    EXPECT_EQ(scnplay_load(22), 0u);
    const struct {
        s32 category;
        const char* file;
    } cases[] = {{0, "scndat_SCENE1A.bin"},  {1, "scndat_SCENE1B.bin"}, {2, "scndat_SCENE2.bin"},
                 {10, "scndat_SCENE10.bin"}, {11, "scndat_SCENELAST.bin"},
                 {12, "scndat_ENDING1.bin"}, {15, "scndat_ENDING4.bin"}, {16, "scndat_ENDING1.bin"},
                 {17, "scndat_ENDING2.bin"}, {18, "scndat_ENDING3.bin"}, {19, "scndat_ENDING4.bin"},
                 {20, "scndat_ENDING4.bin"}, {21, "scndat_ENDING4.bin"}};
    for (const auto& c : cases) EXPECT_STREQ(scndat_file_table[c.category], c.file) << c.category;
}

TEST_F(SceneFileTest, DamagedFilesAreRefusedWhole) {
    const std::vector<u8> good = scene_file_write(scnfile_two_scenes());
    // Offsets of the first scene's records, from the file itself.
    const u32 objects = rd32(good, 0);
    const u32 block0 = rd32(good, objects + 4);
    const u32 block1 = rd32(good, objects + 16 + 4);
    const u32 size = u32(good.size());
    const struct {
        const char* what;
        std::vector<u8> bytes;
        const char* says;
    } cases[] = {
        {"no closing zero word", std::vector<u8>(good.begin(), good.begin() + 40), "no closing zero"},
        {"object records outside", [&] { auto b = good; wr32(b, 0, size - 8); return b; }(), "object records"},
        {"scene name outside", [&] { auto b = good; wr32(b, 4, size + 4); return b; }(), "scene name"},
        {"node block outside", [&] { auto b = good; wr32(b, objects + 4, size); return b; }(), "node block"},
        {"node block shared", [&] { auto b = good; wr32(b, objects + 20, block0); return b; }(), "overlaps"},
        {"channel map outside", [&] { auto b = good; wr32(b, block1 + 8, size - 2); return b; }(), "channel map"},
        {"key values outside", [&] { auto b = good; wr32(b, block1 + 24, size - 4); return b; }(), "key values"},
        {"key count past the file",
         [&] {
             auto b = good;
             const u32 counts = rd32(b, block1 + 12);
             b[counts] = 0xff;
             b[counts + 1] = 0x7f;
             return b;
         }(),
         "key"},
        // Read before the relocation as the offset's high half (0 keys),
        // after it as an address's (thousands of keys past the file).
        {"key counts on their own channel-map word",
         [&] { auto b = good; wr32(b, block1 + 12, block1 + 10); return b; }(), "offset word"},
        {"object name on a node block's offset word",
         [&] { auto b = good; wr32(b, objects + 8, block0 + 16); return b; }(), "offset word"},
        {"key values on a scene's name word",
         [&] { auto b = good; wr32(b, block1 + 24, 4); return b; }(), "offset word"},
        {"object name without end",
         [&] {
             auto b = good;
             wr32(b, objects + 8, size - 1);
             b[size - 1] = 'X';
             return b;
         }(),
         "object name"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(scnplay_load_image(0, "scndat_BAD.bin", c.bytes.data(), u32(c.bytes.size())), 0u)
            << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("scnplay/scndat_BAD.bin"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(scndat_file, nullptr) << c.what;
        EXPECT_EQ(scndat_scene_count, 0) << c.what;
    }
    EXPECT_EQ(scnplay_load_image(0, "scndat_GOOD.bin", good.data(), size), (size + 31) & ~31u);
}

// A key's float that is no number, or one past what its channel can need,
// refuses the file, naming the scene, the object, the node, the channel, the
// key and the offset: a camera key at NaN would film the scene from nowhere.
// Each case writes a marked value through the writer, so its offset is
// where those bytes are found; the channels' own limits load.
TEST_F(SceneFileTest, AKeyThatIsNoNumberOrPastItsChannelsMostRefusesTheFile) {
    const f32 nan = std::bit_cast<f32>(0x7fc0beefu);
    const f32 inf = std::numeric_limits<f32>::infinity();
    using scenes = std::vector<scene_desc>;
    const auto eye = [](scenes& s) -> scene_node_desc& { return s[0].objects[1].nodes[0]; };
    const struct {
        const char* what;
        std::function<void(scenes&)> damage;
        f32 bad;
        const char* says; // before " at offset"; null when the file loads
        const char* after = " where a number must stand";
    } cases[] = {
        {"the camera eye's position at NaN",
         [&](scenes& s) { eye(s).channels[3] = {scene_key_linear(0, 5), scene_key_linear(30, nan)}; },
         nan, "scene 1: object 2 (\"EYE\"): node 0: position z key 1 value: nan"},
        {"a lens's field of view at infinity",
         [&](scenes& s) {
             s[1].objects = {scene_object_of(11, "LENS", scene_node_at(0, 0, 0, 0))};
             s[1].objects[0].nodes[0].channels[4] = {scene_key_step(0, -inf)};
         },
         -inf, "scene 2: object 1 (\"LENS\"): node 0: rotation x key 0 value: -inf"},
        {"an out-tangent of a second node",
         [&](scenes& s) {
             scene_node_desc second;
             second.node = 3;
             second.channels[8] = {{0, 3, {0.5f, inf, 1.0f}}, scene_key_smooth(20, 1.0f)};
             s[0].objects[0].node_count = 4;
             s[0].objects[0].nodes.push_back(second);
         },
         inf, "scene 1: object 1 (\"APE\"): node 3: scale y key 0 out-tangent: inf"},
        {"a position far past any scene",
         [&](scenes& s) { eye(s).channels[1] = {scene_key_step(0, 1e30f)}; }, 1e30f,
         "scene 1: object 2 (\"EYE\"): node 0: position x key 0 value: 1e+30",
         " lies past 100000 units, more than any scene needs"},
        {"a tangent just past a position's most",
         [&](scenes& s) { eye(s).channels[2] = {{0, 2, {-100050.0f, 1.0f}}}; }, -100050.0f,
         "scene 1: object 2 (\"EYE\"): node 0: position y key 0 tangent: -100050",
         " lies past 100000 units, more than any scene needs"},
        {"a turn far past any scene",
         [&](scenes& s) { eye(s).channels[5] = {scene_key_step(0, 2000.0f)}; }, 2000.0f,
         "scene 1: object 2 (\"EYE\"): node 0: rotation y key 0 value: 2000",
         " lies past 1000 radians, more than any scene needs"},
        {"the channels' own most",
         [&](scenes& s) {
             eye(s).channels[1] = {scene_key_step(0, -100000.0f)};
             eye(s).channels[5] = {scene_key_step(0, 1000.0f)};
             eye(s).channels[7] = {scene_key_step(0, 1000.0f)};
             eye(s).channels[0] = {scene_key_step(0, -1000.0f), scene_key_step(9, 1.0f)};
         },
         -100000.0f, nullptr},
    };
    for (const auto& c : cases) {
        scenes desc = scnfile_two_scenes();
        c.damage(desc);
        const std::vector<u8> bytes = scene_file_write(desc);
        u8 marked[4];
        std::memcpy(marked, &c.bad, 4);
        const auto found = std::search(bytes.begin(), bytes.end(), marked, marked + 4);
        ASSERT_NE(found, bytes.end()) << c.what;
        testing::internal::CaptureStderr();
        const u32 size = scnplay_load_image(0, "scndat_KEY.bin", bytes.data(), u32(bytes.size()));
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.says) {
            EXPECT_NE(size, 0u) << c.what << ": " << err;
            EXPECT_EQ(err.find("not used"), std::string::npos) << c.what << ": " << err;
            scnplay_file_free();
            continue;
        }
        EXPECT_EQ(size, 0u) << c.what;
        EXPECT_EQ(scndat_file, nullptr) << c.what;
        EXPECT_EQ(err, std::string("scnplay/scndat_KEY.bin: ") + c.says + " at offset " +
                           std::to_string(found - bytes.begin()) + c.after +
                           "; the file is not used\n")
            << c.what;
    }
}

// Words the player can take but that name nothing: a scene kind past the
// chapters plays with the last ending's motions, an object kind past the 18
// leaves the object out, and a closing entry that is not all zeros is a scene
// whose first word was lost. The file is kept; the first of each is said
// with its offset; the chapters' and kinds' own last values, and a closing
// entry a record starts inside, load without a word.
TEST_F(SceneFileTest, WordsNamingNothingAreSaidAndTheFileKept) {
    const std::vector<u8> good = scene_file_write(scnfile_two_scenes());
    const u32 objects = rd32(good, 0);
    const auto kinds = [](u32 first, u32 second) {
        return [=](std::vector<u8>& b) { wr32(b, 16, first); wr32(b, 36, second); };
    };
    const struct {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
        std::string says; // "" when nothing is
        s32 scenes;
    } cases[] = {
        {"the last chapter", kinds(0, 21), "", 2},
        {"a kind one past", kinds(5, 22),
         "kovir: warning: scnplay/scndat_K.bin: scene 2: kind 22 at offset 36 names no chapter "
         "(0-21); its characters take the last ending's motions\n",
         2},
        {"two kinds huge and negative", kinds(0x7ffffff0, 0xfffffff0),
         "scene 1: kind 2147483632 at offset 16 names no chapter (0-21) (and 1 more scene)", 2},
        {"the last object kind", [&](std::vector<u8>& b) { b[objects + 16] = 17; }, "", 2},
        {"an object kind past them",
         [&](std::vector<u8>& b) { wr32(b, objects + 16, 0x7ffffff0); },
         "kovir: warning: scnplay/scndat_K.bin: scene 1: object 2: kind 65520 at offset " +
             std::to_string(objects + 16) + " is none of the 18 object kinds; the object is left "
             "out\n",
         2},
        {"the second scene's first word zeroed", [](std::vector<u8>& b) { wr32(b, 20, 0); },
         "kovir: warning: scnplay/scndat_K.bin: the entry closing the scene list at offset 20 is "
         "not all zeros (a non-zero word at offset 24): a scene may have lost its first word, "
         "and the list ends after 1 scene\n",
         1},
        {"a closing entry's last byte", [](std::vector<u8>& b) { b[59] = 1; },
         "the entry closing the scene list at offset 40 is not all zeros (a non-zero word at "
         "offset 56)",
         2},
    };
    for (const auto& c : cases) {
        std::vector<u8> bytes = good;
        c.damage(bytes);
        testing::internal::CaptureStderr();
        EXPECT_NE(scnplay_load_image(0, "scndat_K.bin", bytes.data(), u32(bytes.size())), 0u)
            << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.says.empty())
            EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        else
            EXPECT_EQ(err.find("warning"), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(scndat_scene_count, c.scenes) << c.what;
        scnplay_file_free();
    }
    // A name that starts right after the closing zero word: nothing to say.
    std::vector<u8> tight = good;
    std::memcpy(&tight[44], "SN_TIGHT", 9);
    wr32(tight, 4, 44);
    testing::internal::CaptureStderr();
    EXPECT_NE(scnplay_load_image(0, "scndat_T.bin", tight.data(), u32(tight.size())), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("warning"), std::string::npos) << err;
    EXPECT_EQ(err.find("not used"), std::string::npos) << err;
    EXPECT_STREQ(scnplay_get_name(1), "SN_TIGHT");
}

} // namespace

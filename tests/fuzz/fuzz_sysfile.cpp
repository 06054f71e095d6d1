// The system data file target: a file of any length read into the card-size
// buffer as the load does, through the load check; when accepted (and again
// with its CRC made right, so that the bytes behind the check are tried too),
// the image applied to the live records and those records read back the way
// the game reads them.
#include "ball/camera.h"
#include "core/mode/mode.h"
#include "core/pad/vibration.h"
#include "frontend/otakara.h"
#include "frontend/records.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "fuzz/fuzz_support.h"
#include "core/util/crc16.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "stage/course.h"

#include <cstring>
#include <vector>

namespace {

volatile s64 sink;

void read_back() {
    s64 sum = 0;
    // Each value on its own: the records hold whatever the file held.
    for (s64 v : {s64(otakara_extra_apes()),
                  s64(otakara_apes_maxed()),
                  s64(otakara_all_movies()),
                  s64(otakara_can_buy_movie()),
                  s64(otakara_movie_buyable()),
                  s64(otakara_can_buy_extra()),
                  s64(otakara_can_buy_after_clear()),
                  s64(otakara_all_complete()),
                  s64(otakara_points()),
                  s64(otakara_last_points()),
                  s64(otakara_level_b()),
                  s64(otakara_iron_open()),
                  s64(otakara_flag0()),
                  s64(otakara_games_played()),
                  s64(course_any_stage_seen()),
                  s64(vibration_get_mask()),
                  s64(settings_item_word()),
                  s64(settings_race_word()),
                  s64(settings_target_version()),
                  s64(settings_bowling()),
                  s64(settings_golf_kind()),
                  s64(settings_boat_word()),
                  s64(mode.split_layout),
                  s64(mode.widescreen),
                  s64(camera_pool[0].aspect * 1000.0f)})
        sum += v;
    for (s32 n = 0; n < 16; ++n)
        sum += s64(otakara_has_movie(n)) + otakara_movie_open(n) + otakara_extra_open(n);
    for (s32 w = 0; w < 10; ++w)
        sum += story_world_locked(w);
    for (s32 d = 0; d < 3; ++d)
        for (s32 f = 0; f < 120; ++f)
            sum += course_floor_played(d, f, 0);
    sink = sink + sum;
}

void load(std::vector<u8>& buffer) {
    if (mc_file_check(buffer.data(), u32(buffer.size()), mc_file_table[MC_KIND_SYSTEM].version) !=
        0)
        return;
    std::memcpy(sysdata, buffer.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
    sysdata_apply();
    sysdata_backup();
    read_back();
    sysdata_gather();
    sink = sink + sysdata_changed();
}

} // namespace

namespace fuzz {

void sysfile_target(const u8* data, size_t size) {
    console_boot();
    video_boot();
    mode = {};
    sub_mode = 0;
    otakara_init();
    settings_init();
    story_progress_clear();
    story_worlds_reset();
    // The load reads the card size whole; a shorter file leaves the rest zero.
    const u32 card_size = mc_card_size(SYSDATA_SIZE);
    std::vector<u8> buffer(card_size, 0);
    std::memcpy(buffer.data(), data, size < card_size ? size : card_size);
    load(buffer);
    // The same bytes with a right CRC.
    const u16 crc = crc16(s32(card_size) - 2, buffer.data() + 2);
    std::memcpy(buffer.data(), &crc, 2);
    load(buffer);
}

} // namespace fuzz

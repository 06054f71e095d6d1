/*
 * Builds the description of the demo disc in memory, as loose files with a path and their bytes
 * and as named packs of files. mkdisc_demo_disc starts from an empty description and passes the
 * same one to each adder in turn, then returns it. Nothing in these functions writes to the disc
 * image itself.
 */
#include "mkdisc/mkdisc.h"
#include "mkdisc/mkdisc_dialog.h"
#include "mkdisc/mkdisc_font_check.h"
#include "mkdisc/mkdisc_movie.h"
#include "mkdisc/mkdisc_scene.h"

#include "bitmaps/bitmap_groups.h"

#include "core/module/overlay.h"
#include "core/module/overlay_image.h"
#include "game/iop_boot.h"

#include <cstdio>
#include <cstring>

// Our I/O-processor services run on the PC; the files only have to be there,
// at the sizes the boot reads. Each module starts with a line naming it.
void mkdisc_add_iop_modules(mkdisc_desc* desc) {
    std::vector<u8> image(2048, 0);
    const char* banner = "kovir I/O processor replacement image\n";
    std::memcpy(image.data(), banner, std::strlen(banner));
    desc->loose.push_back({"KOVIR/MODULES/IOPRP300.IMG", std::move(image)});

    // The offsets table has one entry past the last module, which gives the size of the joined
    // file.
    std::vector<u8> modules(iop_module_offsets[IOP_GAME_MODULES], 0);
    for (int i = 0; i < IOP_GAME_MODULES; ++i) {
        char line[48];
        int n = std::snprintf(line, sizeof line, "kovir I/O processor module %02d\n", i);
        // n leaves out the terminator, so module 0 gets the 30 characters of "kovir I/O processor
        // module 00" and its newline, at its own offset.
        std::memcpy(modules.data() + iop_module_offsets[i], line, static_cast<size_t>(n));
    }
    desc->loose.push_back({"KOVIR/MODULES/KOVIR.IRX", std::move(modules)});
}

void mkdisc_add_game_modules(mkdisc_desc* desc) {
    for (s32 i = 0; i < game_module_count; ++i) {
        const char* name = game_modules[i]->name;
        char file[OVERLAY_FILE_SIZE];
        overlay_module_file(file, name);
        desc->loose.push_back({std::string("KOVIR/") + file, overlay_image_make(game_modules[i])});
    }
}

mkdisc_desc mkdisc_demo_disc() {
    mkdisc_desc desc;
    mkdisc_add_iop_modules(&desc);
    mkdisc_add_game_modules(&desc);
    mkdisc_add_boot_content(&desc);
    mkdisc_add_stage_content(&desc);
    mkdisc_add_bitmap_content(&desc);
    mkdisc_add_memcard_icons(&desc);
    // Adds nothing to the description: it ends the program with status 1 if a card message fails,
    // so no disc is returned.
    mkdisc_check_card_messages();
    mkdisc_add_rank_backgrounds(&desc);
    mkdisc_add_howto_content(&desc);
    mkdisc_add_movie_content(&desc);
    mkdisc_add_scene_content(&desc);
    mkdisc_add_dialog_content(&desc);
    mkdisc_add_name_entry_content(&desc);
    mkdisc_add_ring_content(&desc);
    mkdisc_add_music_content(&desc);
    mkdisc_add_sound_content(&desc);
    mkdisc_add_party_content(&desc);
    mkdisc_add_background_content(&desc);
    mkdisc_add_replay_content(&desc);
    return desc;
}

// The fuzz targets: each runs one file image through a loader as the game
// does and then uses what it got (reads the unpacked bytes, binds and
// uploads the textures, reads every glyph, every file of a disc), so that a
// loader letting something past its checks shows as a sanitizer report.
#include "core/mode/mode.h"
#include "afs/afs_writer.h"
#include "core/disc/CFilePackScpMgr.h"
#include "core/disc/GCDVDEmu.h"
#include "core/util/ScpParser.h"
#include "core/util/Utility.h"
#include "core/memory/ar.h"
#include "core/util/lz.h"
#include "core/os/os.h"
#include "core/util/rle_palette.h"
#include "frontend/ranking.h"
#include "fuzz/fuzz_support.h"
#include "platform/disc/disc.h"
#include "render/font_sys.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/qedisp.h"
#include "render/qeload.h"
#include "scp/scp_writer.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Keeps reads from being dropped as unused.
volatile u32 sink;
void touch(const u8* p, size_t n) {
    u32 sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += p[i];
    sink = sink + sum;
}

void lz_target(const u8* data, size_t size) {
    fuzz::console_boot();
    u8* image = fuzz::place_file(data, size);
    if (!image) return;
    lz_header head = lz_file_header("fuzz.lz", image, u32(size), u32(size));
    // The loaders take the unpacked size from a heap, which refuses more.
    if (head.unpacked_size > (4u << 20)) return;
    u8* out = fuzz::take(head.unpacked_size);
    if (!out) return;
    u32 n = lz_file_unpack("fuzz.lz", image, u32(size), out, head.unpacked_size);
    touch(out, n);
}

// The first byte picks the mode (one in five is no mode at all), the next
// two give the pixel count; the rest is the block.
void rle_target(const u8* data, size_t size) {
    if (size < 3) return;
    fuzz::console_boot();
    static const u32 modes[] = {RLE_PALETTE_RGBA32, RLE_PALETTE_RGB24, RLE_PALETTE_RAW16,
                                RLE_PALETTE_RAW16_ALT, 3};
    const u32 mode = modes[data[0] % 5];
    const u32 count = data[1] | u32(data[2]) << 8;
    const u32 pixel = mode == RLE_PALETTE_RGBA32 ? 4 : mode == RLE_PALETTE_RGB24 ? 3 : 2;
    u8* block = fuzz::place_file(data + 3, size - 3);
    u8* out = fuzz::take(size_t(count) * pixel);
    if (!block || !out) return;
    if (!rle_palette_unpack(out, block, u32(size - 3), count, mode) && mode != 3)
        OSPanic("fuzz", __LINE__, "fuzz.rle: the picture is damaged\n");
    touch(out, size_t(count) * pixel);
}

// A pack list read as the pack scan reads it; every name it accepts must be
// found again by the path look-up.
void scp_target(const u8* data, size_t size) {
    if (size < 2) return;
    fuzz::console_boot();
    DVDEmuInit();
    auto* parser = UtilNewInSystemHeap<CScpParser>();
    parser->Init(nullptr, 32, 5, 10);
    CFilePackScpMgr reader;
    reader.Init(parser);
    const u8* text = fuzz::place_file(data, size);
    FilePack* pack =
        reader.Load(reinterpret_cast<const char*>(text), u32(size), "KOVIR\\data\\pk\\pk.scp");
    if (!pack) return;
    std::snprintf(pack->name, sizeof pack->name, "pk\\");
    DVDEmuPackTable[0] = pack;
    for (s32 i = 0; i < pack->count; ++i) {
        std::string path = std::string("pk/") + pack->names[i];
        if (DVDConvPToE(path.c_str(), 1, nullptr, nullptr) != i) __builtin_trap();
    }
}

std::string file_name(u32 i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05u.bin", i);
    return name;
}

u32 read_u32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

s32 queued_done;
void on_queued(s32 result, DVDEmuFileInfo*) {
    queued_done = result;
}

// An archive in a pack whose list names as many files as its table says:
// the pack scan checks it, then every entry is opened and read, directly,
// through the bounce buffer and as a queued read.
void afs_target(const u8* data, size_t size) {
    fuzz::console_boot();
    u32 count = size >= 8 ? read_u32(data + 4) : 1;
    if (count == 0 || count > 1000) count = 1;
    std::vector<std::string> names;
    for (u32 i = 0; i < count; ++i)
        names.push_back(file_name(i));
    std::string list, why;
    if (!scp_build("pk", names, &list, &why)) __builtin_trap();
    fuzz::disc_boot({{"KOVIR/data/pk/pk.scp", std::vector<u8>(list.begin(), list.end())},
                     {"KOVIR/data/pk/pk.afs", std::vector<u8>(data, data + size)}});
    for (u32 i = 0; i < count && i < 64; ++i) {
        DVDEmuFileInfo info;
        DVDEmuFileInfoInit(&info);
        if (!DVDEmuOpen(("pk/" + names[i]).c_str(), &info)) continue;
        const s32 length = std::min(DVDEmuGetLength(&info), s32(1) << 20);
        u8* buffer = fuzz::take(size_t(length) + 64);
        if (buffer) {
            DVDEmuRead(&info, buffer, length, 0);
            touch(buffer, size_t(length));
            if (length > 8) DVDEmuRead(&info, buffer + 1, length - 4, 4);
            queued_done = -1;
            if (DVDEmuQueueRead(&info, buffer, length, 0, on_queued)) {
                for (int step = 0; step < 100 && queued_done < 0; ++step)
                    DVDEmuServer();
            }
        }
        DVDEmuClose(&info);
    }
}

// Every texture of a TPL set bound as a model descriptor asking for all its
// levels would bind it, and the packet sent: the uploads read the images.
void bind_all(tpl_set* tpl) {
    const u32 n = std::min<u32>(tpl->count, 64);
    // Texture objects and descriptors live in console memory, as in a model.
    auto* obj = reinterpret_cast<texture_object*>(fuzz::take(sizeof(texture_object)));
    auto* desc = reinterpret_cast<gcmf_texture*>(fuzz::take(sizeof(gcmf_texture)));
    if (!obj || !desc) return;
    for (u32 i = 0; i < n; ++i) {
        *obj = texture_object{TEX_CACHE_NONE, 0, 0, 0, {}, 0, 0};
        *desc = gcmf_texture{};
        desc->flags = 15u << 7;
        desc->texobj = obj;
        qeInitTextureIfNeeded(desc, &tpl->entries[i], tpl);
        if (desc->texobj && obj->cache_id != TEX_CACHE_NONE) GsTexBind(obj);
        fuzz::video_kick();
        GsTexFree(obj);
    }
}

void tpl_target(const u8* data, size_t size) {
    fuzz::console_boot();
    fuzz::video_boot();
    fuzz::qe_hooks_serve("fuzz.tpl", data, size);
    tpl_set* tpl = qeLoadTexture("fuzz.tpl");
    if (!tpl) return;
    bind_all(tpl);
    qeFreeTexture(tpl);
}

// An ape's replacement pictures (a "<kind>_rep.tpl" file), checked as the
// ape loader checks them, then each shown on a body texture of 128 x 128
// in 4 bits as the ape's draw shows it, the body texture sent with it and
// again with its own picture back.
void rep_target(const u8* data, size_t size) {
    fuzz::console_boot();
    fuzz::video_boot();
    u8* file = fuzz::place_file(data, size);
    if (!file) return;
    tpl_check_file("fuzz_rep.tpl", file, u32(size));
    constexpr u32 SIDE = 128;
    const u32 own_bytes = gs_tex_palette_bytes(TEX_FORMAT_C4) + SIDE * SIDE / 2 + 4;
    u8* own = fuzz::take(own_bytes);
    auto* obj = reinterpret_cast<texture_object*>(fuzz::take(sizeof(texture_object)));
    auto* body =
        reinterpret_cast<gcmf_model*>(fuzz::take(sizeof(gcmf_model) + sizeof(gcmf_texture)));
    if (!own || !obj || !body) return;
    std::memset(own, 0x5a, own_bytes);
    *obj = texture_object{TEX_CACHE_NONE, 0, 0, 0, {}, 0, 0};
    GsTexObjInit(obj, own, SIDE, SIDE, TEX_FORMAT_C4, 0, 0, 0);
    std::memset(static_cast<void*>(body), 0, sizeof(gcmf_model) + sizeof(gcmf_texture));
    body->texture_count = 1;
    gcmf_texture* desc = body->textures();
    desc->texture_number = 5;
    desc->texobj = obj;
    desc->image = own;
    u32 count;
    std::memcpy(&count, file, 4);
    for (u32 i = 0; i < count && i < 64; ++i) {
        const tpl_entry* shape = qeGetTextureEntry(file, i);
        qedisp_model_set_mesh_texture(body, 5, file + shape->offset, *shape);
        if (obj->cache_id != TEX_CACHE_NONE) GsTexBind(obj);
        fuzz::video_kick();
        qedisp_model_reset_mesh_texture(body, 5);
        if (obj->cache_id != TEX_CACHE_NONE) GsTexBind(obj);
        fuzz::video_kick();
    }
    GsTexFree(obj);
}

const std::vector<u8>& common_tpl() {
    static const std::vector<u8> file = tpl_make_demo_common();
    return file;
}

void bind_model(gcmf_model* m) {
    for (u32 i = 0; i < m->texture_count; ++i) {
        const texture_object* obj = m->textures()[i].texobj;
        if (obj && obj->cache_id != TEX_CACHE_NONE) GsTexBind(obj);
    }
    fuzz::video_kick();
}

// A GMA set against the demo disc's common textures: loaded, every model's
// textures bound and every mesh drawn (its display lists run through the
// DMA, VIF1 and vector-unit emulation), freed.
void gma_target(const u8* data, size_t size) {
    fuzz::console_boot();
    fuzz::video_boot();
    fuzz::qe_hooks_add("common.tpl", common_tpl());
    fuzz::qe_hooks_serve("fuzz.gma", data, size);
    tpl_set* tpl = qeLoadTexture("common.tpl");
    gma_model_set* set = qeLoadModel("fuzz.gma", tpl);
    if (!set) return;
    // The game's pool of model matrices: skinned and multi-matrix models
    // are drawn in their default poses.
    qedisp_alloc_matrices(QEDISP_MATRICES, true);
    for (u32 i = 0; i < set->count; ++i) {
        gcmf_model* m = set->entries[i].model;
        if (!m) continue;
        bind_model(m);
        if (m->matrix_count) qedisp_use_model_matrices(m, nullptr);
        qedisp_draw_model_fx(m);
        fuzz::video_kick();
    }
    qeFreeModel(set);
    qeFreeTexture(tpl);
}

void gcmf_target(const u8* data, size_t size) {
    fuzz::console_boot();
    fuzz::video_boot();
    fuzz::qe_hooks_add("common.tpl", common_tpl());
    fuzz::qe_hooks_serve("fuzz.gcmf", data, size);
    tpl_set* tpl = qeLoadTexture("common.tpl");
    gcmf_model* m = qeLoadSingleModel("fuzz.gcmf", tpl);
    if (!m) return;
    bind_model(m);
    qeFreeSingleModel(m);
    qeFreeTexture(tpl);
}

// The font file read into ARAM at start-up; every glyph slot the cache then
// hands out is read whole, and ARAM past the file is poisoned.
void font_target(const u8* data, size_t size) {
    fuzz::console_boot();
    const font_desc& fd = font_descs[FONT_ASCII_24];
    const std::string name = std::string("fnt_") + fd.file_name + ".bin";
    std::string list, why;
    if (!scp_build("font", {name}, &list, &why)) __builtin_trap();
    fuzz::disc_boot(
        {{"KOVIR/data/font/font.scp", std::vector<u8>(list.begin(), list.end())},
         {"KOVIR/data/font/font.afs", afs_build({std::vector<u8>(data, data + size)})}});
    aram_font_next_offset = 0;
    ARAMFont_DVDRead();
    const u8* aram = reinterpret_cast<const u8*>(uintptr_t(AramEmuGetBase()));
    fuzz::poison(aram + aram_font_next_offset, ARAM_EMU_SIZE - aram_font_next_offset);
    // Each slot's texture object reads its record (palette, pixels, key).
    fuzz::video_boot();
    font_cache_reset();
    for (u32 address : font_slot_address)
        if (address) touch(reinterpret_cast<const u8*>(uintptr_t(address)), fd.glyph_size);
    // Binding uploads each glyph's palette and pixels.
    for (s32 slot = 0; slot < FONT_CACHE_SLOTS; ++slot)
        if (font_slot_address[slot]) GsTexBind(&font_slot_texture[slot]);
    fuzz::video_kick();
}

void walk(const std::string& dir, int depth) {
    std::vector<disc_entry> list;
    if (depth > 40 || !disc_list(dir, &list)) return;
    std::vector<u8> buffer;
    for (const disc_entry& e : list) {
        if (e.is_dir) {
            walk(e.path, depth + 1);
        } else {
            buffer.resize(std::min<u32>(e.size, 1u << 16));
            disc_read(e, 0, buffer.data(), buffer.size());
            u8 sector[DISC_SECTOR_SIZE];
            if (e.size) disc_read_sectors(e.lsn, 1, sector);
        }
    }
}

// An image mounted as the disc, every folder listed and every file read.
void iso_target(const u8* data, size_t size) {
    const std::string path = fuzz::scratch_file("fuzz.iso", data, size);
    std::string why;
    if (!disc_mount(path, &why)) return;
    walk("", 0);
    disc_unmount();
}

// A system save image's ranking regions loaded as a card gives them, then a
// batch of every family entered from the image's own bytes: names stay
// terminated, kinds within what the boards draw, marks within the batch's.
void rankings_target(const u8* data, size_t size) {
    std::vector<u8> image(RANKING_SAVE_PARTY + RANKING_PARTY_BLOCK_SIZE, 0);
    std::memcpy(image.data(), data, std::min(size, image.size()));
    ranking_init();
    ranking_party_defaults();
    ranking_load_from(image.data());
    // Everything that came from the card is checked; after the batches, what
    // the store made of the modules' records (their own names) is shown
    // through display rows that must stay terminated.
    for (s32 c = 0; c < RANKING_CATEGORIES; ++c) {
        const s32 rows = c <= 23 || (c >= 41 && c <= 43) ? 6 : 5;
        for (s32 r = 0; r < rows; ++r) {
            const u8* rec = rank_category[c].table + r * rank_category[c].record_size;
            if (rec[6] != 0 || rec[7] > 3) std::abort();
        }
    }
    auto check = [] {
        for (const ranking_board_row& r : name_entry_work.ranking_board_rows)
            if (strnlen(r.name, sizeof r.name) >= sizeof r.name) std::abort();
        for (const auto& board : ranking_boards)
            for (const ranking_entry& e : board)
                if (e.name[7] != 0 || e.character > 3 || e.course_kind > 4) std::abort();
        for (const auto& board : ranking_board_copies)
            for (const ranking_board_row& r : board)
                if (strnlen(r.name, sizeof r.name) >= sizeof r.name) std::abort();
        for (const story_rank_entry& e : ranking_story_board)
            if (e.name[7] != 0) std::abort();
        for (s8 m : ranking_batch_marks)
            if (m < -1 || m > 5) std::abort();
    };
    check();
    // Inside the name-entry scene's sub-mode a batch's entry loads no stage.
    sub_mode = SMD_GAME_NAMEENTRY_INIT;
    const s32 categories[] = {0, 11, 16, 24, 31, 39, 41, 43, 44, 49};
    size_t at = 0;
    for (s32 c : categories) {
        u8 records[8 * 16] = {};
        for (u8& b : records)
            b = size ? data[at++ % size] : 0;
        const s32 count = 1 + records[0] % 4;
        ranking_check(c, records);
        ranking_insert(c, records, count);
        touch(reinterpret_cast<const u8*>(name_entry_work.ranking_board_rows), sizeof name_entry_work.ranking_board_rows);
        check();
    }
    std::vector<u8> out(image.size());
    ranking_save_to(out.data());
    touch(out.data(), out.size());
}

} // namespace

namespace fuzz {

const target targets[] = {
    {"lz", lz_target, 1 << 16},         {"rle", rle_target, 1 << 15},
    {"scp", scp_target, 1 << 14},       {"afs", afs_target, 1 << 16},
    {"tpl", tpl_target, 1 << 16},       {"gma", gma_target, 1 << 18},
    {"gcmf", gcmf_target, 1 << 16},     {"font", font_target, 1 << 18},
    {"iso", iso_target, 1 << 18},       {"stage", stage_target, 1 << 16},
    {"motion", motion_target, 1 << 16}, {"nl", nl_target, 1 << 16},
    {"bmp", bitmap_target, 1 << 16},   {"rep", rep_target, 1 << 16},
    {"adx", adx_target, 1 << 16},       {"acx", acx_target, 1 << 16},
    {"sysfile", sysfile_target, 1 << 15}, {"sfd", sfd_target, 1 << 16},
    {"rankings", rankings_target, 1 << 13}, {"gct", preview_target, 1 << 17},
    {"card_titles", card_titles_target, 8 * 964},
    {"stmscp", stream_script_target, 1 << 12},
    {"sndscp", sndscp_target, 1 << 12},     {"sndbank", sndbank_target, 1 << 16},
    {"sndgrp", sndgrp_target, 1 << 16}, {"scnplay", scnplay_target, 1 << 16},
    {"dialog", dialog_target, 1 << 14},
    {"ultimate", ultimate_target, 1 << 14},
    {"background", background_target, 1 << 18},
    {"replay_block", replay_target, 1 << 17},
    {"rle_pack", rle_pack_target, 1 << 17},
    {"card_replay", card_replay_target, 1 << 18},
    {"card_replays", card_replays_target, 1 << 17},
    {"card_store", card_store_target, 1 << 14},
    {"module", module_target, 1 << 12},
    {"stgname", stage_names_target, 1 << 15},
};
const size_t target_count = sizeof targets / sizeof targets[0];

} // namespace fuzz

// The debug capture: with DIP_PREVIEW_SAVE on, holding the first pad's left
// trigger and pressing X writes the picture on screen at a quarter of its
// size as a one-picture ".gct" file, so that preview pictures can be made
// from the running game.
#include "frontend/preview.h"
#include "frontend/preview_capture.h"

#include "core/debug/debug_mode.h"
#include "core/pad/pad.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_present_scale.h"
#include "platform/host/host_place.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

s32 capture_number;

// Distance of two colours, red, green and blue weighted as the eye sees them.
u32 colour_distance(const u8* a, u32 b) {
    const s32 dr = s32(a[0]) - s32(b & 0xff), dg = s32(a[1]) - s32(b >> 8 & 0xff),
              db = s32(a[2]) - s32(b >> 16 & 0xff);
    return u32(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

// The folder the capture writes into: the user's data folder, as the
// memory cards use it.
std::filesystem::path user_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "kovir";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local/share/kovir";
}

} // namespace

std::vector<u8> preview_capture_picture(const u8* rgba, u32 width, u32 height) {
    // Sixteen colours: the most used of the picture's colours cut to four
    // bits a channel, then every texel its nearest.
    std::vector<u32> counts(4096, 0);
    for (u32 i = 0; i < width * height; ++i) {
        const u8* p = rgba + size_t(i) * 4;
        ++counts[(p[0] >> 4) | (p[1] >> 4) << 4 | (p[2] >> 4) << 8];
    }
    u32 palette[16] = {};
    for (u32& c : palette) {
        u32 best = 0;
        for (u32 k = 1; k < 4096; ++k)
            if (counts[k] > counts[best]) best = k;
        const u32 r = (best & 0xf) * 17, g = (best >> 4 & 0xf) * 17, b = (best >> 8) * 17;
        c = r | g << 8 | b << 16 | 0x80u << 24;
        counts[best] = 0;
    }
    std::vector<u8> out(gct_picture_bytes(width, height), 0);
    std::memcpy(out.data(), palette, sizeof palette);
    u8* texels = out.data() + GCT_PALETTE_BYTES;
    for (u32 i = 0; i < width * height; ++i) {
        const u8* p = rgba + size_t(i) * 4;
        u32 best = 0;
        for (u32 c = 1; c < 16; ++c)
            if (colour_distance(p, palette[c]) < colour_distance(p, palette[best])) best = c;
        texels[i / 2] |= u8(best << (i % 2 * 4));
    }
    return out;
}

bool preview_capture_write(const std::filesystem::path& folder, s32 number, u32 width,
                           u32 height, const std::vector<u8>& picture) {
    char name[48];
    std::snprintf(name, sizeof name, "%ux%u_%02d.gct", width, height, number);
    const std::filesystem::path dir = folder / "preview" / "work";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = dir / name;
    // Made new and renamed over the name: a file there already (another
    // name of a file elsewhere, a link) is replaced, not written into.
    host_output out;
    bool ok = host_output_open(path.string(), false, &out) &&
              host_output_write(out, picture.data(), picture.size()) == 0 &&
              host_output_place(&out) == 0;
    if (host_output_close(&out) != 0) ok = false;
    if (!ok)
        std::fprintf(stderr, "kovir: cannot write the preview capture %s\n",
                     ee_printable(path.string()).c_str());
    return ok;
}

void preview_capture() {
    if (!(dip_switch & DIP_PREVIEW_SAVE)) return;
    if (!(pad_dirs[0].current & PAD_DIR_TRIGGER_L) || !(pad_records[0].pressed.button & PAD_BTN_X))
        return;
    gs_image screen, quarter;
    gs_read_display(&screen);
    if (!screen.width) return;
    // A quarter of the 640 x 480 picture the player sees.
    const u32 w = 640 / 4, h = 480 / 4;
    gs_scale_bilinear(screen, w, h, &quarter);
    const std::vector<u8> picture = preview_capture_picture(quarter.rgba.data(), w, h);
    // A failed write is reported, the game goes on; the number moves on only
    // for a written file.
    if (preview_capture_write(user_data_folder(), capture_number, w, h, picture)) ++capture_number;
}

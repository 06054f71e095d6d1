// Preview pictures: open, the read machine, the texture and the quad.
#include "frontend/preview.h"

#include "core/disc/disc_sound.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "platform/stop/ee_printable.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

u8* picture_work;

namespace {

constexpr const char* FILE_NAME = "preview.cpp";
// tan 30 degrees / 240: a screen unit at distance 1 of the 2-D projection.
constexpr f32 SCREEN_UNIT_3D = 0.002405626f;
// The vertex format of the 2-D layer: position xyz f32, texture st f32.
constexpr u32 VTX_FMT_2D = 7;

// The file record lives inside the picture, so its callback finds the
// picture from it.
preview_pic* pic_of(DVDEmuFileInfo* file) {
    return reinterpret_cast<preview_pic*>(reinterpret_cast<u8*>(file) -
                                          offsetof(preview_pic, file));
}

void free_texture(preview_pic* pic) {
    if (pic->texture.cache_id != TEX_CACHE_NONE) GsTexFree(&pic->texture);
    pic->texture.cache_id = TEX_CACHE_NONE;
}

// The picture file's bytes (an empty one is not opened).
s32 file_length(const preview_pic* pic) {
    return (pic->flags & PREVIEW_EMPTY) ? 0 : DVDEmuGetLength(&pic->file);
}

// Picture index of the file at its byte offset; false when the picture is
// not wholly inside the file (a short file fails the read, it never shows
// what the buffer held before).
bool picture_offset(const preview_pic* pic, s32* offset) {
    const s64 at = s64(pic->index) * s64(pic->size);
    const s64 length = file_length(pic);
    if (pic->index < 0 || at % 4 != 0 || at + s64(pic->size) > length) return false;
    *offset = s32(at);
    return true;
}

void start_read(preview_pic* pic) {
    if (pic->busy == 1) return;
    s32 offset = 0;
    if (!picture_offset(pic, &offset)) {
        // The screen goes on without the picture, but not without a word.
        std::fprintf(stderr,
                     "kovir: %s: picture %d (%u bytes) does not lie within the file's %d bytes; "
                     "it is not shown\n",
                     ee_printable(pic->path).c_str(), pic->index, pic->size, file_length(pic));
        pic->state = PREVIEW_IDLE;
        return;
    }
    pic->busy = 1;
    pic->state = PREVIEW_READING;
    if (!DVDReadAsync(&pic->file, pic->buffer, s32(pic->size), offset, preview_read_done))
        OSPanicReason(FILE_NAME, 269, "%s: cannot DVDReadAsync", pic->path);
}

void make_texture(preview_pic* pic) {
    free_texture(pic);
    // The colour table leads the buffer; the texture object reads it there
    // (16 colours for the 4-bit format, 256 otherwise) and the texels after it.
    GsTexObjInit(&pic->texture, pic->buffer, pic->width, pic->height, pic->format);
    GsTexInvalidateAll();
    pic->state = PREVIEW_READY;
}

u8 mean_channel(u32 a, u32 b, u32 shift) {
    return u8(((a >> shift & 0xff) >> 1) + ((b >> shift & 0xff) >> 1));
}

} // namespace

void preview_open(preview_pic* pic, const char* path, s32 index, u16 draw_width, u16 draw_height,
                  u32 format) {
    pic->flags = PREVIEW_SHARED;
    pic->buffer = picture_work;
    pic->texture.cache_id = TEX_CACHE_NONE;
    // The shared area holds one picture of the draw size (the rank screens'
    // full-screen backgrounds), not an empty texture.
    preview_open_body(pic, path, index, draw_width, draw_height, draw_width, draw_height, format);
}

void preview_open_alloc(preview_pic* pic, const char* path, s32 index, u16 width, u16 height,
                        u16 draw_width, u16 draw_height, u32 format) {
    pic->flags = 0;
    pic->texture.cache_id = TEX_CACHE_NONE;
    preview_open_body(pic, path, index, width, height, draw_width, draw_height, format);
}

void preview_open_body(preview_pic* pic, const char* path, s32 index, u16 width, u16 height,
                       u16 draw_width, u16 draw_height, u32 format) {
    pic->state = PREVIEW_IDLE;
    pic->width = width;
    pic->height = height;
    pic->draw_width = draw_width;
    pic->draw_height = draw_height;
    pic->format = format;
    pic->size = gct_picture_bytes(width, height);
    std::snprintf(pic->path, sizeof pic->path, "%s", path);
    if (pic->flags & PREVIEW_SHARED) {
        if (!picture_work || pic->size > PICTURE_WORK_SIZE) {
            OSPanic(FILE_NAME, __LINE__,
                    "%s: a %u x %u picture does not fit the shared picture area", path, width,
                    height);
        }
        pic->buffer = picture_work;
    } else {
        pic->heap = OSGetCurrentHeap();
        pic->buffer = static_cast<u8*>(heap_alloc_or_panic(pic->heap, pic->size, FILE_NAME, 105));
    }
    pic->busy = 0;
    DVDEmuFileInfoReset(&pic->file);
    // An empty file holds no picture, as a short one holds too few: the
    // screen goes on without it, the file named as each picture is asked
    // for (the disc layer stops the game on an empty file it opens).
    if (DVDEmuEntryLength(DVDEmuConvertPathToEntry(path)) == 0)
        pic->flags |= PREVIEW_EMPTY;
    else if (!DVDEmuOpen(path, &pic->file))
        OSPanicReason(FILE_NAME, 114, "%s: cannot Open", path);
    if (index >= 0) {
        pic->state = PREVIEW_REQUESTED;
        pic->index = index;
        preview_read(pic);
    }
}

void preview_request(preview_pic* pic, s32 index) {
    pic->state = PREVIEW_REQUESTED;
    pic->index = index;
}

void preview_read(preview_pic* pic) {
    switch (pic->state) {
    case PREVIEW_REQUESTED:
        start_read(pic);
        break;
    case PREVIEW_READING:
        if (pic->busy == 1) break;
        if (pic->busy < 0) {
            pic->state = PREVIEW_IDLE;
            break;
        }
        make_texture(pic);
        break;
    default:
        break;
    }
}

void preview_read_done(s32 result, DVDEmuFileInfo* file) {
    preview_pic* pic = pic_of(file);
    // Fewer bytes than a picture would leave part of the buffer stale.
    pic->busy = (result < 0 || u32(result) < pic->size) ? -1 : 0;
}

void preview_wait(preview_pic* pic) {
    while (pic->busy == 1) {
        if (disc_sound.server_step) disc_sound.server_step();
        DVDEmuServer();
    }
    preview_read(pic);
}

void preview_draw(preview_pic* pic, u32 colour_a, u32 colour_b, f32 x, f32 y, f32 z, f32 w, f32 h) {
    if (pic->state != PREVIEW_READY) return;
    GsTexBind(&pic->texture);
    const u32 r = mean_channel(colour_a, colour_b, 16);
    const u32 g = mean_channel(colour_a, colour_b, 8);
    const u32 b = mean_channel(colour_a, colour_b, 0);
    GsSetColorReg(0, r | g << 8 | b << 16 | 128u << 24);
    f32 px[4] = {x, x + w, x + w, x};
    f32 py[4] = {y, y, y + h, y + h};
    if (pic->flags & PREVIEW_3D) {
        for (int i = 0; i < 4; ++i) {
            px[i] = (px[i] - 320.0f) * SCREEN_UNIT_3D * z;
            py[i] = -(py[i] - 240.0f) * SCREEN_UNIT_3D * z;
        }
    }
    // A picture of another size than a power of two fills only the first
    // part of the texture sampled; the last texel row is left out: it would
    // wrap into the first.
    f32 across = 1.0f, down = 1.0f;
    gs_tex_obj_span(&pic->texture, &across, &down);
    const f32 v_bottom = down * (pic->height ? 1.0f - 1.0f / f32(pic->height) : 1.0f);
    const f32 u[4] = {0, across, across, 0}, v[4] = {0, 0, v_bottom, v_bottom};
    GsPrimBegin(GX_QUADS, VTX_FMT_2D, 4);
    for (int i = 0; i < 4; ++i) {
        prim_position3f(px[i], py[i], -z);
        prim_texcoord2f(u[i], v[i]);
    }
    GsPrimEnd();
}

void preview_close(preview_pic* pic) {
    if (pic->busy == 1) {
        dvd_cancel_sync(&pic->file);
        pic->busy = 0;
    }
    if (!(pic->flags & PREVIEW_EMPTY) && !DVDEmuClose(&pic->file))
        OSPanicReason(FILE_NAME, 314, "%s: cannot Close", pic->path);
    pic->flags &= ~PREVIEW_EMPTY;
    // The texture's share of its cache entry goes in either case: the
    // entry would otherwise keep a user that is about to disappear.
    free_texture(pic);
    if (!(pic->flags & PREVIEW_SHARED) && pic->buffer) OSFreeToHeap(pic->heap, pic->buffer);
    pic->buffer = nullptr;
    pic->state = PREVIEW_IDLE;
}

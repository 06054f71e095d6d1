// Texture objects: how drawing code refers to a texture. An object holds the
// id of its texture-cache entry (objects made from equal images share one
// entry), its format, wrap modes and filters, and up to two buffers it owns.
// Binding an object makes its entry resident and sends its GS texture
// registers ahead of the next primitive, sampled the object's own way: the
// objects sharing an image may each wrap and filter it differently.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct tpl_entry;

struct texture_object {
    u32 cache_id; // TEX_CACHE_NONE: binds nothing
    u32 format;
    u32 wrap_s;
    u32 wrap_t;
    ptr32<void> owned[2]; // returned to the current heap by GsTexFree
    u8 min_filter;        // GS filter codes
    u8 mag_filter;
};
static_assert(sizeof(texture_object) == 28);

// Texture formats of the objects and the TPL files.
enum : u32 {
    TEX_FORMAT_RGBA32 = 6, // 32-bit colour
    TEX_FORMAT_C4 = 30,    // 4-bit indexed, 16-colour palette
    TEX_FORMAT_C8 = 31,    // 8-bit indexed, 256-colour palette
};

// GX wrap modes.
enum : u32 { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };

// GX filter modes.
enum : u32 {
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5,
};

// The GS filter code of a GX filter mode.
u8 gs_filter_code(u32 gx_filter);

// Bytes of the palette in front of an image of a format (0 for direct colour).
u32 gs_tex_palette_bytes(u32 format);
// Bits per pixel of a format (0 for a format that is not drawn).
u32 gs_tex_format_bits(u32 format);

// An object over an image in main memory: the palette first (16 or 256
// 32-bit colours for formats 30 and 31), then the pixels, then at the next
// 16-byte boundary a 32-bit key that names the image. With a TPL entry the
// key is the image's word at 16 x the entry's key unit, and the entry's
// levels beyond the first are mipmaps following the pixels. An object that
// cannot get a cache entry (no memory, a format that is not drawn) binds
// nothing.
void GsTexObjInit(texture_object* obj, void* image, u32 w, u32 h, u32 format, u32 wrap_s = 0,
                  u32 wrap_t = 0, u8 trilinear = 0, const tpl_entry* entry = nullptr);
// An object for a 32-bit image the GS draws into (format must be 6); the
// object owns the image buffer.
void GsTexObjInitVram(texture_object* obj, void* image, u32 w, u32 h, u32 format, u32 wrap_s,
                      u32 wrap_t, u8 trilinear);
void GsTexBind(const texture_object* obj);
// Releases the object's share of its entry and frees the buffers it owns.
// Objects of resident small textures are never freed this way.
void GsTexFree(texture_object* obj);
// Wrap and filters are the object's own: other objects over the same image
// keep theirs.
void GsTexSetWrapMode(texture_object* obj, u32 wrap_s, u32 wrap_t);
// Only the two filter modes are used; the level-of-detail arguments are
// accepted for the callers' sake.
void GsTexSetFilter(texture_object* obj, u32 min_filter, u32 mag_filter, f32 min_lod = 0,
                    f32 max_lod = 0, f32 lod_bias = 0, u8 bias_clamp = 0, u8 edge_lod = 0,
                    u8 max_aniso = 0);
// A new image of the same size and format (palette first, as for
// GsTexObjInit); a resident entry is uploaded again at once.
void GsTexObjReplaceImage(texture_object* obj, const void* image);
// Whether an image of w x h in `format` with `levels` levels (level 0
// included) may go to GsTexObjReplaceImage for the object: that reads as
// many bytes as the object's own image holds, so the new one must be the
// same size and format, with at least as many levels.
bool gs_tex_obj_accepts(const texture_object* obj, u32 w, u32 h, u32 format, u32 levels);
// The object's levels, level 0 included (0 when it binds nothing).
u32 gs_tex_obj_levels(const texture_object* obj);
// New pixels (mip levels following) or a new palette for the object's
// entry, uploaded at the next bind.
void GsTexObjSetImage(texture_object* obj, const void* pixels, u8 preset);
u32 GsTexObjSetClut(texture_object* obj, u32 colours, const void* data);

u32 GsTexGetFormat(const texture_object* obj);
u32 GsTexGetWrapS(const texture_object* obj);
u32 GsTexGetWrapT(const texture_object* obj);
u32 GsTexGetWidth(const texture_object* obj);
u32 GsTexGetHeight(const texture_object* obj);
// How much of the texture the GS samples the image fills, across and down:
// the GS samples a power-of-two texture, so an image of another size fills
// only its first part (1 for a power of two, and for no texture).
void gs_tex_obj_span(const texture_object* obj, f32* across, f32* down);
// The pixels of a 32-bit texture, the palette-first buffer otherwise.
void* GsTexGetData(const texture_object* obj);
// Always 0: callers choose filters without mipmaps.
u8 GsTexGetMipmap(const texture_object* obj);
// Bytes of a 4-bit image with its palette.
u32 GsTexCalcSize(u32 w, u32 h);
// Nothing to do: images are read from main memory whenever they are uploaded.
void GsTexInvalidateAll();

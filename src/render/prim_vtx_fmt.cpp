/*
 * Fills the table in gx that gives each attribute of a vertex format its count code, component
 * type and fraction bits. The default lists end with GX_VA_NULL and are applied entry by entry
 * through GXSetVtxAttrFmt. Attributes that a list leaves out keep their earlier setting.
 */
#include "render/prim.h"

namespace {

// These are count codes, not numbers of components: prim_vtx_format_check turns them into 3 for
// position and normal, 4 for colour and 2 for texture coordinates.
constexpr u32 POS_XYZ = 1, NRM_XYZ = 0, CLR_RGBA = 1, TEX_ST = 1;

constexpr gx_vtx_attr_fmt_entry format0[] = {
    {GX_VA_POS, POS_XYZ, GX_F32, 0},     {GX_VA_NRM, NRM_XYZ, GX_F32, 0},
    {GX_VA_CLR0, CLR_RGBA, GX_RGBA8, 0}, {GX_VA_TEX0, TEX_ST, GX_F32, 0},
    {GX_VA_TEX0 + 1, TEX_ST, GX_F32, 0}, {GX_VA_TEX0 + 2, TEX_ST, GX_F32, 0},
    {GX_VA_TEX0 + 3, TEX_ST, GX_F32, 0}, {GX_VA_TEX0 + 4, TEX_ST, GX_F32, 0},
    {GX_VA_TEX0 + 5, TEX_ST, GX_F32, 0}, {GX_VA_TEX0 + 6, TEX_ST, GX_F32, 0},
    {GX_VA_TEX0 + 7, TEX_ST, GX_F32, 0}, {GX_VA_NULL, 0, 0, 0},
};

// The compact format of model data: 16-bit fixed point.
constexpr gx_vtx_attr_fmt_entry format1[] = {
    {GX_VA_POS, POS_XYZ, GX_S16, 13},     {GX_VA_NRM, NRM_XYZ, GX_S16, 14},
    {GX_VA_CLR0, CLR_RGBA, GX_RGBA8, 0},  {GX_VA_TEX0, TEX_ST, GX_S16, 13},
    {GX_VA_TEX0 + 1, TEX_ST, GX_S16, 13}, {GX_VA_TEX0 + 2, TEX_ST, GX_S16, 13},
    {GX_VA_TEX0 + 3, TEX_ST, GX_F32, 0},  {GX_VA_TEX0 + 4, TEX_ST, GX_F32, 0},
    {GX_VA_TEX0 + 5, TEX_ST, GX_F32, 0},  {GX_VA_TEX0 + 6, TEX_ST, GX_F32, 0},
    {GX_VA_TEX0 + 7, TEX_ST, GX_F32, 0},  {GX_VA_NULL, 0, 0, 0},
};

constexpr gx_vtx_attr_fmt_entry format7[] = {
    {GX_VA_POS, POS_XYZ, GX_F32, 0},
    {GX_VA_TEX0, TEX_ST, GX_F32, 0},
    {GX_VA_NULL, 0, 0, 0},
};

} // namespace

void GXSetVtxAttrFmt(u32 fmt, u32 attr, u32 count, u32 type, u8 frac) {
    // An index outside the table is ignored without an error.
    if (fmt >= GX_VTX_FORMATS || attr >= GX_VA_COUNT) return;
    gx->vtx_fmt[fmt][attr] = {count, type, frac};
}

void GXSetVtxAttrFmtv(u32 fmt, const gx_vtx_attr_fmt_entry* list) {
    // Without the end marker this would read past the list.
    for (; list->attr != GX_VA_NULL; ++list)
        GXSetVtxAttrFmt(fmt, list->attr, list->count, list->type, list->frac);
}

void prim_vtx_fmt_defaults() {
    GXSetVtxAttrFmtv(0, format0);
    GXSetVtxAttrFmtv(1, format1);
    GXSetVtxAttrFmtv(7, format7);
}

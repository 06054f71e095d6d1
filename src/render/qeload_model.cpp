// GMA model sets: their checks, relocation and texture binding.
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/dma/vif1.h"
#include "platform/stop/ee_fatal.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/gs_vu1_program.h"
#include "render/qedisp.h"
#include "render/qeload.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Display lists are DMA packets: they start and end on quadwords, and a tag
// and its data are whole quadwords.
constexpr u32 LIST_ALIGN = 16;
constexpr u8 NO_MATRIX = 255;
constexpr u32 EXT_HEADER = 32;

char invalid_model_name[] = "Invalid Model";

u32 ext_word(const gcmf_mesh* mesh, u32 at) {
    u32 v;
    std::memcpy(&v, reinterpret_cast<const u8*>(mesh) + sizeof(gcmf_mesh) + at, 4);
    return v;
}

u32 list_bytes(const gcmf_mesh* mesh, u32 list) {
    return mesh->list_mask & (1u << list) ? mesh->list_size[list] : 0;
}

// The header and the display lists; then the extension block, if any.
u64 lists_end(const gcmf_mesh* mesh) {
    return sizeof(gcmf_mesh) + u64(list_bytes(mesh, 0)) + list_bytes(mesh, 1);
}

u64 mesh_bytes(const gcmf_mesh* mesh) {
    u64 size = lists_end(mesh);
    if (mesh->list_mask & GCMF_LIST_EXT) {
        u32 ext = u32(size) - sizeof(gcmf_mesh);
        size += EXT_HEADER + u64(ext_word(mesh, ext + 8)) + ext_word(mesh, ext + 12);
    }
    return size;
}

void check_matrix_ids(const reloc_image* img, const u8* ids, u32 matrices, const char* what) {
    for (u32 slot = 0; slot < 8; ++slot) {
        if (ids[slot] != NO_MATRIX && ids[slot] >= matrices) {
            reloc_fail(img, "%s: slot %u names matrix %u of %u", what, slot + 1, ids[slot],
                       matrices);
        }
    }
}

// The drawing back end has vector-unit programs for a few vertex layouts
// only, and for fewer of them under an environment map: a mesh no program
// draws is refused here, naming its file, not when it is first drawn.
void check_mesh_program(const reloc_image* img, gcmf_model* m, const gcmf_mesh* mesh) {
    const u32 mask = mesh->attr_mask;
    if (!gs_vu1_serves(mask, 0)) {
        reloc_fail(img, "no vector-unit program draws vertex attributes 0x%x", mask);
    }
    if (mesh->layer_count == 0) return;
    const gcmf_texture& desc = m->textures()[mesh->texture_index];
    if ((desc.flags & GCMF_TEX_ENVIRONMENT) && !(desc.flags & GCMF_TEX_NONE) &&
        !gs_vu1_serves(mask, QEDISP_TEXGEN_ENVIRONMENT)) {
        reloc_fail(img,
                   "no vector-unit program draws vertex attributes 0x%x under the "
                   "environment map of texture descriptor %u",
                   mask, mesh->texture_index);
    }
}

void check_mesh_fields(reloc_image* img, const gcmf_model* m, const gcmf_mesh* mesh) {
    if (mesh->layer_count && mesh->texture_index >= m->texture_count) {
        reloc_fail(img, "uses texture descriptor %u of %u", mesh->texture_index, m->texture_count);
    }
    if (m->flags & GCMF_MULTI_MATRIX) {
        check_matrix_ids(img, mesh->matrix_ids, m->matrix_count, "matrix ids");
    }
}

// Strips of one list: {count, count vertex-record offsets} filling the
// list's words exactly, each offset naming a record of the vertex buffer.
void check_strips(const reloc_image* img, const u32* words, u32 count, u32 vertices) {
    for (u32 at = 0; at < count;) {
        u32 n = words[at++];
        if (n > count - at) reloc_fail(img, "a strip of %u vertices runs past its list", n);
        for (u32 i = 0; i < n; ++i, ++at) {
            u32 off = words[at];
            if (off % 16 != 0 || u64(off) + GCMF_VERTEX_SIZE > u64(vertices) * GCMF_VERTEX_SIZE) {
                reloc_fail(img, "a strip names a vertex at byte %u of a buffer of %u vertices", off,
                           vertices);
            }
        }
    }
}

// A display list is a DMA packet the draw calls in place: tags whose data
// follows them (cnt), closed by the return tag that is its last part. Any
// other tag would send the DMA controller to an address the file chose, and a
// count running past the list would send the bytes behind it. Each tag's VIF
// codes and data are walked as VIF1 will run them, so that a list the
// emulation cannot carry out is refused here, naming the file, and not in
// the middle of a frame.
void check_display_list(const reloc_image* img, const u8* list, u32 bytes, u32 which) {
    vif1_list_state vif;
    vif.input_qwords = GS_VU1_BATCH_INPUT_QWORDS;
    vif.state_qwords = GS_VU1_STATE_QWORDS;
    for (u32 at = 0; at < bytes;) {
        u64 tag;
        std::memcpy(&tag, list + at, 8);
        const u32 id = u32(tag >> 28) & 7;
        const u64 end = at + LIST_ALIGN + u64(tag & 0xffff) * LIST_ALIGN;
        if (id != DMA_TAG_CNT && id != DMA_TAG_RET) {
            reloc_fail(img, "display list %u: the DMA tag at byte %u (id %u) is not a data tag",
                       which, at, id);
        }
        if (end > bytes) {
            reloc_fail(img, "display list %u: the DMA tag at byte %u carries %u quadwords past "
                       "its %u bytes", which, at, u32(tag & 0xffff), bytes);
        }
        // The tag's two VIF codes and its data reach VIF1 as one stream.
        u32 words[2];
        std::memcpy(words, list + at + 8, 8);
        std::vector<u32> stream(words, words + 2);
        stream.resize(2 + size_t(tag & 0xffff) * 4);
        if (stream.size() > 2) std::memcpy(stream.data() + 2, list + at + LIST_ALIGN, (stream.size() - 2) * 4);
        char why[160];
        if (!vif1_list_runs(stream.data(), u32(stream.size()), 2, &vif, why, sizeof why))
            reloc_fail(img, "display list %u: the DMA tag at byte %u: %s", which, at, why);
        if (id == DMA_TAG_RET) {
            if (end != bytes) {
                reloc_fail(img, "display list %u returns at byte %u of %u", which, at, bytes);
            }
            return;
        }
        at = u32(end);
    }
    reloc_fail(img, "display list %u (%u bytes) does not end with a return tag", which, bytes);
}

// Returns where its parts end: not before the model does.
u64 check_effective(reloc_image* img, const char* name, gcmf_model* m, u64 at) {
    auto* head = reinterpret_cast<gcmf_effective_header*>(
        reloc_span(img, at, sizeof(gcmf_effective_header), LIST_ALIGN, "effective header"));
    reloc_claim_span(img, at, sizeof(gcmf_effective_header), "effective header");
    u32 meshes = u32(m->layer1_count) + m->layer2_count;
    u64 meshes_at = at + sizeof(gcmf_effective_header);
    auto* mesh = reinterpret_cast<gcmf_mesh*>(
        reloc_span(img, meshes_at, u64(meshes) * sizeof(gcmf_mesh), 16, "meshes"));
    reloc_claim_span(img, meshes_at, u64(meshes) * sizeof(gcmf_mesh), "meshes");
    u32 n = head->vertex_count;
    u64 buffers = 2 * u64(n) * GCMF_VERTEX_SIZE;
    const u8* buffer =
        reloc_span(img, at + head->vertex_buffer_offset, buffers, 16, "vertex buffers");
    // The skinning pass writes the buffers at every draw.
    reloc_claim_span(img, at + head->vertex_buffer_offset, buffers, "vertex buffers");
    u64 strip_words = 0;
    for (u32 i = 0; i < meshes; ++i)
        strip_words += u64(list_bytes(&mesh[i], 0)) + list_bytes(&mesh[i], 1);
    const u32* words = reinterpret_cast<const u32*>(
        reloc_span(img, at + head->strip_offset, strip_words * 4, 4, "strip lists"));
    reloc_claim_span(img, at + head->strip_offset, strip_words * 4, "strip lists");
    for (u32 i = 0; i < meshes; ++i) {
        reloc_context(img, "model \"%s\", mesh %u", name, i);
        check_mesh_fields(img, m, &mesh[i]);
        check_mesh_program(img, m, &mesh[i]);
        for (u32 list = 0; list < 2; ++list) {
            u32 count = list_bytes(&mesh[i], list);
            check_strips(img, words, count, n);
            words += count;
        }
    }
    reloc_context(img, "model \"%s\"", name);
    if (m->flags & GCMF_SKINNED) {
        u64 influences = 0;
        for (u32 v = 0; v < n; ++v) {
            auto count = s8(buffer[v * GCMF_VERTEX_SIZE + GCMF_VERTEX_INFLUENCES]);
            if (count < 0) reloc_fail(img, "vertex %u has %d skinning influences", v, count);
            influences += u32(count);
        }
        reloc_span(img, at + head->skin_source_offset, influences * GCMF_INFLUENCE_SIZE, 4,
                   "skinning source");
        reloc_claim_span(img, at + head->skin_source_offset, influences * GCMF_INFLUENCE_SIZE,
                         "skinning source");
        // The skin table: one s16 per matrix of the model.
        reloc_span(img, at + head->skin_data_offset, u64(m->matrix_count) * 2, 4, "skinning data");
    }
    // The skinning data's length is its own (the file gives none): it may
    // run to the model's end.
    return UINT64_MAX;
}

// Returns the end of its last mesh.
u64 check_plain(reloc_image* img, const char* name, gcmf_model* m, u64 at) {
    u32 meshes = u32(m->layer1_count) + m->layer2_count;
    for (u32 i = 0; i < meshes; ++i) {
        reloc_context(img, "model \"%s\", mesh %u", name, i);
        auto* mesh =
            reinterpret_cast<gcmf_mesh*>(reloc_span(img, at, sizeof(gcmf_mesh), 16, "header"));
        check_mesh_fields(img, m, mesh);
        for (u32 list = 0; list < 2; ++list) {
            if (list_bytes(mesh, list) % LIST_ALIGN != 0) {
                reloc_fail(img, "display list %u has %u bytes, not whole quadwords", list,
                           list_bytes(mesh, list));
            }
        }
        if (mesh->list_mask & GCMF_LIST_EXT) {
            reloc_span(img, at + lists_end(mesh), EXT_HEADER, 4, "extension block");
        }
        u64 size = mesh_bytes(mesh);
        u8* lists = reloc_span(img, at, size, 16, "mesh with its display lists");
        reloc_claim_span(img, at, size, "mesh with its display lists");
        check_mesh_program(img, m, mesh);
        lists += sizeof(gcmf_mesh);
        for (u32 list = 0; list < 2; ++list) {
            if (!(mesh->list_mask & (1u << list))) continue;
            check_display_list(img, lists, mesh->list_size[list], list);
            lists += mesh->list_size[list];
        }
        at += size;
    }
    return at;
}

// The name block holds the models' names, each named by its entry (an
// empty slot keeps its own). A name no entry names was left by a lost name
// offset, which gave its model another's name: the ape finds its parts by
// name and would go without one. Zeros (the padding before the models) are
// no name. `named`: the entries' name offsets as the file gives them.
void check_names_named(const reloc_image* img, std::vector<u32> named, u64 names, u64 base) {
    std::sort(named.begin(), named.end());
    const u64 end = std::min<u64>(base, img->size);
    for (u64 at = names; at < end;) {
        const char* text = reinterpret_cast<const char*>(img->base + at);
        const void* nul = std::memchr(text, 0, img->size - at);
        const u64 length = nul ? u64(static_cast<const char*>(nul) - text) : img->size - at;
        if (length != 0 && !std::binary_search(named.begin(), named.end(), at - names)) {
            reloc_fail(img, "the name \"%.*s\" at offset %llu is no model's: a name offset was "
                       "lost", int(std::min<u64>(length, 64)), text,
                       static_cast<unsigned long long>(at));
        }
        at += length + 1;
    }
}

struct model_extent {
    u64 at, parts_end;
    const char* name;
};

// A model's parts fill its bytes up to the next model (or the file's end)
// but for the zeros that pad it: data after them is a mesh, a list or a
// block no count or size names any more (a lost mesh count would draw the
// model without its meshes).
void check_models_whole(reloc_image* img, std::vector<model_extent> models) {
    std::sort(models.begin(), models.end(),
              [](const model_extent& a, const model_extent& b) { return a.at < b.at; });
    for (size_t i = 0; i < models.size(); ++i) {
        const u64 limit = i + 1 < models.size() ? models[i + 1].at : img->size;
        for (u64 at = models[i].parts_end; at < limit; ++at) {
            if (img->base[at] == 0) continue;
            reloc_context(img, "model \"%s\"", models[i].name);
            reloc_fail(img, "byte %llu after its parts (which end at %llu) holds data no count "
                       "or size names: one is lost", static_cast<unsigned long long>(at),
                       static_cast<unsigned long long>(models[i].parts_end));
        }
    }
}

} // namespace

u32 gcmf_mesh_size(const gcmf_mesh* mesh) {
    return u32(mesh_bytes(mesh));
}

u64 gcmf_check_model(reloc_image* img, u64 offset, const char* name) {
    reloc_context(img, "model \"%s\"", name);
    auto* m =
        reinterpret_cast<gcmf_model*>(reloc_span(img, offset, sizeof(gcmf_model), 16, "header"));
    if (m->magic != GCMF_MAGIC) reloc_fail(img, "no GCMF mark (0x%08x)", m->magic);
    // Every part the load writes (header, descriptors, meshes) or reads as
    // one thing is claimed, so no part can lie on another: a second
    // reference to the model is refused the same way.
    reloc_claim_span(img, offset, sizeof(gcmf_model), "model");
    // The bounding sphere and box reach the view tests and the depth sort
    // of every draw: a NaN there would cull, sort and scale by nothing.
    reloc_numbers(img, m->centre, 3, "bounding-sphere centre");
    reloc_numbers(img, &m->radius, 1, "bounding-sphere radius");
    reloc_numbers(img, &m->box[0][0], 8, "bounding box");
    u64 at = offset + sizeof(gcmf_model);
    u64 descriptors = u64(m->texture_count) * sizeof(gcmf_texture);
    reloc_span(img, at, descriptors, 4, "texture descriptors");
    reloc_claim_span(img, at, descriptors, "texture descriptors");
    at += descriptors;
    auto* matrices = reinterpret_cast<const f32*>(
        reloc_span(img, at, u64(m->matrix_count) * 64, 4, "default matrices"));
    reloc_claim_span(img, at, u64(m->matrix_count) * 64, "default matrices");
    // They pose the meshes of a model drawn without matrices of its own.
    reloc_numbers(img, matrices, u32(m->matrix_count) * 16, "default matrices");
    if (m->flags & GCMF_MULTI_MATRIX) {
        check_matrix_ids(img, m->matrix_ids, m->matrix_count, "default matrix ids");
    }
    const u64 meshes_end = gcmf_is_effective(m->flags)
                               ? check_effective(img, name, m, offset + m->mesh_offset)
                               : check_plain(img, name, m, offset + m->mesh_offset);
    return std::max(at + u64(m->matrix_count) * 64, meshes_end);
}

void qedisp_load_model_set(gma_model_set* header, u8* file, u32 length, tpl_set* tpl,
                           const char* name) {
    reloc_image img;
    reloc_begin(&img, name, file, length);
    reloc_context(&img, "model table");
    const u32* words = reloc_array<u32>(&img, 0, 2, "header");
    u32 count = words[0];
    u64 base = words[1];
    gma_entry* entries = reloc_array<gma_entry>(&img, 8, count, "model table");
    // The table's words become pointers: no model may lie on them.
    reloc_claim_span(&img, 0, 8 + 8 * u64(count), "model table");
    u64 names = 8 + 8 * u64(count);
    reloc_span(&img, base, 0, 1, "model base");
    header->count = count;
    header->model_base = file + base;
    header->entries = entries;
    header->names = reinterpret_cast<char*>(file + names);
    header->last = 0;
    std::vector<u32> named(count);
    for (u32 i = 0; i < count; ++i)
        named[i] = entries[i].name.addr;
    std::vector<model_extent> extents;
    for (u32 i = 0; i < count; ++i) {
        gma_entry& e = entries[i];
        if (e.model.addr == GMA_EMPTY_SLOT) {
            e.model = nullptr;
            e.name = invalid_model_name;
            continue;
        }
        reloc_context(&img, "model %u", i);
        u64 name_at = names + e.name.addr;
        auto* model_name = const_cast<char*>(reloc_string(&img, name_at, "name"));
        // Models may share a name; no model may lie on one.
        reloc_share_span(&img, name_at, std::strlen(model_name) + 1, "name");
        u64 model_at = base + e.model.addr;
        extents.push_back({model_at, gcmf_check_model(&img, model_at, model_name), model_name});
        auto* model = reinterpret_cast<gcmf_model*>(file + model_at);
        e.name = model_name;
        e.model = model;
        gcmf_clear_runtime(model);
        qedisp_init_model_textures(model, tpl, nullptr, model_name, name);
    }
    if (count == 0) {
        // A set of no models loads as empty (what is asked of it is warned
        // of then) and ends at its model base; models past it say the count
        // was lost.
        if (length > base)
            ee_warning("%s: a file of 0 models holds %llu bytes of models; they are left out",
                       name, static_cast<unsigned long long>(length - base));
        return;
    }
    reloc_context(&img, "name block");
    check_names_named(&img, std::move(named), names, base);
    check_models_whole(&img, std::move(extents));
}

void gcmf_clear_runtime(gcmf_model* model) {
    model->flags &= ~GCMF_PACKETS_BUILT;
    model->texobjs = nullptr;
    model->vertex_buffer_select = 0;
    u8* at = reinterpret_cast<u8*>(model) + model->mesh_offset;
    bool effective = gcmf_is_effective(model->flags);
    if (effective) at += sizeof(gcmf_effective_header);
    for (u32 i = 0; i < u32(model->layer1_count) + model->layer2_count; ++i) {
        auto* mesh = reinterpret_cast<gcmf_mesh*>(at);
        mesh->flags &= ~(GCMF_MESH_UNTEXTURED | GCMF_MESH_VERTEX_COLOURS);
        if (effective) {
            for (u32 list = 0; list < 2; ++list) {
                mesh->packet0[list] = nullptr;
                mesh->packet1[list] = nullptr;
                mesh->packet_size[list] = 0;
            }
        }
        at += effective ? sizeof(gcmf_mesh) : gcmf_mesh_size(mesh);
    }
}

u8* qedisp_init_model_textures(gcmf_model* model, tpl_set* tpl, u8* buffer, const char* name,
                               const char* file) {
    if (!tpl) model->texture_count = 0;
    u32 count = model->texture_count;
    u8* end = buffer;
    texture_object* objs = nullptr;
    if (count) {
        u32 bytes = count * sizeof(texture_object);
        if (buffer) {
            objs = reinterpret_cast<texture_object*>(buffer);
            end = buffer + bytes;
        } else {
            objs = static_cast<texture_object*>(qeCallAlloc(bytes));
        }
        if (!objs) {
            OSReport("Error <%s>\n", name);
            OSPanic("qedisp", __LINE__, "not enough texobj memory.");
        }
        // Objects a descriptor leaves without an image are freed with the
        // others: they must bind nothing.
        for (u32 i = 0; i < count; ++i)
            objs[i] = texture_object{TEX_CACHE_NONE, 0, 0, 0, {}, 0, 0};
    }
    model->texobjs = objs;
    gcmf_texture* desc = model->textures();
    for (u32 i = 0; i < count; ++i) {
        gcmf_texture& d = desc[i];
        d.texobj = &objs[i];
        const tpl_entry* entry = d.tpl_index < tpl->count ? &tpl->entries[d.tpl_index] : nullptr;
        // A texture the model draws with must be in its set: a set that lost
        // its pictures (cut short, its entries emptied) is refused rather
        // than drawn as a world without pictures. Either file may be the
        // damaged one: the model's file is named first, the set's after.
        if (!(d.flags & GCMF_TEX_NONE)) {
            const char* set_name = qeTextureName(tpl);
            if (!set_name) set_name = "the model's texture set";
            if (!entry) {
                OSPanicReason("qedisp", __LINE__,
                              "%s: model <%s> uses texture %u, but %s holds %u textures", file,
                              name, d.tpl_index, set_name, tpl->count);
            }
            if ((entry->format & TPL_FORMAT_EMPTY) || entry->width == 0 || entry->height == 0) {
                OSPanicReason("qedisp", __LINE__,
                              "%s: model <%s> uses texture %u, but it has no picture in %s", file,
                              name, d.tpl_index, set_name);
            }
        }
        qeInitTextureIfNeeded(&d, entry, tpl);
        if (!(d.flags & GCMF_TEX_NONE) && !d.texobj) {
            OSReport("Warning: texture init : model <%s> use texno <%d> in tpl invalid.\n", name,
                     d.tpl_index);
        }
    }

    u8* at = reinterpret_cast<u8*>(model) + model->mesh_offset;
    bool effective = gcmf_is_effective(model->flags);
    if (effective) {
        reinterpret_cast<gcmf_effective_header*>(at)->model_flags = model->flags;
        at += sizeof(gcmf_effective_header);
    }
    for (u32 i = 0; i < u32(model->layer1_count) + model->layer2_count; ++i) {
        auto* mesh = reinterpret_cast<gcmf_mesh*>(at);
        if (!tpl) mesh->layer_count = 0;
        if (mesh->attr_mask & GX_VA_CLR0_BIT) mesh->flags |= GCMF_MESH_VERTEX_COLOURS;
        if (mesh->layer_count == 0) mesh->flags |= GCMF_MESH_UNTEXTURED;
        at += effective ? sizeof(gcmf_mesh) : gcmf_mesh_size(mesh);
    }
    return end;
}

void qeInitTextureIfNeeded(gcmf_texture* desc, const tpl_entry* entry, tpl_set* tpl) {
    if ((desc->flags & GCMF_TEX_NONE) || !entry) {
        desc->texobj = nullptr;
        return;
    }
    qeInitTexture(desc, entry, tpl);
}

void qeInitTexture(gcmf_texture* desc, const tpl_entry* entry, tpl_set* tpl) {
    u8* image = tpl->file + entry->offset;
    if ((entry->format & TPL_FORMAT_EMPTY) || entry->width == 0 || entry->height == 0) {
        OSReport("invalid texture!\n");
        desc->texobj = nullptr;
        return;
    }
    u32 flags = desc->flags;
    auto wrap_of = [](u32 field) { return (field & 3) == 2 ? GX_MIRROR : GX_REPEAT; };
    u32 wrap_s = wrap_of(flags >> GCMF_TEX_WRAP_S_SHIFT);
    u32 wrap_t = wrap_of(flags >> GCMF_TEX_WRAP_T_SHIFT);
    u32 levels = qeCalcMipLevels(entry->width, entry->height);
    u32 max_level = (flags >> GCMF_TEX_MAX_LEVEL_SHIFT) & 15;
    if (levels == 255) {
        OSReport("Warning: texture init : %dx%d texture not support repeat or mirror.\n",
                 entry->width, entry->height);
        wrap_s = wrap_t = GX_CLAMP;
        max_level = 0;
    } else if (max_level == 15 || max_level > levels) {
        max_level = levels;
    }
    // Never more levels than the file holds.
    u32 held = entry->levels > 1 ? entry->levels - 1u : 0u;
    if (max_level > held) max_level = held;
    bool mipmapped = max_level > 0;
    GsTexObjInit(desc->texobj, image, entry->width, entry->height, entry->format & TPL_FORMAT_MASK,
                 wrap_s, wrap_t, mipmapped, entry);
    desc->image = image;
    u32 min_filter, mag_filter;
    if (flags & GCMF_TEX_NEAREST) {
        min_filter = mipmapped ? GX_NEAR_MIP_LIN : GX_NEAR_MIP_NEAR;
        mag_filter = GX_NEAR;
    } else {
        min_filter = mipmapped ? GX_LIN_MIP_LIN : GX_LIN_MIP_NEAR;
        mag_filter = GX_LINEAR;
    }
    GsTexSetFilter(desc->texobj, min_filter, mag_filter, 0.0f, f32(max_level),
                   f32(desc->lod_bias) / 10.0f, (flags & GCMF_TEX_BIAS_CLAMP) != 0, 0,
                   desc->max_aniso);
}

u32 qeCalcMipLevels(u32 w, u32 h) {
    auto single_bit = [](u32 v) { return __builtin_popcount(v & 0x3ff) <= 1; };
    if (!single_bit(w) || !single_bit(h)) return 255;
    u32 side = w < h ? w : h;
    u32 levels = 0;
    for (; side > 4; side >>= 1)
        ++levels;
    return levels;
}

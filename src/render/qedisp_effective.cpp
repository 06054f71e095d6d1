// Effective models: vertices in two vertex buffers of 96-byte records inside
// the model, strips naming records by offset, packets built from the strips
// over each buffer at the model's first draw and replayed afterwards, and
// the skinning pass that writes this frame's buffer while the back end may
// still read last frame's.
#include "core/os/os.h"
#include "platform/ee/ptr32.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gs_packet.h"
#include "render/gs_record.h"
#include "render/gx_state.h"
#include "render/qedisp.h"

#include <bit>
#include <cstdio>
#include <initializer_list>
#include <cstring>

namespace {

// Packets live in OS heap 1 and are freed with the model.
constexpr s32 PACKET_HEAP = 1;
// Models with this many vertices or more build no packets, so qedisp_draw_effective finds null
// packets for their lists and draws nothing for them.
constexpr u32 MAX_VERTEX_RECORDS = 65536;
// With the GIF tag, a full batch takes at most 1 + 36 * 6 = 217 quadwords of vector-unit memory,
// so raising this number or adding an attribute raises that footprint.
constexpr u32 BATCH_VERTICES = 36;
constexpr u32 STRIP_OVERLAP = 2;
constexpr u32 QWORD = 16;

// Record offsets of the attributes a packet carries, in the order the
// vector-unit programs read them.
constexpr u32 REC_POSITION = 0;
constexpr u32 REC_NORMAL = 16;
static_assert(REC_NORMAL == REC_POSITION + 16, "one reference carries both");
constexpr u32 REC_COLOUR = 80;
constexpr u32 REC_TEX[3] = {32, 48, 64};

// Gives the vector-unit quadwords one vertex fills, from 2 (position and normal) to 6 (with colour
// and three texture coordinates). The packet size and the unpack addresses both derive from it, so
// it has to agree with the references qedisp_build_packet emits.
u32 quadwords_per_vertex(u32 mask) {
    u32 n = 2; // position and normal
    if (mask & VU1_ATTR_COLOUR0) ++n;
    for (u32 bit : {VU1_ATTR_TEX0, VU1_ATTR_TEX1, VU1_ATTR_TEX2})
        n += (mask & bit) ? 1 : 0;
    return n;
}

// Calls fn (first, count) for each batch of a strip of n vertices.
template <class F> void for_each_batch(u32 n, F fn) {
    if (n == 0) return;
    // Neighbouring batches share two vertices, because a triangle strip restarted in a new batch
    // needs the last two again to continue. A strip of 80 gives (0, 36), (34, 36) and (68, 12).
    // The step of 34 is even, so the alternating winding of the strip carries on unchanged.
    for (u32 start = 0;; start += BATCH_VERTICES - STRIP_OVERLAP) {
        u32 count = n - start < BATCH_VERTICES ? n - start : BATCH_VERTICES;
        fn(start, count);
        if (start + count >= n) return;
    }
}

// Appends one quadword and moves the caller's pointer. For a DMA tag, the low half is the tag
// itself and the high half holds two VIF codes, the first in its lower 32 bits.
void put_qword(u8*& out, u64 lo, u64 hi) {
    std::memcpy(out, &lo, 8);
    std::memcpy(out + 8, &hi, 8);
    out += QWORD;
}

// The second buffer follows the first directly, vertex_count records further on. A value of which
// other than 1 means the first.
u8* vertex_buffer(gcmf_effective_header* head, u32 which) {
    u8* buffer0 = reinterpret_cast<u8*>(head) + head->vertex_buffer_offset;
    return which == 1 ? buffer0 + head->vertex_count * GCMF_VERTEX_SIZE : buffer0;
}

gcmf_effective_header* effective_header(gcmf_model* model) {
    return reinterpret_cast<gcmf_effective_header*>(reinterpret_cast<u8*>(model) +
                                                    model->mesh_offset);
}

gcmf_mesh* effective_meshes(gcmf_model* model) {
    return reinterpret_cast<gcmf_mesh*>(effective_header(model) + 1);
}

// A list missing from list_mask has no words in the strip data, whatever its list_size says, so it
// must count as 0 when stepping over meshes.
u32 list_words(const gcmf_mesh* mesh, u32 list) {
    return mesh->list_mask & (1u << list) ? mesh->list_size[list] : 0;
}

// Checks the meshes of both layers, so the model counts as built only once the lists of both have
// their packets. Testing packet0 is enough because build_list_packets stores the pair together.
bool all_packets_built(gcmf_model* model) {
    gcmf_mesh* mesh = effective_meshes(model);
    for (u32 i = 0; i < u32(model->layer1_count) + model->layer2_count; ++i) {
        for (u32 l = 0; l < 2; ++l) {
            if ((mesh[i].list_mask & (1u << l)) && !mesh[i].packet0[l]) return false;
        }
    }
    return true;
}

void build_list_packets(gcmf_mesh* mesh, u32 list, const u32* strips, gcmf_effective_header* head,
                        const char* what) {
    u32 words = mesh->list_size[list];
    // One size serves both packets: it depends on the strips and the attribute mask, not on which
    // vertex buffer the references point into.
    u32 size = qedisp_packet_size(strips, words, mesh->attr_mask);
    auto* p0 = static_cast<u8*>(OSAllocFromHeap(PACKET_HEAP, size));
    auto* p1 = static_cast<u8*>(OSAllocFromHeap(PACKET_HEAP, size));
    if (!p0 || !p1) {
        OSPanic("qedisp", __LINE__, "no memory in heap %d for the %u-byte packets of %s\n",
                PACKET_HEAP, size, what);
    }
    qedisp_build_packet(p0, strips, words, mesh->attr_mask, vertex_buffer(head, 0));
    qedisp_build_packet(p1, strips, words, mesh->attr_mask, vertex_buffer(head, 1));
    mesh->packet0[list] = p0;
    mesh->packet1[list] = p1;
    mesh->packet_size[list] = size;
}

} // namespace

// A packet holds no vertex data: per vertex it refers to the record's
// position and normal (one DMA ref of two quadwords) and to each further
// attribute (one ref each), so that what the skinning pass writes into the
// buffer is what the packet sends.
u32 qedisp_packet_size(const u32* strips, u32 words, u32 attr_mask) {
    // One DMA tag per reference, and position and normal share one, hence one less than the
    // quadwords. A mesh with colour and one texture coordinate has 4 quadwords but 3 tags, 48
    // bytes per vertex.
    u32 per_vertex = QWORD * (quadwords_per_vertex(attr_mask) - 1);
    u32 size = 2 * QWORD; // the primitive sign
    // The list is a run of strips, each a vertex count followed by that many record offsets, and
    // words must end on a strip boundary. A single strip of 3 with 48 bytes per vertex gives 32 +
    // (32 + 144 + 16) + 16 = 240 bytes. This sum has to follow every put_qword in
    // qedisp_build_packet, which writes without checking for room.
    for (u32 at = 0; at < words;) {
        u32 n = strips[at++];
        for_each_batch(n, [&](u32, u32 count) { size += 2 * QWORD + count * per_vertex + QWORD; });
        at += n;
    }
    return size + QWORD; // the ret tag
}

u32 qedisp_build_packet(u8* out, const u32* strips, u32 words, u32 attr_mask, const u8* buffer) {
    u8* start = out;
    const u32 per_vertex = quadwords_per_vertex(attr_mask);
    const bool st = (attr_mask & (VU1_ATTR_TEX0 | VU1_ATTR_TEX1 | VU1_ATTR_TEX2)) != 0;
    // Register list of the GIF tag, four bits per register, in the order each vertex outputs them.
    // Without texture coordinates ST drops out and the register count in the tag falls from 3 to
    // 2.
    const u64 regs = st ? u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8
                        : u64(GS_RGBAQ) | u64(GS_XYZF2) << 4;
    // This unpack goes to a fixed address, unlike the batch data below, which is placed relative
    // to TOPS, the current half of the double buffer.
    put_qword(out, dma_tag(DMA_TAG_CNT, 1),
              u64(vif_stcycl(1, 1)) | u64(vif_unpack(VIF_V4_32, 1, VU1_PRIM_SIGN)) << 32);
    put_qword(out, std::bit_cast<u32>(-1.0f), 0);
    for (u32 at = 0; at < words;) {
        u32 n = strips[at++];
        const u32* offsets = strips + at;
        for_each_batch(n, [&](u32 first, u32 count) {
            put_qword(out, dma_tag(DMA_TAG_CNT, 1),
                      u64(vif_stcycl(1, 1)) | u64(vif_unpack(VIF_V4_32, 1, 0, VIF_UNPACK_TOPS))
                                                  << 32);
            // The GIF tag lands at quadword 0 of the batch, which is why vertex data starts at 1.
            // Its loop count is the number of vertices in this batch, not in the strip.
            put_qword(out, gs_giftag(count, 1, 1, GS_PRIM_TRISTRIP, GS_GIF_PACKED, st ? 3 : 2),
                      regs);
            for (u32 v = 0; v < count; ++v) {
                // The strip words are byte offsets into the vertex buffer, not vertex indices, so
                // they are added unscaled.
                u32 rec = addr32(buffer + offsets[first + v]);
                u32 to = 1 + v * per_vertex;
                auto ref = [&](u32 offset, u32 qwc) {
                    put_qword(out, dma_tag(DMA_TAG_REF, qwc, rec + offset),
                              u64(vif_unpack(VIF_V4_32, qwc, to, VIF_UNPACK_TOPS)) << 32);
                    // The destination advances by what was just sent, packing the attributes
                    // present without gaps. With four quadwords per vertex, vertex 2 starts at 1 +
                    // 2 * 4 = 9: position at 9, normal at 10, colour at 11 and texture coordinate
                    // at 12.
                    to += qwc;
                };
                ref(REC_POSITION, 2); // position and normal
                if (attr_mask & VU1_ATTR_COLOUR0) ref(REC_COLOUR, 1);
                for (u32 t = 0; t < 3; ++t) {
                    if (attr_mask & (VU1_ATTR_TEX0 << t)) ref(REC_TEX[t], 1);
                }
            }
            // An empty tag that just carries VIF codes: the flush waits for the previous batch to
            // finish, then the call starts the program on the data unpacked above.
            put_qword(out, dma_tag(DMA_TAG_CNT, 0),
                      u64(VIF_FLUSH) | u64(vif_mscal(VU1_BATCH_ENTRY)) << 32);
        });
        at += n;
    }
    put_qword(out, dma_tag(DMA_TAG_RET, 0), 0);
    return u32(out - start);
}

// Draws a range of meshes, building missing packets on the way. Strip data has no per-mesh offset,
// so the position is found by adding up the list sizes of the meshes in front.
void qedisp_draw_effective(gcmf_model* model, u32 first, u32 count) {
    gcmf_effective_header* head = effective_header(model);
    gcmf_mesh* meshes = effective_meshes(model);
    const bool use1 = model->vertex_buffer_select == 1;
    const bool may_build =
        !(model->flags & GCMF_PACKETS_BUILT) && head->vertex_count < MAX_VERTEX_RECORDS;
    // The strips of the meshes before the first one drawn.
    const u32* strips =
        reinterpret_cast<const u32*>(reinterpret_cast<u8*>(head) + head->strip_offset);
    for (u32 i = 0; i < first; ++i)
        strips += list_words(&meshes[i], 0) + list_words(&meshes[i], 1);

    for (u32 i = first; i < first + count; ++i) {
        gcmf_mesh* mesh = &meshes[i];
        // Worked out before drawing, so that a mesh skipped by its material still leaves strips at
        // the start of the next mesh.
        const u32* next = strips + list_words(mesh, 0) + list_words(mesh, 1);
        u32 flip = qedisp.cull_flip;
        // Zero stands for no culling. Otherwise the first list drawn uses mode c ^ 3 = 1 and the
        // following one mode 2; a cull_flip of 3 swaps them to 2 and 1.
        u32 c = mesh->flags & GCMF_MESH_DOUBLE_SIDED ? 0 : flip ^ 2;
        // Must be set before the material, since the unlit colour code reads this mask to see
        // whether the vertices have normals.
        gx->vtx_attr_mask = mesh->attr_mask;
        if (qedisp_mesh_material(mesh, model->textures())) {
            for (u32 l = 0; l < 2; ++l) {
                if (!(mesh->list_mask & (1u << l))) continue;
                GXSetCullMode(c ? c ^ 3 : 0);
                if (may_build && !mesh->packet0[l]) {
                    char what[48];
                    std::snprintf(what, sizeof what, "mesh %u, list %u", i, l);
                    build_list_packets(mesh, l, strips, head, what);
                }
                strips += mesh->list_size[l];
                // Uses the same selection test as qedisp_skin, so the packet drawn refers to the
                // buffer that pass wrote.
                u8* packet = use1 ? mesh->packet1[l].get() : mesh->packet0[l].get();
                if (packet) GsCallRecordedPacket(packet);
                if (c) c = flip ^ 1;
            }
        }
        strips = next;
        // qedisp_setup_material keeps a kind of 4 or 5 that it finds, so one left over from this
        // mesh would carry into the next.
        gx->texgen_kind = 0;
        gs_pkt_flush_then(VIF_NOP);
    }
    if (may_build && all_packets_built(model)) model->flags |= GCMF_PACKETS_BUILT;
}

// --- Skinning --------------------------------------------------------------------------

void qedisp_skin(gcmf_model* model) {
    gcmf_effective_header* head = effective_header(model);
    u32 count = model->matrix_count;
    if (count > qedisp.matrix_count || !qedisp.matrix_table) {
        OSPanic("qedisp", __LINE__, "a skinned model of %u matrices without a matrix pool\n",
                count);
    }
    // The matrices, gathered once (the scratch memory of the console).
    static mtx joints[256];
    for (u32 i = 0; i < count; ++i) {
        if (!qedisp.matrix_table[i]) {
            OSPanic("qedisp", __LINE__, "skinned model drawn before its matrix %u was set\n", i);
        }
        joints[i] = *qedisp.matrix_table[i];
    }
    u8* rec = vertex_buffer(head, model->vertex_buffer_select == 1 ? 1 : 0);
    // The influences of all vertices lie back to back in record order, and this pointer runs on
    // from one vertex to the next. Skipping a vertex without stepping over its influences would
    // shift every later one.
    const u8* source = reinterpret_cast<const u8*>(head) + head->skin_source_offset;
    for (u32 v = 0; v < head->vertex_count; ++v, rec += GCMF_VERTEX_SIZE) {
        // Read as signed: a count of zero or less consumes no influences and leaves the vertex at
        // the origin with a zero normal.
        auto influences = s8(rec[GCMF_VERTEX_INFLUENCES]);
        f32 pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
        for (s32 k = 0; k < influences; ++k, source += GCMF_INFLUENCE_SIZE) {
            f32 p[4], n[4], weight;
            u32 index;
            std::memcpy(p, source, 16);
            std::memcpy(n, source + 16, 16);
            std::memcpy(&index, source + 32, 4);
            std::memcpy(&weight, source + 36, 4);
            index &= 0xff;
            // An influence naming a matrix the model does not have moves nothing.
            if (index >= count) continue;
            const mtx& m = joints[index];
            for (u32 c = 0; c < 3; ++c) {
                // Row vector times matrix, with the translation in row 3. For a point at the
                // origin, weights 0.25 and 0.75 on matrices that move it 4 and 8 along x give 1 +
                // 6 = 7.
                pos[c] += weight * (p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c]);
                nrm[c] += n[0] * m[0][c] + n[1] * m[1][c] + n[2] * m[2][c];
            }
        }
        const f32 out_pos[4] = {pos[0], pos[1], pos[2], 0.0f};
        const f32 out_nrm[4] = {nrm[0], nrm[1], nrm[2], 0.0f};
        std::memcpy(rec + 0, out_pos, 16);
        std::memcpy(rec + 16, out_nrm, 16);
    }
}

// --- Getters ------------------------------------------------------------------------------

void* qedisp_get_skin(gcmf_model* model) {
    if (!(model->flags & GCMF_SKINNED)) {
        OSReport("Warning: not skinning model.\n");
        return nullptr;
    }
    gcmf_effective_header* head = effective_header(model);
    return reinterpret_cast<u8*>(head) + head->skin_data_offset;
}

// out needs room for matrix_count entries. In a model of 5 matrices, entry 2 keeps a value of 4,
// while 2 (itself), 7 and -3 all become -1.
bool qedisp_get_skin_table(gcmf_model* model, s16* out) {
    const auto* table = static_cast<const u8*>(qedisp_get_skin(model));
    if (!table) return false;
    const s32 n = model->matrix_count;
    for (s32 i = 0; i < n; ++i) {
        s16 k;
        std::memcpy(&k, table + 2 * i, 2);
        out[i] = (k < 0 || k >= n || k == i) ? s16(-1) : k;
    }
    return true;
}

gcmf_effective_header* qedisp_get_effective_header(gcmf_model* model) {
    if (!gcmf_is_effective(model->flags)) {
        OSReport("Warning: not effective model.\n");
        return nullptr;
    }
    return effective_header(model);
}

u8* qedisp_get_vertex_buffer(gcmf_model* model) {
    gcmf_effective_header* head = qedisp_get_effective_header(model);
    return head ? vertex_buffer(head, model->vertex_buffer_select == 1 ? 1 : 0) : nullptr;
}

// Inverts the test of qedisp_get_vertex_buffer, so for one value of vertex_buffer_select the two
// return different buffers.
u8* qedisp_get_vertex_buffer_other(gcmf_model* model) {
    gcmf_effective_header* head = qedisp_get_effective_header(model);
    return head ? vertex_buffer(head, model->vertex_buffer_select == 1 ? 0 : 1) : nullptr;
}

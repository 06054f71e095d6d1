/*
 * Turns model descriptions into the bytes of a GMA file. gma_build lays out the table and the
 * names, then appends what model_bytes returns for each filled slot; that function writes the
 * header, textures and matrices, and ends either in put_mesh for ready-made display lists or in
 * effective_bytes for indexed vertices. Display lists have to exist before that, so the sample
 * models first call gma_display_list. It drives the game's own encoder through the global graphics
 * state and two static buffers, so one call has to finish before the next begins.
 */
#include "gma/gma_writer.h"

#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_record.h"
#include "render/gs_vu1_program.h"
#include "render/gx_state.h"
#include "render/prim.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr u32 GCMF = 0x47434d46;
constexpr u32 EMPTY_SLOT = 0xffffffff;
constexpr size_t MODEL_HEADER = 96;
constexpr size_t TEXTURE_SIZE = 32;
constexpr size_t MATRIX_SIZE = 64;
constexpr size_t MESH_HEADER = 96;
constexpr size_t EFFECTIVE_HEADER = 32;
constexpr size_t VERTEX_RECORD = 96;
constexpr size_t INFLUENCE = 48;
constexpr size_t EXT_HEADER = 32;
constexpr u32 MULTI_MATRIX = 0x04;
constexpr u32 SKINNED = 0x08;
constexpr u32 EFFECTIVE = 0x18;

// Rounds v up to a multiple of a, which must not be 0: align(67, 32) is 98 / 32 * 32 = 96, and a
// value already on a boundary stays put.
size_t align(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

// The type of v decides how many bytes are written, so callers cast to the width of the field. The
// bytes must already exist in out, since nothing here grows it.
template <class T> void put(std::vector<u8>& out, size_t at, T v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

[[noreturn]] void bad(const gma_model& m, const std::string& why) {
    throw std::invalid_argument("GMA model \"" + m.name + "\": " + why);
}

template <class T> void put_all(std::vector<u8>& out, size_t at, const T* v, size_t n) {
    std::memcpy(out.data() + at, v, n * sizeof(T));
}

// The mesh header fields both kinds of model share.
void put_mesh_header(std::vector<u8>& out, size_t at, const gma_mesh& mesh, u8 mask, u32 size0,
                     u32 size1) {
    // The caller has zero-filled the header, so the gaps between these fields read as 0.
    put(out, at + 0, mesh.flags);
    std::memcpy(out.data() + at + 4, mesh.colour.data(), 3);
    std::memcpy(out.data() + at + 8, mesh.ambient.data(), 3);
    put(out, at + 17, mesh.alpha);
    put(out, at + 18, mesh.layer_count);
    put(out, at + 19, mask);
    put(out, at + 21, mesh.group);
    put(out, at + 22, mesh.texture_index);
    put(out, at + 28, mesh.attr_mask);
    std::memcpy(out.data() + at + 32, mesh.matrix_ids.data(), 8);
    // The unit depends on the caller: put_mesh passes byte sizes of display lists, effective_bytes
    // passes counts of 32-bit strip words.
    put(out, at + 40, size0);
    put(out, at + 44, size1);
    put(out, at + 64, mesh.blend);
}

// An id of 255 marks an unused slot and passes. With 3 matrices the ids 0 to 2 pass as well, and 3
// throws.
void check_matrix_ids(const gma_model& m, const std::array<u8, 8>& ids) {
    for (u8 id : ids) {
        if (id != 255 && id >= m.matrices.size()) {
            bad(m, "a matrix id names matrix " + std::to_string(id) + " of " +
                       std::to_string(m.matrices.size()));
        }
    }
}

// Appends one mesh to out: header, list 0, list 1, then the extension block if there is one. The
// checks come first, so a bad mesh throws before out has grown.
void put_mesh(std::vector<u8>& out, const gma_model& m, const gma_mesh& mesh) {
    for (const std::vector<u8>* list : {&mesh.list0, &mesh.list1, &mesh.ext0, &mesh.ext1}) {
        if (list->size() % 16 != 0) bad(m, "a display list is not whole quadwords");
    }
    if (m.flags & MULTI_MATRIX) check_matrix_ids(m, mesh.matrix_ids);
    // An offset is kept instead of a pointer because the inserts below may move the vector's
    // storage.
    size_t at = out.size();
    out.resize(at + MESH_HEADER, 0);
    // One bit for each list that has bytes: a mesh with only list0 and ext1 gets 1 | 8 = 9.
    u8 mask = u8((mesh.list0.empty() ? 0 : 1) | (mesh.list1.empty() ? 0 : 2) |
                 (mesh.ext0.empty() ? 0 : 4) | (mesh.ext1.empty() ? 0 : 8));
    put_mesh_header(out, at, mesh, mask, u32(mesh.list0.size()), u32(mesh.list1.size()));
    out.insert(out.end(), mesh.list0.begin(), mesh.list0.end());
    out.insert(out.end(), mesh.list1.begin(), mesh.list1.end());
    if (mesh.ext0.empty() && mesh.ext1.empty()) return;
    const size_t ext = out.size();
    // One header serves both extension lists, so it is written even if just one of them has bytes;
    // the other then has size 0.
    out.resize(ext + EXT_HEADER, 0);
    put(out, ext + 8, u32(mesh.ext0.size()));
    put(out, ext + 12, u32(mesh.ext1.size()));
    out.insert(out.end(), mesh.ext0.begin(), mesh.ext0.end());
    out.insert(out.end(), mesh.ext1.begin(), mesh.ext1.end());
}

// {count, count record offsets} per strip.
std::vector<u32> strip_words(const gma_model& m, const std::vector<std::vector<u32>>& strips) {
    // Strips run on without a separator, so the count in front of each is what tells where the
    // next begins. The strip {0, 2, 5} becomes the words 3, 0, 192, 480.
    std::vector<u32> words;
    for (const std::vector<u32>& strip : strips) {
        words.push_back(u32(strip.size()));
        for (u32 v : strip) {
            if (v >= m.effective.vertices.size()) bad(m, "a strip names a vertex it does not have");
            // Indices turn into byte offsets from the start of a vertex buffer, 96 bytes per
            // record.
            words.push_back(u32(v * VERTEX_RECORD));
        }
    }
    return words;
}

// Fills one 96-byte record: position at 0, normal at 16, three texture coordinates 16 bytes apart
// from 32, influence count at 76, colour at 80.
void put_vertex(std::vector<u8>& out, size_t at, const gma_vertex& v, s8 influences) {
    const f32 pos[4] = {v.position[0], v.position[1], v.position[2], 0.0f};
    const f32 nrm[4] = {v.normal[0], v.normal[1], v.normal[2], 0.0f};
    put_all(out, at + 0, pos, 4);
    put_all(out, at + 16, nrm, 4);
    for (size_t t = 0; t < 3; ++t)
        put_all(out, at + 32 + 16 * t, v.uv[t].data(), 2);
    // The third texture coordinate ends at byte 71 of its 16-byte slot, which leaves byte 76 free
    // for the count.
    out[at + 76] = u8(influences);
    // Each 8-bit channel is widened to a 32-bit word, so the colour fills the last 16 bytes of the
    // record.
    const u32 colour[4] = {v.colour[0], v.colour[1], v.colour[2], v.colour[3]};
    put_all(out, at + 80, colour, 4);
}

// The effective header, the mesh headers, the two vertex buffers, the
// skinning source, the strip lists and the skinning data.
std::vector<u8> effective_bytes(const gma_model& m) {
    const gma_effective& e = m.effective;
    bool skinned = (m.flags & SKINNED) != 0;
    size_t n = e.vertices.size();
    // The loops below index influences by vertex number, so the two lists must have equal length.
    // A vertex without influences still needs an empty entry.
    if (skinned && e.influences.size() != n) bad(m, "skinned, but not every vertex has influences");
    // Layer 1 goes before layer 2, and model_bytes stores the two counts, which tell where one
    // layer ends in this joined list. The pointers refer into m and last as long as it does.
    std::vector<const gma_mesh*> meshes;
    for (const gma_mesh& mesh : m.layer1)
        meshes.push_back(&mesh);
    for (const gma_mesh& mesh : m.layer2)
        meshes.push_back(&mesh);

    // The section offsets are worked out before anything is written. With 2 meshes and 10 vertices
    // the buffers start at 32 + 2 * 96 = 224 and the skinning source at 224 + 2 * 10 * 96 = 2144.
    size_t buffers = align(EFFECTIVE_HEADER + MESH_HEADER * meshes.size(), 16);
    size_t source = buffers + 2 * n * VERTEX_RECORD;
    size_t influences = 0;
    for (size_t v = 0; skinned && v < n; ++v) {
        // The count is stored as a signed byte, whose largest value is 127.
        if (e.influences[v].size() > 127) bad(m, "a vertex has more than 127 influences");
        influences += e.influences[v].size();
    }
    size_t strips = source + influences * INFLUENCE;
    std::vector<u32> words;
    // Holds everything up to the strip lists. Their length is not known until all meshes have been
    // converted, so the words collect separately and are appended later.
    std::vector<u8> out(strips, 0);
    for (size_t i = 0; i < meshes.size(); ++i) {
        std::vector<u32> w0 = strip_words(m, meshes[i]->strips0);
        std::vector<u32> w1 = strip_words(m, meshes[i]->strips1);
        u8 mask = u8((w0.empty() ? 0 : 1) | (w1.empty() ? 0 : 2));
        put_mesh_header(out, EFFECTIVE_HEADER + MESH_HEADER * i, *meshes[i], mask, u32(w0.size()),
                        u32(w1.size()));
        words.insert(words.end(), w0.begin(), w0.end());
        words.insert(words.end(), w1.begin(), w1.end());
    }
    // Both vertex buffers get the same records; the second copy starts n records after the first.
    for (size_t v = 0; v < n; ++v) {
        s8 count = skinned ? s8(e.influences[v].size()) : 0;
        put_vertex(out, buffers + v * VERTEX_RECORD, e.vertices[v], count);
        put_vertex(out, buffers + (n + v) * VERTEX_RECORD, e.vertices[v], count);
    }
    // Influences are packed in vertex order with no index of their own, so the counts in the
    // vertex records are what divides them up. This loop must visit vertices in the same order as
    // the one above.
    size_t at = source;
    for (size_t v = 0; skinned && v < n; ++v) {
        for (const gma_influence& in : e.influences[v]) {
            // The fourth component is 1 for a position and 0 for a normal, the usual form in which
            // a matrix's translation moves points but not directions.
            const f32 pos[4] = {in.position[0], in.position[1], in.position[2], 1.0f};
            const f32 nrm[4] = {in.normal[0], in.normal[1], in.normal[2], 0.0f};
            put_all(out, at, pos, 4);
            put_all(out, at + 16, nrm, 4);
            put(out, at + 32, in.matrix);
            put(out, at + 36, in.weight);
            at += INFLUENCE;
        }
    }
    out.resize(strips + 4 * words.size(), 0);
    put_all(out, strips, words.data(), words.size());
    // Strip words can end on any multiple of 4, so the skinning data is moved up to the next
    // multiple of 16. Without skinning data the offset is still written and points at the end.
    size_t skin = align(out.size(), 16);
    out.resize(skin, 0);
    out.insert(out.end(), e.skin_data.begin(), e.skin_data.end());
    out.resize(align(out.size(), 16), 0);

    // The offsets count from the start of this block, not of the model or the file, so the block
    // can be appended anywhere unchanged.
    const u32 head[5] = {u32(n), u32(source), u32(buffers), u32(strips), u32(skin)};
    put_all(out, 0, head, 5);
    return out;
}

std::vector<u8> model_bytes(const gma_model& m) {
    // The matrix count is stored in one byte and the mesh and texture counts in two bytes each,
    // hence these limits.
    if (m.matrices.size() > 255) bad(m, "more than 255 matrices");
    if (m.flags & MULTI_MATRIX) check_matrix_ids(m, m.matrix_ids);
    if (m.layer1.size() > 0xffff || m.layer2.size() > 0xffff || m.textures.size() > 0xffff) {
        bad(m, "more than 65535 meshes or textures");
    }
    // With one texture and no matrices this is 96 + 32 = 128. Each term is a multiple of 32, so
    // the rounding below adds nothing unless one of the sizes changes.
    size_t tail = MODEL_HEADER + TEXTURE_SIZE * m.textures.size() + MATRIX_SIZE * m.matrices.size();
    std::vector<u8> out(align(tail, 32), 0);
    put(out, 0, GCMF);
    put(out, 4, m.flags);
    std::memcpy(out.data() + 8, m.centre.data(), 12);
    put(out, 20, m.radius);
    put(out, 24, u16(m.textures.size()));
    put(out, 26, u16(m.layer1.size()));
    put(out, 28, u16(m.layer2.size()));
    put(out, 30, u8(m.matrices.size()));
    // Has to be written while out holds just the header, textures and matrices: its size at this
    // point is the offset of the first mesh.
    put(out, 32, u32(out.size())); // the meshes follow
    std::memcpy(out.data() + 40, m.matrix_ids.data(), 8);
    std::memcpy(out.data() + 64, m.box.data(), 32);
    for (size_t i = 0; i < m.textures.size(); ++i) {
        const gma_texture& t = m.textures[i];
        size_t at = MODEL_HEADER + TEXTURE_SIZE * i;
        put(out, at + 0, t.flags);
        put(out, at + 4, t.tpl_index);
        put(out, at + 6, t.lod_bias);
        put(out, at + 7, t.max_aniso);
        put(out, at + 13, t.texture_number);
    }
    // The matrices follow the last texture descriptor directly, so their place depends on the
    // texture count.
    size_t matrices = MODEL_HEADER + TEXTURE_SIZE * m.textures.size();
    for (size_t i = 0; i < m.matrices.size(); ++i)
        std::memcpy(out.data() + matrices + MATRIX_SIZE * i, m.matrices[i].data(), MATRIX_SIZE);
    // Either bit of the mask leads here. SKINNED is one of them, so a skinned model always takes
    // this path and its display lists are not written.
    if (m.flags & EFFECTIVE) {
        std::vector<u8> data = effective_bytes(m);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    for (const gma_mesh& mesh : m.layer1)
        put_mesh(out, m, mesh);
    for (const gma_mesh& mesh : m.layer2)
        put_mesh(out, m, mesh);
    return out;
}

// The encoder writes into a packet buffer of console addresses: a buffer in
// the program's static data serves, first for the state flush that picks the
// vector-unit program (not kept), then for the recording.
alignas(16) u8 encoder_scratch[0x10000];
// Holds the lists of one gma_display_list call until they are copied out. All strips of that call
// have to fit in it together.
alignas(16) u8 encoder_record[0x100000];

// Sends the attributes that mask names, and the position in any case. The mask must be the one the
// graphics state was set up with, or the encoder would expect other data than it gets.
void write_vertex(u32 mask, const gma_vertex& v) {
    // Matrix indices go up in steps of 3, so slot 2 gives 6 and slot 0, the model's own matrix,
    // gives 0.
    if (mask & 1) gx->pos_mtx_index = u8(3 * v.matrix_slot);
    prim_position3f(v.position[0], v.position[1], v.position[2]);
    if (mask & (1u << GX_VA_NRM)) prim_normal3f(v.normal[0], v.normal[1], v.normal[2]);
    // Unlit vertex colours are the draw's own colour, whose alpha the
    // hardware reads with 0x80 as opaque: the description's 0-255 alpha is
    // halved into that range (255 to 0x80), or the blend doubles the colour.
    if (mask & (1u << GX_VA_CLR0)) {
        // With normals the alpha passes through unchanged. Without them 100 becomes 50, and adding
        // 1 before halving keeps 1 at 1, so 0 alone ends up as 0.
        const u32 a = (mask & (1u << GX_VA_NRM)) ? v.colour[3] : (u32(v.colour[3]) + 1) / 2;
        prim_color4u8(v.colour[0], v.colour[1], v.colour[2], u8(a));
    }
    for (u32 t = 0; t < 3; ++t) {
        if (mask & (1u << (GX_VA_TEX0 + t))) prim_texcoord2f(v.uv[t][0], v.uv[t][1]);
    }
}

// The mask has to equal a key exactly; a program that reads more attributes than asked for does
// not count.
bool has_program(u32 mask) {
    for (u16 key : gs_vu1_key_list) {
        if (key == mask) return true;
    }
    return false;
}

} // namespace

std::vector<u8> gma_display_list(u32 attr_mask,
                                 const std::vector<std::vector<gma_vertex>>& strips) {
    // Checked before any state is borrowed, so this throw leaves the game's graphics state as it
    // was.
    if (!has_program(attr_mask)) {
        throw std::invalid_argument("GMA display list: no vector-unit program reads vertex "
                                    "attributes 0x" +
                                    std::to_string(attr_mask));
    }
    // The game's graphics state is borrowed and put back whole.
    const gx_state saved = gx_state_block;
    // The pointers are saved apart from the block because both are redirected below: gx to the
    // block itself and the current packet to the scratch buffer.
    gx_state* saved_gx = gx;
    gs_packet_buf* saved_packet = gs_packet_current;
    gx = &gx_state_block;
    gx->vtx_attr_mask = attr_mask;
    gx->texgen_kind = 0;
    gx->cull_bits = 0;
    gx->prim_attr = 0;
    gx->vu1_program = nullptr;
    // The writers run without the emulation's start: the strips' sign must
    // be the game's, or the list would have the vector unit judge every
    // other triangle of a strip with the wrong winding and cull it.
    gx_prim_signs_init();
    for (u32 attr = GX_VA_POS; attr <= GX_VA_TEX0 + 2; ++attr)
        GXSetVtxAttrFmt(0, attr, 1, attr == GX_VA_CLR0 ? GX_RGBA8 : GX_F32, 0);
    gs_packet_buf scratch{};
    GsPacketInit(&scratch, encoder_scratch, sizeof encoder_scratch);
    GsPacketReset(&scratch, encoder_scratch, encoder_scratch);
    gs_packet_current = &scratch;
    // Marking everything dirty makes the flush send the full state for this mask now, into the
    // scratch packet. Recording begins after it, so that state stays out of the list.
    gx->dirty = GX_DIRTY_ALL;
    GsFlushState();

    GsPacketRecordBegin(encoder_record, sizeof encoder_record - 16);
    for (const std::vector<gma_vertex>& strip : strips) {
        if (strip.empty()) continue;
        // Set again for each strip, even though the primitive type is the same every time.
        gx->dirty |= GX_DIRTY_PRIM_TYPE;
        GsPrimBegin(GX_TRIANGLESTRIP, 0, u32(strip.size()));
        for (const gma_vertex& v : strip)
            write_vertex(attr_mask, v);
        GsPrimEnd();
    }
    u32 bytes = GsPacketRecordEnd();
    // Copied out at once, because the next call records into the same buffer.
    std::vector<u8> list(encoder_record, encoder_record + bytes);

    gx_state_block = saved;
    gx = saved_gx;
    gs_packet_current = saved_packet;
    // The program lookup remembers the mask it saw last; the state put back
    // must have its program looked up again.
    gs_vu1_forget_lookup();
    return list;
}

namespace {} // namespace

std::vector<u8> gma_build(const std::vector<gma_model>& models) {
    size_t n = models.size();
    // 8 bytes of header and 8 per model. The names start right behind, at 8 + 8 * n, and their
    // offsets count from there.
    std::vector<u8> out(8 + 8 * n, 0);
    put(out, 0, u32(n));
    for (size_t i = 0; i < n; ++i) {
        // out.size() is where this name is about to go, so the offset must be taken before the
        // name is added. After a first name of 10 letters and its closing zero, the second has
        // offset 11.
        put(out, 8 + 8 * i + 4, u32(out.size() - (8 + 8 * n)));
        out.insert(out.end(), models[i].name.begin(), models[i].name.end());
        out.push_back(0);
    }
    // For the three demo models the table ends at 32 and the names take 35 bytes, so the base
    // moves from 67 up to 96.
    size_t base = align(out.size(), 32);
    out.resize(base, 0);
    put(out, 4, u32(base));
    for (size_t i = 0; i < n; ++i) {
        // An empty slot keeps its table entry and its name, so the models after it keep their
        // index.
        if (models[i].empty) {
            put(out, 8 + 8 * i, EMPTY_SLOT);
            continue;
        }
        put(out, 8 + 8 * i, u32(out.size() - base));
        std::vector<u8> bytes = model_bytes(models[i]);
        out.insert(out.end(), bytes.begin(), bytes.end());
        // Pads after each model so that the next starts on a 32-byte boundary; the base lies on
        // one too, so the offsets are multiples of 32.
        out.resize(align(out.size(), 32), 0);
    }
    return out;
}

namespace {

// The six faces of a cube of side 2, one strip each.
std::vector<std::vector<gma_vertex>> cube_strips() {
    // Each face: its normal and two axes along which its texture runs.
    struct face {
        std::array<f32, 3> n, u, v;
    };
    // In each row the cross product of u and v is -n. That gives the four corners below the same
    // winding on every face; a new row has to keep it or its face is wound the other way.
    const face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    std::vector<std::vector<gma_vertex>> strips;
    for (const face& f : faces) {
        std::vector<gma_vertex> strip;
        // Corners (u, v) = (-1, -1), (-1, 1), (1, -1), (1, 1): counter-clockwise
        // as seen from outside when the v axis points down the screen.
        for (int k = 0; k < 4; ++k) {
            // Bit 1 of k picks the side along u and bit 0 the side along v. On the first face k =
            // 1 gives a = -1 and b = 1, so position (-1, -1, 1) and texture coordinate (0, 1).
            f32 a = k & 2 ? 1.0f : -1.0f, b = k & 1 ? 1.0f : -1.0f;
            gma_vertex v;
            for (int c = 0; c < 3; ++c)
                v.position[c] = f.n[c] + a * f.u[c] + b * f.v[c];
            v.normal = f.n;
            v.uv[0] = {(a + 1) / 2, (b + 1) / 2};
            strip.push_back(v);
        }
        strips.push_back(strip);
    }
    return strips;
}

} // namespace

gma_model gma_make_cube(const std::string& name) {
    // The radius is the square root of 3, the distance from the centre to a corner of the cube.
    gma_model cube{.name = name, .radius = 1.7320508f};
    cube.box = {-1, -1, -1, 0, 1, 1, 1, 0};
    cube.textures = {gma_texture{.flags = 0, .tpl_index = 0}};
    // The mesh and its list must name the same mask. 0x2600 is bits 9, 10 and 13: position, normal
    // and texture coordinate 0.
    cube.layer1 = {gma_mesh{.attr_mask = 0x2600, .list0 = gma_display_list(0x2600, cube_strips())}};
    return cube;
}

std::vector<u8> gma_make_demo_common() {
    return gma_build(gma_demo_common_models());
}

std::vector<gma_model> gma_demo_common_models() {
    // A unit square facing +z, wound to be seen from the front.
    std::vector<gma_vertex> square(4);
    // Goes top left, bottom left, top right, bottom right, which winds the strip counter-clockwise
    // from the front. Texture coordinates run from (0, 0) at the top left to (1, 1) at the bottom
    // right.
    for (u32 k = 0; k < 4; ++k) {
        f32 x = k & 2 ? 0.5f : -0.5f, y = k & 1 ? -0.5f : 0.5f;
        square[k].position = {x, y, 0};
        square[k].uv[0] = {x + 0.5f, 0.5f - y};
        square[k].colour = {u8(k * 60 + 60), 200, u8(255 - k * 60), 255};
    }
    gma_model plate{.name = "demo_plate", .radius = 0.71f};
    plate.box = {-0.5f, -0.5f, 0, 0, 0.5f, 0.5f, 0, 0};
    plate.textures = {gma_texture{.flags = 15u << 7, .tpl_index = 0},
                      gma_texture{.flags = 0x800, .tpl_index = 1, .texture_number = 1}};
    // Both layers of the plate draw this one list; they differ in texture descriptor and in alpha.
    std::vector<u8> textured = gma_display_list(0x2600, {square});
    plate.layer1 = {gma_mesh{.texture_index = 0, .list0 = textured}};
    plate.layer2 = {gma_mesh{.alpha = 128, .texture_index = 1, .list0 = textured}};

    gma_model marker{.name = "demo_marker", .radius = 0.71f};
    marker.box = plate.box;
    // The mask 0xa00 is position and colour without normals, so write_vertex halves the alpha of
    // 255 to 128. A layer count of 0 goes with having no texture coordinates.
    marker.layer1 = {gma_mesh{.flags = 0x09,
                              .colour = {255, 200, 0},
                              .layer_count = 0,
                              .attr_mask = 0xa00,
                              .list0 = gma_display_list(0xa00, {square})}};

    return {plate, gma_model{.name = "demo_unused", .empty = true}, marker};
}

gma_model gma_make_ring(const std::string& name, f32 inner, f32 outer, std::array<u8, 4> colour,
                        std::array<f32, 3> centre) {
    std::vector<gma_vertex> strip;
    constexpr int STEPS = 32;
    // Runs one step past the last so that the final pair lies on the first and closes the ring: 33
    // pairs, 66 vertices, 64 triangles.
    for (int i = 0; i <= STEPS; ++i) {
        const f32 a = 2.0f * 3.14159265f * f32(i) / STEPS;
        // Each step adds an outer and an inner point, which makes the strip zigzag across the
        // band. With inner 0 every second point is the centre, so half the triangles have no area
        // and the rest form a disc.
        for (f32 r : {outer, inner}) {
            gma_vertex v;
            v.position = {centre[0] + r * std::cos(a), centre[1] + r * std::sin(a), centre[2]};
            // Steps 0, 8, 16, 24 and 32 replace this colour with white, alpha included; the last
            // of them lies on the first.
            v.colour = colour;
            // A band of lighter spokes makes the ring's spin visible.
            if (i % 8 == 0) v.colour = {255, 255, 255, 255};
            strip.push_back(v);
        }
    }
    gma_model m{.name = name};
    m.centre = centre;
    m.radius = outer;
    // The ring is flat, so 0.01 on either side in z gives its box some depth.
    m.box = {centre[0] - outer, centre[1] - outer, centre[2] - 0.01f, 0,
             centre[0] + outer, centre[1] + outer, centre[2] + 0.01f, 0};
    // The one list serves as list 0 and list 1. The two are culled in opposite ways, so each side
    // of the ring is drawn by one of them.
    const std::vector<u8> list = gma_display_list(0xa00, {strip});
    m.layer1 = {gma_mesh{.flags = 0x09, .layer_count = 0, .attr_mask = 0xa00, .list0 = list,
                         .list1 = list}};
    return m;
}

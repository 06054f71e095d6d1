// The model display library: projection and view helpers, the packets of
// effective models (their size, their batches, when they are built), the
// skinning maths, the frame-parity vertex buffers and the per-draw state
// every pass puts back.
#include "gma/gma_skin_models.h"
#include "gma/gma_writer.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/prim.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/gs_vu1_program.h"
#include "render/model_fixture.h"
#include "support/gif_capture.h"
#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

// --- Matrix helpers ------------------------------------------------------------------

struct mtx_case {
    // Becomes the test's suffix through the name generator below, so it has to be unique and made
    // of letters, digits or underscores. ElementsAreTheFormulas also compares it to pick out the
    // quaternion case.
    const char* name;
    void (*build)(mtx*);
    // Each entry is ((row, column), value).
    std::vector<std::pair<std::pair<int, int>, f32>> nonzero; // all other elements 0
};

// Expected values are worked out by hand from the arguments. Perspective: the cotangent of half of
// 45 degrees is 2.4142135, divided by the aspect 1.5 for x; depth is 10 / (10 - 1). The frustum's
// first pair of arguments bounds y and its second pair x, so {1, -1, -2, 2} with near 1 gives 2 /
// 2 = 1 for y and 2 / 4 = 0.5 for x. Off centre, element [0][2] is -(0 + 4) / 4 = -1.
const mtx_case mtx_cases[] = {
    {"Perspective",
     [](mtx* m) { mtx_perspective(m, 45.0f, 1.5f, 1.0f, 10.0f); },
     {{{0, 0}, 2.4142135f / 1.5f},
      {{1, 1}, 2.4142135f},
      {{2, 2}, 10.0f / 9.0f},
      {{2, 3}, -10.0f / 9.0f},
      {{3, 2}, 1.0f}}},
    {"Frustum",
     [](mtx* m) { mtx_frustum(m, 1, -1, -2, 2, 1, 3); },
     {{{0, 0}, 0.5f}, {{1, 1}, 1.0f}, {{2, 2}, 2.0f}, {{2, 3}, -3.0f}, {{3, 2}, -1.0f}}},
    {"OffCentreFrustum",
     [](mtx* m) { mtx_frustum(m, 2, 0, 0, 4, 1, 3); },
     {{{0, 0}, 0.5f},
      {{0, 2}, -1.0f},
      {{1, 1}, 1.0f},
      {{1, 2}, -1.0f},
      {{2, 2}, 2.0f},
      {{2, 3}, -3.0f},
      {{3, 2}, -1.0f}}},
    {"Ortho",
     [](mtx* m) { mtx_ortho(m, 2, 0, 0, 4, 1, 5); },
     {{{0, 0}, 0.5f},
      {{0, 3}, -1.0f},
      {{1, 1}, 1.0f},
      {{1, 3}, 1.0f},
      {{2, 2}, 0.25f},
      {{2, 3}, -0.25f},
      {{3, 3}, 1.0f}}},
    {"LookAtDownTheZAxis",
     [](mtx* m) {
         // The arguments go eye, up, target. From z = 5 the target at the origin comes out at view
         // z = 0 - 5 = -5, so what lies ahead of the eye has negative view z.
         const vec3 eye{0, 0, 5}, up{0, 1, 0}, target{0, 0, 0};
         mtx_look_at(m, &eye, &up, &target);
     },
     {{{0, 0}, 1.0f}, {{1, 1}, 1.0f}, {{2, 2}, 1.0f}, {{2, 3}, -5.0f}, {{3, 3}, 1.0f}}},
    {"LookAtFromTheSide",
     [](mtx* m) {
         // From +x towards the origin: view z is world x, view x is world -z.
         const vec3 eye{3, 0, 0}, up{0, 1, 0}, target{0, 0, 0};
         mtx_look_at(m, &eye, &up, &target);
     },
     {{{0, 2}, -1.0f}, {{1, 1}, 1.0f}, {{2, 0}, 1.0f}, {{2, 3}, -3.0f}, {{3, 3}, 1.0f}}},
    {"QuarterTurnAboutZ",
     [](mtx* m) {
         // mtx_from_quat writes the top three rows and leaves the bottom one as it was, so the
         // matrix gets a known content first.
         std::memset(m, 0, sizeof *m);
         // A turn by an angle has the sine of half of it on the axis and the cosine in w; for 90
         // degrees both are sqrt(0.5).
         const quat q{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
         mtx_from_quat(m, &q);
     },
     {{{0, 1}, -1.0f}, {{1, 0}, 1.0f}, {{2, 2}, 1.0f}}},
};

class MatrixHelper : public testing::TestWithParam<mtx_case> {};

TEST_P(MatrixHelper, ElementsAreTheFormulas) {
    mtx m;
    // Four bytes of 0x7f read as a float of about 3.4e38, so an element the builder forgets to
    // write, even one that should be 0, fails the comparison.
    std::memset(&m, 0x7f, sizeof m);
    GetParam().build(&m);
    mtx want{};
    for (const auto& [at, v] : GetParam().nonzero)
        want[at.first][at.second] = v;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The bottom row is not written by mtx_from_quat; the test after this one covers it.
            if (std::string(GetParam().name) == "QuarterTurnAboutZ" && r == 3) continue;
            EXPECT_NEAR(m[r][c], want[r][c], 1e-5f) << "[" << r << "][" << c << "]";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Qedisp, MatrixHelper, testing::ValuesIn(mtx_cases),
                         [](const auto& info) { return info.param.name; });

// The two marks in the bottom row must survive the call. The quaternion's length matters too:
// without normalising, m[0][0] would be 1 - 2 * 2 * 2 = -7 instead of -1.
TEST(Qedisp, FromQuatLeavesTheBottomRowAndNormalisesTheQuaternion) {
    mtx m;
    std::memset(&m, 0, sizeof m);
    m[3][0] = 7;
    m[3][3] = 9;
    const quat q{0, 0, 2, 0}; // half a turn about z, length 2
    mtx_from_quat(&m, &q);
    EXPECT_FLOAT_EQ(m[0][0], -1.0f);
    EXPECT_FLOAT_EQ(m[1][1], -1.0f);
    EXPECT_FLOAT_EQ(m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(m[3][0], 7.0f);
    EXPECT_FLOAT_EQ(m[3][3], 9.0f);
}

// --- Effective models ----------------------------------------------------------------

// The DMA tags of a packet, in order, walking cnt data.
struct packet_tag {
    // id is the tag's transfer type, qwc its count of 16-byte units, addr the address it refers to
    // or calls, and vif1 the second of the two VIF codes in the tag's upper half.
    u32 id, qwc, addr, vif1;
};
// Walks forward from p until end or a ret tag, which is itself included in the result. p has to
// point at a tag, since data read as a tag would send the walk astray.
std::vector<packet_tag> tags_of(const u8* p, const u8* end) {
    std::vector<packet_tag> tags;
    while (p < end) {
        u64 tag, vif;
        std::memcpy(&tag, p, 8);
        std::memcpy(&vif, p + 8, 8);
        packet_tag t{u32(tag >> 28) & 7, u32(tag & 0xffff), u32(tag >> 32), u32(vif >> 32)};
        tags.push_back(t);
        // Only cnt data lies in the packet behind its tag: a cnt of 2 units takes 16 + 32 = 48
        // bytes. The data of ref and call tags is elsewhere, so those take just their own 16
        // bytes.
        p += 16 + (t.id == DMA_TAG_CNT ? 16 * t.qwc : 0);
        if (t.id == DMA_TAG_RET) break;
    }
    return tags;
}

// Vertices along x, in strips of the given lengths; a skinned model gives
// every vertex one influence of matrix 0.
gma_model strip_model(const std::vector<u32>& layer1, const std::vector<u32>& layer2,
                      u32 flags = 0x18) {
    gma_model m{.name = "strips", .flags = flags};
    // Matrix 0 is the identity, so an influence's position can be the same as its vertex's.
    m.matrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Appends n vertices to the pool shared by all meshes of the model and returns a mesh whose
    // single strip indexes them. Capturing m by reference is what makes each strip start where the
    // one before it ended.
    auto mesh_of = [&](u32 n) {
        std::vector<u32> strip;
        for (u32 i = 0; i < n; ++i) {
            strip.push_back(u32(m.effective.vertices.size()));
            // The strip zigzags: vertices 0 to 3 sit at (0, 0), (0, 1), (1, 0) and (1, 1). Vertex
            // 1 therefore has y = 1, which the frame-parity test relies on.
            gma_vertex v{.position = {f32(i / 2), f32(i % 2), 0}};
            m.effective.vertices.push_back(v);
            m.effective.influences.push_back({gma_influence{.position = v.position}});
        }
        return gma_mesh{.layer_count = 0, .attr_mask = 0x2600, .strips0 = {strip}};
    };
    // Layer 1 goes first, so the first layer-2 vertex has the total of the layer-1 lengths as its
    // index: 3 for strip_model({3}, {5}).
    for (u32 n : layer1)
        m.layer1.push_back(mesh_of(n));
    for (u32 n : layer2)
        m.layer2.push_back(mesh_of(n));
    // A skin table of no links, room for the matrices tests add.
    m.effective.skin_data = gma_skin_table_bytes({-1, -1, -1, -1});
    return m;
}

class QedispTest : public ModelTest {
  protected:
    // Writes the model to the fixture's m.gma, replacing the one stored there before, and loads it
    // with no texture file. Tests whose models have textures fill in both files themselves.
    gcmf_model* load_model(const gma_model& m) {
        model_fixture::files["m.gma"] = gma_build({m});
        return load("m.gma", "")->entries[0].model;
    }
    // For effective models only: their mesh headers start 32 bytes past mesh_offset and follow
    // each other directly, so they can be indexed. Models with display lists between the headers
    // are stepped through with gcmf_mesh_size instead.
    static gcmf_mesh* meshes(gcmf_model* m) {
        return reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(m) + m->mesh_offset + 32);
    }
    // Packets (not vector-unit programs) the frame's packet called since a mark.
    static std::vector<u32> calls_since(const u8* mark) {
        // Vector-unit programs are reached by call tags as well; their block of memory is told
        // apart by address so that only model packets are counted.
        const u32 programs = addr32(gs_vu1_blocks.data()),
                  programs_end = addr32(gs_vu1_blocks.data() + gs_vu1_blocks.size());
        std::vector<u32> calls;
        // The mark must be a position taken from gs_pkt_ptr in the same frame, at a tag boundary;
        // the walk ends at the current write position.
        for (const packet_tag& t : tags_of(mark, gs_pkt_ptr())) {
            bool program = t.addr >= programs && t.addr < programs_end;
            if (t.id == DMA_TAG_CALL && !program) calls.push_back(t.addr);
        }
        return calls;
    }
};

TEST_F(QedispTest, PacketSizeIsThePartsFormulaAndBatchesOverlapByTwo) {
    // Strips of 3, 36, 37 (36 + 3) and 70 (36 + 36) vertices; position,
    // normal and one texture coordinate: 16 + 16 bytes a vertex.
    gcmf_model* m = load_model(strip_model({3, 36, 37, 70}, {}, 0x10));
    u8* buffer = qedisp_get_vertex_buffer(m);
    for (u32 i = 0; i < 4; ++i) {
        gcmf_mesh* mesh = &meshes(m)[i];
        // Vertices in each strip's batches. A second batch repeats the last two vertices of the
        // first, so 37 gives 36 and 1 + 2 = 3, and 70 gives 36 and 34 + 2 = 36. A zero stands for
        // no second batch.
        const u32 lengths[4][2] = {{3, 0}, {36, 0}, {36, 3}, {36, 36}};
        // 48 bytes for the packet, then 48 for each batch and two 16-byte reference tags for each
        // vertex. The strip of 37 takes 48 + (48 + 36 * 32) + (48 + 3 * 32) = 1392 bytes.
        u32 want = 32 + 16;
        for (u32 n : lengths[i]) {
            if (n) want += 32 + n * (16 + 16) + 16;
        }
        auto* head = qedisp_get_effective_header(m);
        const u32* strips =
            reinterpret_cast<const u32*>(reinterpret_cast<u8*>(head) + head->strip_offset);
        // The index lists of all meshes lie one after the other, so a mesh's own list is found by
        // adding up the sizes of those before it, counted in u32 words.
        for (u32 k = 0; k < i; ++k)
            strips += meshes(m)[k].list_size[0];
        EXPECT_EQ(qedisp_packet_size(strips, mesh->list_size[0], 0x2600), want) << "mesh " << i;
        // The spare 64 bytes give a packet slightly longer than expected somewhere to go, so that
        // it shows up as a wrong size.
        std::vector<u8> packet(want + 64);
        EXPECT_EQ(qedisp_build_packet(packet.data(), strips, mesh->list_size[0], 0x2600, buffer),
                  want);
        // Each vertex: one reference for position and normal, one for the
        // texture coordinate, unpacked one after the other from TOPS + 1.
        std::vector<u32> refs;
        for (const packet_tag& t : tags_of(packet.data(), packet.data() + want)) {
            if (t.id == DMA_TAG_REF) refs.push_back(t.addr);
        }
        u32 total = lengths[i][0] + lengths[i][1];
        ASSERT_EQ(refs.size(), 2 * total);
        if (i == 2) {
            // The second batch of the 37 starts again at vertices 34 and 35.
            u32 first = addr32(buffer) + strips[1];
            // References come in pairs, so entry 2 * 36 belongs to the first vertex of the second
            // batch. Vertex records are 96 bytes, with the texture coordinate 32 bytes in. The
            // third vertex of that batch, entry 2 * 38, is the first new one, number 36.
            EXPECT_EQ(refs[2 * 36], first + 34 * 96);
            EXPECT_EQ(refs[2 * 36 + 1], first + 34 * 96 + 32);
            EXPECT_EQ(refs[2 * 38], first + 36 * 96);
        }
    }
}

TEST_F(QedispTest, SkinningWeighsPositionsAndSumsTurnedNormals) {
    gma_model g = strip_model({1}, {});
    g.matrices.push_back({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // One vertex pulled by two matrices. Bone 0 takes (1, 2, 3) to (2, 2, 3), and bone 1, a
    // quarter turn about z, takes (1, 0, 0) to (0, 1, 0). The normals turn with the bones but are
    // not moved by the translation.
    g.effective.influences[0] = {
        {.position = {1, 2, 3}, .normal = {0, 0, 1}, .matrix = 0, .weight = 0.25f},
        {.position = {1, 0, 0}, .normal = {1, 0, 0}, .matrix = 1, .weight = 0.75f},
    };
    model_fixture::files["t.tpl"] = tpl_build(
        {tpl_image{.format = 6, .width = 8, .height = 8, .levels = {std::vector<u32>(64)}}});
    model_fixture::files["m.gma"] = gma_build({g});
    gcmf_model* m = load("m.gma", "t.tpl")->entries[0].model;
    static mtx bones[2];
    mtx_identity(&bones[0]);
    bones[0][3][0] = 1.0f; // moved by 1 along x
    bones[1] = mtx{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    qedisp_set_model_matrices(m, bones);
    u8 other_before[96];
    // Skinning may write only the selected buffer, as the other one can belong to the previous
    // frame. The record is compared again after the call.
    std::memcpy(other_before, qedisp_get_vertex_buffer_other(m), 96);
    qedisp_skin(m);
    f32 out[8];
    // A record opens with the position in four floats and the normal in the next four.
    std::memcpy(out, qedisp_get_vertex_buffer(m), sizeof out);
    // 0.25 (2, 2, 3) + 0.75 (0, 1, 0); normals (0, 0, 1) + (0, 1, 0), unweighted.
    const f32 want[8] = {0.5f, 1.25f, 0.75f, 0, 0, 1, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(std::memcmp(other_before, qedisp_get_vertex_buffer_other(m), 96), 0);
}

TEST_F(QedispTest, FrameParityChoosesTheBufferSkinnedAndThePacketSent) {
    gcmf_model* m = load_model(strip_model({4}, {}));
    static mtx bone;
    mtx_identity(&bone);
    bone[3][1] = 2.0f;
    qedisp_set_model_matrices(m, &bone);
    auto* head = qedisp_get_effective_header(m);
    u8* buffer0 = reinterpret_cast<u8*>(head) + head->vertex_buffer_offset;
    // The second buffer follows the first directly: four vertices of 96 bytes each.
    u8* buffer1 = buffer0 + 4 * 96;
    auto y_of = [](const u8* rec) {
        f32 y;
        std::memcpy(&y, rec + 4, 4);
        return y;
    };
    for (u8 parity : {0, 1}) {
        begin_frame();
        // The parity is set after begin_frame and before the draw, because the draw uses it to
        // select both the buffer it skins into and the packet it calls.
        frame_parity = parity;
        const u8* mark = gs_pkt_ptr();
        load_matrix();
        model_draw(m);
        EXPECT_EQ(m->vertex_buffer_select, parity);
        gcmf_mesh* mesh = &meshes(m)[0];
        u8* sent = parity ? mesh->packet1[0].get() : mesh->packet0[0].get();
        EXPECT_EQ(calls_since(mark), std::vector<u32>{addr32(sent)});
        // Vertex 1 sits at y = 1; the bone lifts it to 3 in this frame's buffer.
        EXPECT_FLOAT_EQ(y_of((parity ? buffer1 : buffer0) + 96), 3.0f);
        end_frame();
    }
    // The packets of both buffers refer to their own buffer's records.
    gcmf_mesh* mesh = &meshes(m)[0];
    for (u32 b = 0; b < 2; ++b) {
        u8* packet = b ? mesh->packet1[0].get() : mesh->packet0[0].get();
        auto tags = tags_of(packet, packet + mesh->packet_size[0]);
        // Two tags come before the vertex data of a batch, so the third is the reference to the
        // first vertex's position.
        EXPECT_EQ(tags[2].id, u32(DMA_TAG_REF));
        EXPECT_EQ(tags[2].addr, addr32(b ? buffer1 : buffer0));
    }
}

// Layer 2 is drawn first on purpose: its packet then exists while the layer-1 mesh still has none,
// and the built flag has to stay clear until the layer-1 pass has made the last one.
TEST_F(QedispTest, PacketsBuiltFlagWaitsForEveryMeshAndLayer2FindsItsOwnStrips) {
    gcmf_model* m = load_model(strip_model({3}, {5}));
    static mtx bone;
    mtx_identity(&bone);
    qedisp_set_model_matrices(m, &bone);
    begin_frame();
    load_matrix();
    model_draw_raw_layer2(m);
    EXPECT_EQ(m->flags & GCMF_PACKETS_BUILT, 0u);
    EXPECT_FALSE(meshes(m)[0].packet0[0]);
    // The layer-2 mesh's packet starts at its own strip: vertex 3.
    gcmf_mesh* mesh = &meshes(m)[1];
    ASSERT_TRUE(mesh->packet0[0]);
    auto tags = tags_of(mesh->packet0[0], mesh->packet0[0].get() + mesh->packet_size[0]);
    EXPECT_EQ(tags[2].addr, addr32(qedisp_get_vertex_buffer(m) + 3 * 96));
    model_draw_raw_layer1(m);
    EXPECT_NE(m->flags & GCMF_PACKETS_BUILT, 0u);
    end_frame();
}

TEST_F(QedispTest, NoMemoryForPacketsStopsNamingTheMesh) {
    gcmf_model* m = load_model(strip_model({30}, {}));
    static mtx bone;
    mtx_identity(&bone);
    qedisp_set_model_matrices(m, &bone);
    // Uses up the packet heap in 4096-byte blocks until the allocator returns null.
    while (OSAllocFromHeap(packet_heap, 4096)) {
    }
    begin_frame();
    load_matrix();
    // The exit happens in a child process, so the test program itself carries on.
    EXPECT_EXIT(model_draw(m), testing::ExitedWithCode(1), "no memory in heap 1.*mesh 0, list 0");
}

// --- Material and per-draw state ----------------------------------------------------------

gma_model prelit_plate(u8 alpha) {
    gma_model m{.name = "plate"};
    std::vector<gma_vertex> strip(4);
    for (u32 k = 0; k < 4; ++k)
        strip[k].position = {f32(k / 2), f32(k % 2), 0};
    // A unit square with its own colour and no texture, kept in an ordinary display list, which
    // makes it a model without effective data. Attribute mask 0x600 is position and normal.
    m.layer1 = {gma_mesh{.flags = 0x09,
                         .colour = {200, 100, 50},
                         .alpha = alpha,
                         .layer_count = 0,
                         .attr_mask = 0x600,
                         .list0 = gma_display_list(0x600, {strip})}};
    return m;
}

TEST_F(QedispTest, DisplayAlphaOfExactlyOneLeavesMeshAlphasAsStored) {
    gcmf_model* m = load_model(prelit_plate(200));
    struct alpha_case {
        f32 alpha;
        u8 flag;
        // The stored alpha of 200 is halved to 100. At 0.999 the product is 99.9 and is cut to 99,
        // which shows that even the nearest value below one takes the scaling path.
        u8 const_alpha; // half the mesh alpha, times the display alpha when the flag is set
    };
    for (const alpha_case& c :
         {alpha_case{1.0f, 0, 100}, alpha_case{0.999f, 1, 99}, alpha_case{0.5f, 1, 50}}) {
        begin_frame();
        load_matrix();
        qedisp_set_alpha(c.alpha);
        EXPECT_EQ(qedisp.alpha_flag, c.flag);
        qedisp_draw_model_fx(m);
        EXPECT_EQ(gx->const_colour[3], c.const_alpha) << c.alpha;
        // The untextured pre-lit mesh shows its own colour.
        EXPECT_EQ(gx->const_colour[0], 200);
        // Drawing resets the display alpha to 1, so it lasts for one draw and every case has to
        // set it again.
        EXPECT_EQ(qedisp.alpha, 1.0f);
        end_frame();
    }
}

// The plate has only a layer-1 mesh, so the pass calls no packet. The opaque override, the display
// alpha and the normal's vertex format are each changed beforehand and must still come back to
// their defaults; otherwise they would leak into the next model.
TEST_F(QedispTest, Layer2PassWithoutLayer2MeshesStillPutsTheStateBack) {
    gcmf_model* m = load_model(prelit_plate(255));
    begin_frame();
    load_matrix();
    gx->force_opaque = 1;
    qedisp_set_alpha(0.5f);
    GXSetVtxAttrFmt(0, GX_VA_NRM, 0, GX_S16, 14);
    const u8* mark = gs_pkt_ptr();
    qedisp_draw_layer2(m);
    EXPECT_TRUE(calls_since(mark).empty());
    EXPECT_EQ(gx->force_opaque, 0);
    EXPECT_EQ(qedisp.alpha, 1.0f);
    EXPECT_EQ(gx->vtx_fmt[0][GX_VA_NRM].type, u32(GX_F32));
    end_frame();
}

TEST_F(QedispTest, MultiMatrixMeshesLoadTheirSlotsWithTheProductsOfTheCurrentMatrix) {
    gma_model g{.name = "multi", .flags = 0x04};
    // The sixteen floats run row by row with the translation in the last four, so matrix 1 moves
    // by 5 along x.
    g.matrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                  {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}};
    std::vector<gma_vertex> strip(3);
    for (u32 k = 0; k < 3; ++k)
        strip[k] = {.position = {f32(k & 1), f32(k / 2), 0}, .matrix_slot = 2};
    gma_mesh mesh{
        .layer_count = 0, .attr_mask = 0x2601, .list0 = gma_display_list(0x2601, {strip})};
    // Entry i names the matrix for slot i + 1: the vertices use slot 2, so entry 1 holds matrix
    // number 1. The entries of 255 load nothing.
    mesh.matrix_ids = {255, 1, 255, 255, 255, 255, 255, 255};
    g.layer1 = {mesh};
    gcmf_model* m = load_model(g);
    // With no matrices passed in, the model's own are used, which is where the 5 along x below
    // comes from.
    qedisp_use_model_matrices(m, nullptr);
    begin_frame();
    mtx_a_translate(0, 1, -4);
    load_matrix();
    model_draw(m);
    // Slot 2 holds the current matrix times matrix 1: x moved by 5, then
    // the current matrix's move.
    EXPECT_FLOAT_EQ(qedisp.matrix_buffer[1][3][0], 5.0f);
    EXPECT_FLOAT_EQ(qedisp.matrix_buffer[1][3][1], 1.0f);
    EXPECT_FLOAT_EQ(qedisp.matrix_buffer[1][3][2], -4.0f);
    EXPECT_EQ(gx->current_mtx_id, 0u);
    end_frame();
}

TEST_F(QedispTest, EffectiveGettersWarnOnOtherModels) {
    gcmf_model* m = load_model(prelit_plate(255));
    EXPECT_EQ(qedisp_get_skin(m), nullptr);
    EXPECT_EQ(qedisp_get_effective_header(m), nullptr);
    EXPECT_EQ(qedisp_get_vertex_buffer(m), nullptr);
    gma_model s = strip_model({3}, {});
    // Replaces the empty skin table with four recognisable bytes, so the last check proves that
    // the getter points at the model's skin data.
    s.effective.skin_data = {1, 2, 3, 4};
    gcmf_model* skinned = load_model(s);
    auto* skin = static_cast<const u8*>(qedisp_get_skin(skinned));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin[3], 4);
}

} // namespace

namespace {

TEST_F(QedispTest, MeshFlagsByGroupAndTextureNibblesByNumber) {
    gma_model g = prelit_plate(255);
    g.layer1.push_back(g.layer1[0]);
    g.layer1[1].group = 3;
    g.textures = {gma_texture{.flags = 0x200000, .texture_number = 5},
                  gma_texture{.flags = 0x200000, .texture_number = 6}};
    model_fixture::files["t.tpl"] = tpl_build(
        {tpl_image{.format = 6, .width = 8, .height = 8, .levels = {std::vector<u32>(64)}}});
    model_fixture::files["m.gma"] = gma_build({g});
    gcmf_model* m = load("m.gma", "t.tpl")->entries[0].model;
    auto* first = reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(m) + m->mesh_offset);
    // The first mesh's display list lies between the two headers, so the second is found by the
    // size of the first.
    auto* second =
        reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(first) + gcmf_mesh_size(first));
    qedisp_set_mesh_flags(m, 0x1000, 3);
    EXPECT_EQ(first->flags & 0x1000, 0u);
    EXPECT_EQ(second->flags & 0x1000, 0x1000u);
    // A group of -1 matches every mesh, whatever its group.
    qedisp_set_mesh_flags(m, 0x2000, -1);
    EXPECT_EQ(first->flags & second->flags & 0x2000, 0x2000u);

    m->textures()[0].coord_nibbles = 0x1234;
    qedisp_set_texture_nibbles(m, 5, 0x1f, 0x2e);
    // The low nibbles of the two arguments, f and e, are or-ed into the low byte as 0x0f and 0xe0,
    // and the old high byte 0x12 is dropped: 0x34 | 0x0f | 0xe0 = 0xff. Texture number 6 is not
    // addressed and stays 0.
    EXPECT_EQ(m->textures()[0].coord_nibbles, 0x34u | 0x0f | 0xe0);
    EXPECT_EQ(m->textures()[1].coord_nibbles, 0u);
}

// A picture from another file (an ape's replacement body) shows on a
// model's texture only with that texture's size, format and levels: the
// upload reads as many bytes as the texture's own image holds. Each picture
// here is exactly as large as its shape says, and is sent when it is shown.
TEST_F(QedispTest, AReplacementPictureShowsOnlyWithTheTexturesOwnShape) {
    gma_model g = prelit_plate(255);
    // Bound with every level of its image.
    g.textures = {gma_texture{.flags = 15u << GCMF_TEX_MAX_LEVEL_SHIFT, .texture_number = 5}};
    tpl_image own{.format = 30, .width = 32, .height = 32, .palette = {0x80ffffff}};
    own.levels = {std::vector<u32>(32 * 32, 0), std::vector<u32>(16 * 16, 0)};
    model_fixture::files["t.tpl"] = tpl_build({own});
    model_fixture::files["m.gma"] = gma_build({g});
    gcmf_model* m = load("m.gma", "t.tpl")->entries[0].model;
    texture_object* obj = m->textures()[0].texobj;
    ASSERT_NE(obj, nullptr);
    // Kept to check that a reset, and likewise a refused picture, leaves the texture on its own
    // image.
    const void* own_image = GsTexGetData(obj);
    struct row {
        const char* what;
        u32 format;
        u16 width, height, levels;
        bool shown;
    } rows[] = {
        {"the same shape", 30, 32, 32, 2, true},
        {"a level more", 30, 32, 32, 3, true},
        {"8 x 8", 30, 8, 8, 1, false},
        {"wider", 30, 64, 32, 2, false},
        {"narrower", 30, 16, 32, 2, false},
        {"8 bits", 31, 32, 32, 2, false},
        {"a level less", 30, 32, 32, 1, false},
        {"an empty slot", 30 | TPL_FORMAT_EMPTY, 32, 32, 2, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Removes the empty mark before the sizes are worked out. The empty slot's picture is thus
        // as large as the accepted one, and only the mark in shape.format can be the reason to
        // refuse it.
        const u32 fmt = r.format & TPL_FORMAT_MASK;
        // Palette plus every level, each half as wide and high as the one before.
        u32 bytes = gs_tex_palette_bytes(fmt);
        for (u32 l = 0; l < r.levels; ++l)
            bytes += gs_tex_level_bytes(u32(r.width) >> l, u32(r.height) >> l,
                                        gs_tex_format_bits(fmt));
        // The picture must outlive end_frame, which sends it, and the reset below has to come
        // before it goes out of scope, or the texture would point at freed memory.
        std::vector<u8> picture(bytes, 0x11);
        tpl_entry shape{};
        shape.format = r.format;
        shape.width = r.width;
        shape.height = r.height;
        shape.levels = r.levels;
        EXPECT_EQ(qedisp_model_set_mesh_texture(m, 5, picture.data(), shape), r.shown);
        EXPECT_EQ(GsTexGetData(obj) == picture.data(), r.shown);
        begin_frame();
        GsTexBind(obj);
        end_frame();
        qedisp_model_reset_mesh_texture(m, 5);
        EXPECT_EQ(GsTexGetData(obj), own_image);
    }
}

TEST_F(QedispTest, EnvironmentMappedTexturesGenerateFromNormals) {
    model_fixture::files["t.tpl"] = tpl_build({tpl_image{
        .format = 6, .width = 8, .height = 8, .levels = {std::vector<u32>(64, 0x80ffffff)}}});
    gma_model g{.name = "env"};
    g.textures = {gma_texture{.flags = 0x1}, gma_texture{.flags = 0x20000}, gma_texture{}};
    g.layer1 = {gma_mesh{.texture_index = 0}, gma_mesh{.texture_index = 1},
                gma_mesh{.texture_index = 2}};
    model_fixture::files["m.gma"] = gma_build({g});
    gcmf_model* m = load("m.gma", "t.tpl")->entries[0].model;
    begin_frame();
    qedisp_begin_model(m);
    u8* at = reinterpret_cast<u8*>(m) + m->mesh_offset;
    // Slots count matrices in steps of three from the first: texture matrix 36 is slot (36 - 30) /
    // 3 = 2, matrix 60 is slot 10, and post matrix 64 is slot 0.
    struct want {
        u8 kind;
        u32 tex_slot, post_slot;
    };
    // Matrix 30 and post matrix 64; matrix 36 (the model's); matrix 60 (the identity).
    for (const want& w :
         {want{2, 0, 0}, want{3, 2, VU1_NO_POST_MTX}, want{3, 10, VU1_NO_POST_MTX}}) {
        auto* mesh = reinterpret_cast<gcmf_mesh*>(at);
        // The material is set up here without the draw around it, so the mesh's attribute mask has
        // to be put in place by hand.
        gx->vtx_attr_mask = mesh->attr_mask;
        qedisp_setup_material(mesh, m->textures());
        EXPECT_EQ(gx->texgen_kind, w.kind);
        EXPECT_EQ(gx->tex_slot, w.tex_slot);
        EXPECT_EQ(gx->post_slot, w.post_slot);
        // Cleared so that the next mesh cannot pass on the value left by this one; the last two
        // expect the same kind.
        gx->texgen_kind = 0;
        at += gcmf_mesh_size(mesh);
    }
    end_frame();
}

// The hook is a plain function pointer and carries no state, so the count lives in a global that
// the test resets.
u32 hooked_meshes;
void count_mesh(gcmf_mesh*, gcmf_texture*) {
    ++hooked_meshes;
}

TEST_F(QedispTest, TextureHookRunsForEveryMeshTexturedOrNot) {
    gma_model g = prelit_plate(255);
    g.layer1.push_back(g.layer1[0]);
    gcmf_model* m = load_model(g);
    hooked_meshes = 0;
    // Swapping returns the hook that was in place, null here. The second swap hands back
    // count_mesh and also removes it, so later tests draw without it.
    EXPECT_EQ(qedisp_swap_mode(count_mesh), nullptr);
    begin_frame();
    load_matrix();
    qedisp_draw_model_fx(m);
    EXPECT_EQ(qedisp_swap_mode(nullptr), count_mesh);
    EXPECT_EQ(hooked_meshes, 2u);
    end_frame();
}

} // namespace

namespace {

TEST_F(QedispTest, RebindFlagBindsTheDescriptorForEveryMeshThatUsesIt) {
    model_fixture::files["t.tpl"] = tpl_build(
        {tpl_image{.format = 6, .width = 8, .height = 8, .levels = {std::vector<u32>(64)}}});
    std::vector<gma_vertex> strip(4);
    for (u32 k = 0; k < 4; ++k)
        strip[k].position = {f32(k / 2), f32(k % 2), 0};
    u32 tex0_writes[2];
    for (u32 rebind : {0u, 1u}) {
        gma_model g{.name = "two"};
        g.textures = {gma_texture{.flags = rebind ? 0x10000u : 0u}};
        gma_mesh mesh{.list0 = gma_display_list(0x2600, {strip})};
        // Both meshes use texture 0, so without the rebind flag the second has nothing new to
        // bind.
        g.layer1 = {mesh, mesh};
        model_fixture::files["m.gma"] = gma_build({g});
        gcmf_model* m = load("m.gma", "t.tpl")->entries[0].model;
        begin_frame();
        mtx_a_translate(0, 0, -5);
        load_matrix();
        qedisp_draw_model_fx(m);
        // The capture starts after the draw has only filled the packet and before end_frame sends
        // it, so it sees the whole frame.
        test_support::gif_capture cap;
        end_frame();
        tex0_writes[rebind] = u32(cap.values_of(GS_TEX0_1).size());
    }
    // Compares the two runs instead of fixed totals, so other writes to the register in the frame
    // cancel out.
    EXPECT_EQ(tex0_writes[1], tex0_writes[0] + 1);
}

} // namespace

namespace {

// The skinned writers' models as the game loads and skins them.
TEST_F(QedispTest, SkinnedChainVerticesFollowTheirJointsAndHalfwayBetween) {
    gcmf_model* m = load_model(gma_skinned_chain("pipe", 3, {0, -2, 0}, 0.5f));
    ASSERT_EQ(m->matrix_count, 3);
    s16 table[3];
    // Each entry names the joint's parent, with -1 for the root: joint 2 hangs from joint 1, and
    // that from joint 0.
    ASSERT_TRUE(qedisp_get_skin_table(m, table));
    EXPECT_EQ(table[0], -1);
    EXPECT_EQ(table[1], 0);
    EXPECT_EQ(table[2], 1);
    // Joint 1 moved 4 along +x, the others stay: the vertices at joint 1 move
    // by 4, those halfway to it by 2, those at joints 0 and 2 not at all.
    static mtx joints[3];
    // Rest places of the joints at y = 0, -2 and -4, matching the step the chain was built with;
    // only joint 1 is then moved sideways.
    for (s32 i = 0; i < 3; ++i) {
        mtx_identity(&joints[i]);
        joints[i][3][1] = -2.0f * f32(i);
    }
    joints[1][3][0] = 4.0f;
    qedisp_set_mesh_matrices(m, joints);
    qedisp_skin(m);
    const u8* buffer = qedisp_get_vertex_buffer(m);
    const auto* head = qedisp_get_effective_header(m);
    ASSERT_EQ(head->vertex_count, 10u);
    // Strip order: joint 0 (2), midpoint 0-1 (2), joint 1 (2), midpoint 1-2
    // (2), joint 2 (2); each pair 0.5 either side of x = 0 before the move.
    const f32 shift[5] = {0, 2, 4, 2, 0};
    const f32 height[5] = {0, -1, -2, -3, -4};
    for (u32 v = 0; v < 10; ++v) {
        f32 p[3];
        std::memcpy(p, buffer + v * 96, sizeof p);
        // Either vertex of a pair may come first, so only the distance from the moved centre line
        // is checked. Midpoints follow both joints by half: 0.5 * 0 + 0.5 * 4 = 2.
        EXPECT_NEAR(std::fabs(p[0] - shift[v / 2]), 0.5f, 1e-5f) << v; // either side of the ribbon
        EXPECT_NEAR(p[1], height[v / 2], 1e-5f) << v;
    }
}

TEST_F(QedispTest, SkinnedGridTablesNameParentsOrLinksWithTheEdgesFree) {
    gcmf_model* hung = load_model(gma_skinned_grid("towel", 4, 3, {0, 0, 0}, {1, 0, 0},
                                                   {0, -1, 0}, gma_skin_table::parents));
    s16 parents[12];
    // Four rows of three: the top row has no parent and every other joint hangs from the one above
    // it, such as 7 from 4.
    ASSERT_TRUE(qedisp_get_skin_table(hung, parents));
    for (s32 k = 0; k < 12; ++k)
        EXPECT_EQ(parents[k], k < 3 ? -1 : k - 3) << k;

    gcmf_model* sheet = load_model(gma_skinned_grid("sheet", 4, 4, {0, 0, 0}, {1, 0, 0},
                                                    {0, 0, 1}, gma_skin_table::links));
    s16 links[16];
    ASSERT_TRUE(qedisp_get_skin_table(sheet, links));
    // Every inner joint is named exactly once, by its neighbour towards
    // column 0; no edge joint is named.
    std::vector<s32> named(16, 0);
    // In the 4 x 4 sheet the inner joints are 5, 6, 9 and 10, named by 4, 5, 8 and 9. Joint 6
    // names nobody, because its neighbour 7 is on the edge.
    for (s32 i = 0; i < 16; ++i) {
        if (links[i] < 0) continue;
        EXPECT_EQ(links[i], i + 1) << i;
        ++named[links[i]];
    }
    for (s32 k = 0; k < 16; ++k) {
        const s32 r = k / 4, c = k % 4;
        const bool inner = r > 0 && r < 3 && c > 0 && c < 3;
        EXPECT_EQ(named[k], inner ? 1 : 0) << k;
    }
}

TEST_F(QedispTest, SkinTableEntriesNamingNoOtherJointAreNone) {
    gma_model g = gma_skinned_chain("bad", 5, {0, -1, 0}, 0.5f);
    // With five joints, 4 and 0 are valid wherever they stand, even ahead of the joint itself.
    // Entry 1 names itself, 5 is one past the end and -7 is negative, so these three read as -1.
    g.effective.skin_data = gma_skin_table_bytes({4, 1, 5, -7, 0});
    gcmf_model* m = load_model(g);
    s16 table[5];
    ASSERT_TRUE(qedisp_get_skin_table(m, table));
    const s16 want[5] = {4, -1, -1, -1, 0};
    for (s32 i = 0; i < 5; ++i)
        EXPECT_EQ(table[i], want[i]) << i;
    gcmf_model* plain = load_model(prelit_plate(255));
    // A mark to show that the call leaves the caller's table alone when it returns false for a
    // model without skin data.
    table[0] = 9;
    EXPECT_FALSE(qedisp_get_skin_table(plain, table));
    EXPECT_EQ(table[0], 9);
}

} // namespace

#include "gma/gma_writer.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr u32 GCMF = 0x47434d46;
constexpr u32 EMPTY_SLOT = 0xffffffff;
constexpr size_t MODEL_HEADER = 96;
constexpr size_t TEXTURE_SIZE = 32;
constexpr size_t MATRIX_SIZE = 64;
constexpr size_t MESH_HEADER = 96;

size_t align(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

template <class T> void put(std::vector<u8>& out, size_t at, T v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

[[noreturn]] void bad(const gma_model& m, const std::string& why) {
    throw std::invalid_argument("GMA model \"" + m.name + "\": " + why);
}

void put_mesh(std::vector<u8>& out, const gma_model& m, const gma_mesh& mesh) {
    for (const std::vector<u8>* list : {&mesh.list0, &mesh.list1}) {
        if (list->size() % 16 != 0) bad(m, "a display list is not whole quadwords");
    }
    size_t at = out.size();
    out.resize(at + MESH_HEADER, 0);
    u8 mask = u8((mesh.list0.empty() ? 0 : 1) | (mesh.list1.empty() ? 0 : 2));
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
    put(out, at + 40, u32(mesh.list0.size()));
    put(out, at + 44, u32(mesh.list1.size()));
    put(out, at + 64, mesh.blend);
    out.insert(out.end(), mesh.list0.begin(), mesh.list0.end());
    out.insert(out.end(), mesh.list1.begin(), mesh.list1.end());
}

std::vector<u8> model_bytes(const gma_model& m) {
    if (m.matrices.size() > 255) bad(m, "more than 255 matrices");
    if (m.layer1.size() > 0xffff || m.layer2.size() > 0xffff || m.textures.size() > 0xffff) {
        bad(m, "more than 65535 meshes or textures");
    }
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
    size_t matrices = MODEL_HEADER + TEXTURE_SIZE * m.textures.size();
    for (size_t i = 0; i < m.matrices.size(); ++i)
        std::memcpy(out.data() + matrices + MATRIX_SIZE * i, m.matrices[i].data(), MATRIX_SIZE);
    for (const gma_mesh& mesh : m.layer1)
        put_mesh(out, m, mesh);
    for (const gma_mesh& mesh : m.layer2)
        put_mesh(out, m, mesh);
    return out;
}

} // namespace

std::vector<u8> gma_build(const std::vector<gma_model>& models) {
    size_t n = models.size();
    std::vector<u8> out(8 + 8 * n, 0);
    put(out, 0, u32(n));
    for (size_t i = 0; i < n; ++i) {
        put(out, 8 + 8 * i + 4, u32(out.size() - (8 + 8 * n)));
        out.insert(out.end(), models[i].name.begin(), models[i].name.end());
        out.push_back(0);
    }
    size_t base = align(out.size(), 32);
    out.resize(base, 0);
    put(out, 4, u32(base));
    for (size_t i = 0; i < n; ++i) {
        if (models[i].empty) {
            put(out, 8 + 8 * i, EMPTY_SLOT);
            continue;
        }
        put(out, 8 + 8 * i, u32(out.size() - base));
        std::vector<u8> bytes = model_bytes(models[i]);
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.resize(align(out.size(), 32), 0);
    }
    return out;
}

std::vector<u8> gma_make_demo_common() {
    gma_model plate{.name = "demo_plate"};
    plate.textures = {gma_texture{.flags = 15u << 7, .tpl_index = 0},
                      gma_texture{.flags = 0x800, .tpl_index = 1, .texture_number = 1}};
    plate.layer1 = {gma_mesh{.texture_index = 0}};
    plate.layer2 = {gma_mesh{.alpha = 128, .texture_index = 1}};

    gma_model marker{.name = "demo_marker"};
    marker.layer1 = {
        gma_mesh{.flags = 0x09, .colour = {255, 200, 0}, .layer_count = 0, .attr_mask = 0xa00}};

    return gma_build({plate, gma_model{.name = "demo_unused", .empty = true}, marker});
}

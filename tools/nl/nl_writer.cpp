/*
 * Builds a model file in one growing buffer and describes a small demo model to feed it. nl_build
 * writes the objects in turn, write_mesh adds a mesh's header and blocks, and write_vertex stores
 * the inline vertices. Words that depend on later output are written as 0 and patched through put,
 * so names and closing records can follow the objects. Pointers to objects, names and records
 * count from the start of the buffer, while a vertex reference is relative to its own position.
 */
#include "nl/nl_writer.h"

#include <cstring>
#include <stdexcept>

namespace {

// The size stays a multiple of 4 because data arrives as whole words and nl_build pads names to
// match. put overwrites a word that must already exist.
struct out_buffer {
    std::vector<u8> bytes;
    u32 size() const { return u32(bytes.size()); }
    void word(u32 w) {
        u8 b[4];
        std::memcpy(b, &w, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void f(f32 v) {
        u32 w;
        std::memcpy(&w, &v, 4);
        word(w);
    }
    void put(u32 at, u32 w) { std::memcpy(&bytes[at], &w, 4); }
};

// Compares bits, so 0.0 and -0.0 differ. Each member counts, even a pre-lit vertex's normal, which
// is not written. The struct holds nothing but 4-byte members, so no padding disturbs the
// comparison.
bool same(const nl_vtx& a, const nl_vtx& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sets the lowest bit of the float, so an inline vertex never begins with the 0 word that opens a
// reference. 1.0 goes from 0x3f800000 to 0x3f800001, a change of one mantissa step.
u32 marked(f32 x) {
    u32 w;
    std::memcpy(&w, &x, 4);
    return w | 1;
}

// Both forms take eight words, 32 bytes; a pre-lit vertex carries its colour in the middle of the
// three words a normal would fill.
void write_vertex(out_buffer& o, const nl_vtx& v, bool prelit) {
    o.word(marked(v.pos[0]));
    o.f(v.pos[1]);
    o.f(v.pos[2]);
    if (prelit) {
        o.word(0);
        o.word(v.colour);
        o.word(0);
    } else {
        o.f(v.normal[0]);
        o.f(v.normal[1]);
        o.f(v.normal[2]);
    }
    o.f(v.st[0]);
    o.f(v.st[1]);
}

// Gives the count stored in the block header: vertices for a strip, whole primitives otherwise.
// Six triangle vertices give 2; seven throw.
u32 vertex_count(const nl_block_desc& b) {
    u32 n = u32(b.verts.size());
    if (b.prim == NL_WRITE_STRIP) return n;
    u32 per = b.prim == NL_WRITE_TRIANGLES ? 3 : 4;
    if (n % per)
        throw std::invalid_argument("nl_build: a block's vertices are not whole primitives");
    return n / per;
}

void write_mesh(out_buffer& o, const nl_mesh_desc& m) {
    const u32 head = o.size();
    // Bit 0 is set in every mesh, which keeps this word apart from the 0 that ends an object's
    // meshes.
    o.word((m.blend_kind & 7) << 24 | 1);
    o.word((m.depth_index & 7) << 29 | (m.no_depth_write ? 1u << 26 : 0));
    // The default factors 4 and 5 give 0x94000000. texture_bits is not masked, so it must stay
    // below bit 26 or it would alter them.
    o.word((m.blend_src & 7) << 29 | (m.blend_dst & 7) << 26 | m.texture_bits);
    for (int i = 0; i < 5; ++i)
        o.word(0); // texture object, unused
    o.word(u32(m.texture));
    o.word(u32(m.kind));
    o.f(m.ambient);
    o.f(m.alpha);
    for (f32 c : m.diffuse)
        o.f(c);
    for (int i = 0; i < 4; ++i)
        o.word(0);
    o.word(0); // data size, below
    const u32 data = o.size();
    const bool prelit = m.kind == -3;
    // Inline vertices of this mesh with their offsets. The list spans its blocks but not other
    // meshes, and references are not added, so a reference leads straight to inline data.
    std::vector<std::pair<nl_vtx, u32>> written;
    for (const nl_block_desc& b : m.blocks) {
        o.word(b.prim | (b.cull & 3));
        o.word(vertex_count(b));
        for (const nl_vtx& v : b.verts) {
            u32 at = 0;
            bool found = false;
            if (m.references) {
                for (const auto& [w, offset] : written) {
                    if (same(w, v)) {
                        at = offset;
                        found = true;
                        break;
                    }
                }
            }
            if (found) {
                const u32 ref = o.size();
                o.word(0);
                // The distance is measured from the end of the 8-byte reference: from one at 184
                // back to a vertex at 88 it is 88 - 184 - 8 = -104.
                o.word(u32(s32(at) - s32(ref) - 8));
            } else {
                written.push_back({v, o.size()});
                write_vertex(o, v, prelit);
            }
        }
    }
    // The header is 20 words, so its last word sits at 76. The size covers block headers and
    // vertices but not the mesh header.
    o.put(head + 76, o.size() - data);
}

} // namespace

std::vector<u8> nl_build(const std::vector<nl_object_desc>& objects) {
    out_buffer o;
    o.word(0); // record list, below
    for (size_t i = 0; i < objects.size(); ++i)
        o.word(0);
    o.word(0);
    std::vector<u32> object_at, name_word;
    for (size_t i = 0; i < objects.size(); ++i) {
        const nl_object_desc& obj = objects[i];
        // The first word before an object leads to its name; an object
        // without a name points it at itself.
        const u32 before = o.size();
        o.word(0);
        o.word(0);
        const u32 at = o.size();
        object_at.push_back(at);
        name_word.push_back(before);
        o.put(before, at);
        // Slot 0 holds the record list, so object i has its pointer at 4 + 4 * i; a 0 word closes
        // the pointers.
        o.put(4 + 4 * u32(i), at);
        o.word(obj.empty ? 0xffffffff : 0);
        o.word(obj.prelit ? 0x2 : 0x0);
        for (f32 c : obj.centre)
            o.f(c);
        o.f(obj.radius);
        for (const nl_mesh_desc& m : obj.meshes)
            write_mesh(o, m);
        o.word(0); // end of the meshes
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].name.empty()) continue;
        o.put(name_word[i], o.size());
        std::string text = objects[i].name;
        text.push_back('\0');
        // The terminator counts towards the padding: "cup" takes 4 bytes, "ball" takes 8.
        while (text.size() % 4)
            text.push_back('\0');
        o.bytes.insert(o.bytes.end(), text.begin(), text.end());
    }
    // One record naming the first object, with one pair.
    if (!object_at.empty()) {
        // Written from the inside out, pairs, record, then list, so each offset is known when it
        // is needed. Without objects the first word of the file stays 0.
        const u32 pairs = o.size();
        o.word(object_at[0]);
        o.word(7);
        o.word(0);
        o.word(0);
        const u32 record = o.size();
        o.word(object_at[0]);
        o.word(pairs);
        const u32 list = o.size();
        o.word(record);
        o.word(0);
        o.put(0, list);
    }
    while (o.size() % 32)
        o.word(0);
    return o.bytes;
}

namespace {

nl_vtx v(f32 x, f32 y, f32 z, f32 s, f32 t, u32 colour = 0xffffffff, f32 nx = 0, f32 ny = 0,
         f32 nz = 1) {
    nl_vtx r;
    r.pos[0] = x;
    r.pos[1] = y;
    r.pos[2] = z;
    r.st[0] = s;
    r.st[1] = t;
    r.colour = colour;
    r.normal[0] = nx;
    r.normal[1] = ny;
    r.normal[2] = nz;
    return r;
}

// The four faces of a cube of half-size 1 facing +z, +x, -x and +y, as
// quads with their normals.
nl_block_desc cube_faces() {
    nl_block_desc b;
    b.prim = NL_WRITE_QUADS;
    b.cull = 2;
    // Corners run clockwise as seen from outside the cube. Faces share positions but not normals,
    // so none of these vertices becomes a reference.
    auto face = [&](nl_vtx a, nl_vtx c, nl_vtx d, nl_vtx e) {
        b.verts.insert(b.verts.end(), {a, c, d, e});
    };
    face(v(-1, 1, 1, 0, 0, 0, 0, 0, 1), v(1, 1, 1, 1, 0, 0, 0, 0, 1), v(1, -1, 1, 1, 1, 0, 0, 0, 1),
         v(-1, -1, 1, 0, 1, 0, 0, 0, 1));
    face(v(1, 1, 1, 0, 0, 0, 1, 0, 0), v(1, 1, -1, 1, 0, 0, 1, 0, 0),
         v(1, -1, -1, 1, 1, 0, 1, 0, 0), v(1, -1, 1, 0, 1, 0, 1, 0, 0));
    face(v(-1, 1, -1, 0, 0, 0, -1, 0, 0), v(-1, 1, 1, 1, 0, 0, -1, 0, 0),
         v(-1, -1, 1, 1, 1, 0, -1, 0, 0), v(-1, -1, -1, 0, 1, 0, -1, 0, 0));
    face(v(-1, 1, -1, 0, 0, 0, 0, 1, 0), v(1, 1, -1, 1, 0, 0, 0, 1, 0),
         v(1, 1, 1, 1, 1, 0, 0, 1, 0), v(-1, 1, 1, 0, 1, 0, 0, 1, 0));
    return b;
}

} // namespace

std::vector<nl_object_desc> nl_demo_objects() {
    // Sized in full at once, so the references taken to its elements below stay valid.
    std::vector<nl_object_desc> objs(4);
    // 0: a pre-lit quad as a strip of two triangles, texture 0, shaded
    // corners, and a second untextured triangle block that reuses vertices.
    nl_object_desc& quad = objs[0];
    quad.prelit = true;
    quad.radius = 1.5f;
    nl_mesh_desc m;
    m.kind = -3;
    m.texture = 0;
    nl_block_desc strip;
    strip.prim = NL_WRITE_STRIP;
    strip.cull = 1;
    strip.verts = {v(-1, 1, 0, 0, 0, 0xffff4040), v(-1, -1, 0, 0, 1, 0xff40ff40),
                   v(1, 1, 0, 1, 0, 0xff4040ff), v(1, -1, 0, 1, 1, 0xffffffff)};
    m.blocks.push_back(strip);
    quad.meshes.push_back(m);
    nl_mesh_desc flat;
    flat.kind = -3;
    flat.texture = -1;
    nl_block_desc tri;
    tri.prim = NL_WRITE_TRIANGLES;
    tri.cull = 1;
    tri.verts = {v(-0.5f, 0.5f, 0.1f, 0, 0, 0xffffff00), v(0.5f, 0.5f, 0.1f, 0, 0, 0xffffff00),
                 v(0, -0.5f, 0.1f, 0, 0, 0xffffff00)};
    flat.blocks.push_back(tri);
    quad.meshes.push_back(flat);

    // 1: a lit cube: an opaque untextured mesh and a blended textured one,
    // and a mesh of kind -2 between them.
    nl_object_desc& cube = objs[1];
    cube.radius = 1.8f;
    nl_mesh_desc solid;
    solid.kind = -1;
    solid.diffuse[0] = 1.0f;
    solid.diffuse[1] = 0.6f;
    solid.diffuse[2] = 0.2f;
    solid.ambient = 0.5f;
    solid.blocks.push_back(cube_faces());
    cube.meshes.push_back(solid);
    nl_mesh_desc skipped;
    // write_mesh stores this kind like the others, so the mesh still takes its full space in the
    // file.
    skipped.kind = -2;
    skipped.blocks.push_back(cube_faces());
    cube.meshes.push_back(skipped);
    nl_mesh_desc glass;
    glass.kind = -1;
    glass.blend_kind = 1;
    glass.texture = 1;
    glass.alpha = 0.5f;
    glass.texture_bits = 0x6000;
    nl_block_desc front;
    front.prim = NL_WRITE_TRIANGLES;
    front.cull = 1;
    // Two triangles covering one square, just in front of the face at z = 1. Two corners repeat,
    // so four vertices are stored inline and two as references.
    front.verts = {v(-1, 1, 1.05f, 0, 0), v(1, 1, 1.05f, 2, 0),  v(1, -1, 1.05f, 2, 2),
                   v(-1, 1, 1.05f, 0, 0), v(1, -1, 1.05f, 2, 2), v(-1, -1, 1.05f, 0, 2)};
    glass.blocks.push_back(front);
    cube.meshes.push_back(glass);

    // 2: empty.
    objs[2].empty = true;
    // 3: an object without meshes.
    objs[3].radius = 0.5f;
    return objs;
}

std::vector<u8> nl_make_demo() {
    return nl_build(nl_demo_objects());
}

#include "stage/stage_shape_field.h"
#include "stage/stage_floor_maker.h"
#include "tpl/tpl_writer.h"

#include <cmath>

stage_course_floor stage_shape_field_floor() {
    stage_floor_maker m(STAGE_SHAPE_FIELD_ID, "Ripple Field", 8, 0);
    // The field itself has no triangles: the game's shape field is its floor.
    // Its ripples run outwards, so a low fence keeps a ball left alone on
    // it; the way on to the plate is open.
    const f32 h = STAGE_SHAPE_FIELD_HALF;
    m.wall(-h, h, h, h, -1, 1);
    m.wall(-h, -h, -h, h, -1, 1);
    m.wall(h, -h, h, h, -1, 1);
    m.wall(-h, -h, -4, -h, -1, 1);
    m.wall(4, -h, h, -h, -1, 1);
    m.piece(-4, -20, 4, -10, 0, 0);
    // The goal stands on the field: a ball rolling off the ripples onto the
    // plate's edge is thrown up, over a goal on the plate.
    m.goal(-8, 0);
    // The game counts stage 892 among its bonus floors: taking every banana
    // ends it. They ride the ripples on the field, off the straight way to
    // the goal but for the one in the middle.
    m.banana(0, 0, 0);
    for (f32 x : {-5.0f, 5.0f})
        for (f32 z : {4.0f, -5.0f})
            m.banana(x, z, 0);
    return m.done();
}

std::vector<nl_object_desc> stage_shape_field_objects() {
    const s32 cells = s32(2 * STAGE_SHAPE_FIELD_HALF);
    nl_object_desc field;
    field.name = STAGE_SHAPE_FIELD_MODEL;
    field.radius = 1.5f * STAGE_SHAPE_FIELD_HALF;
    for (s32 shade = 0; shade < 2; ++shade) {
        nl_block_desc block;
        block.prim = NL_WRITE_TRIANGLES;
        block.cull = 1; // the ripples show either side
        auto corner = [](f32 x, f32 z, f32 s, f32 t) {
            nl_vtx v;
            v.pos[0] = x;
            v.pos[1] = 0;
            v.pos[2] = z;
            v.st[0] = s;
            v.st[1] = t;
            return v;
        };
        for (s32 j = 0; j < cells; ++j) {
            for (s32 i = 0; i < cells; ++i) {
                if ((i + j) % 2 != shade) continue;
                const f32 x0 = f32(i) - STAGE_SHAPE_FIELD_HALF, z0 = f32(j) - STAGE_SHAPE_FIELD_HALF;
                const nl_vtx a = corner(x0, z0, 0, 0), b = corner(x0 + 1, z0, 1, 0),
                             c = corner(x0 + 1, z0 + 1, 1, 1), d = corner(x0, z0 + 1, 0, 1);
                block.verts.insert(block.verts.end(), {a, d, c, a, c, b});
            }
        }
        nl_mesh_desc mesh;
        // The light cells each show the field's picture once, in its own
        // colours, filtered; the dark ones show the tile's texels as they
        // are, sharp. Both are held across, so that a picture's left and
        // right edges do not bleed into each other. (Down they repeat: the
        // game turns t about as it draws an NL mesh, so a cell's t of 0 to 1
        // comes to 0 to -1, which only a repeat takes round to the picture.)
        mesh.texture = shade;
        mesh.texture_bits = NL_TEXTURE_OWN_WRAP_S | (shade == 0 ? NL_TEXTURE_LINEAR : 0);
        mesh.kind = -1; // lit: the ripples shade by their normals
        mesh.ambient = 0.6f;
        const f32 light[3] = {1.0f, 1.0f, 1.0f}, dark[3] = {0.25f, 0.45f, 0.75f};
        for (s32 k = 0; k < 3; ++k)
            mesh.diffuse[k] = shade == 0 ? light[k] : dark[k];
        mesh.blocks = {block};
        field.meshes.push_back(mesh);
    }
    return {field};
}

std::vector<u8> stage_shape_field_textures() {
    // A coral ring on cream, filling the picture's square.
    constexpr u32 SIDE = 32;
    tpl_image ring{.format = 6, .width = SIDE, .height = SIDE};
    ring.levels.emplace_back(SIDE * SIDE);
    for (u32 y = 0; y < SIDE; ++y)
        for (u32 x = 0; x < SIDE; ++x) {
            const f32 dx = (f32(x) + 0.5f) / (SIDE / 2.0f) - 1.0f, dy = (f32(y) + 0.5f) / (SIDE / 2.0f) - 1.0f;
            const f32 r = std::sqrt(dx * dx + dy * dy);
            const bool on = r > 0.4f && r < 0.8f;
            ring.levels[0][y * SIDE + x] = on ? stage_shape_field_tpl_colour(STAGE_SHAPE_FIELD_RING)
                                              : stage_shape_field_tpl_colour(STAGE_SHAPE_FIELD_GROUND);
        }
    // The dark cells' tile: eight texels a side, white (the cells' own blue
    // shows through) in a frame a texel wide, a shade darker.
    constexpr u32 TILE = 8;
    tpl_image tile{.format = 6, .width = TILE, .height = TILE};
    tile.levels.emplace_back(TILE * TILE);
    for (u32 y = 0; y < TILE; ++y)
        for (u32 x = 0; x < TILE; ++x) {
            const bool frame = x == 0 || y == 0 || x == TILE - 1 || y == TILE - 1;
            tile.levels[0][y * TILE + x] = stage_shape_field_tpl_colour(frame ? STAGE_SHAPE_FIELD_TILE_FRAME
                                                                              : STAGE_SHAPE_FIELD_TILE);
        }
    return tpl_build({ring, tile});
}

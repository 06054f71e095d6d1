// NL models: a model file of objects whose meshes carry their vertices,
// drawn through the immediate-mode primitives, and a texture file in the
// bitmap-group (TPL) format.
#pragma once
#include "platform/types.h"
#include "render/nl_format.h"
#include "render/nl_state.h"

struct tpl_set;

// Loads the model (plain, or packed when the name ends in ".lz") and its
// textures, and binds them. 0 when the model file cannot be opened or read
// (the model pointer is then null) or when the texture file does not load
// (the model stays loaded).
s32 nl2ngc_load(nl_model** model, tpl_set** textures, const char* model_file,
                const char* texture_file);
// Frees both and clears the pointers.
s32 nl_model_free(nl_model** model, tpl_set** textures);

// The checked relocation of a model image read whole (size bytes); the
// program stops naming the file when the image is damaged.
nl_model* nl_model_relocate(const char* name, u8* image, u32 size);
// Binds every textured mesh to the set's texture objects; an index outside
// the set stops the program naming the file.
void nl_model_bind_textures(const char* name, nl_model* model, const tpl_set* textures);
// The objects of a model.
u32 nl_model_object_count(const nl_model* model);

// A texture file in the bitmap-group layout: the TPL with a texture object
// per entry (in the set's last header word). Null when it cannot be opened.
tpl_set* nl_texture_load(const char* path);
// The same over a TPL image already read, NL_TEXTURE_ROOM bytes into a
// block of the current heap (the set's header goes in front of it).
constexpr u32 NL_TEXTURE_ROOM = 64;
tpl_set* nl_texture_set_make(const char* name, u8* block, u32 size);
void nl_texture_free(tpl_set* set);
texture_object* nl_texture_objects(const tpl_set* set);

// Draw calls. Each tests the object's bounds first (an empty object is
// skipped; the cull scale applies to one object only).
void nl_obj_draw(nl_object* obj);
// Queues every mesh with the alpha scale.
void nl_obj_put(nl_object* obj, f32 alpha);
// Draws the opaque meshes now and queues the blended ones.
void nl_obj_put_split(nl_object* obj);
inline void nl_obj_put_alias(nl_object* obj) {
    nl_obj_put_split(obj);
}
// The forms other parts call: the alpha of the last nl_set_alpha.
void nl_obj_put_model(nl_object* obj);
void nl_obj_put_scaled(nl_object* obj, f32 alpha);

// Draws one lit triangle strip under matrix A with the material of the
// object's first mesh (its texture, blending, depth and colours scaled by
// the NL colour scale); without an object, untextured in the colour scale.
// Fewer than three vertices draw nothing.
void nl_strip_draw(nl_object* obj, const nl_vertex_lit* verts, u32 count);

// Visits the inline vertices of the object's meshes: lit meshes with the
// first callback, pre-lit ones with the second (either may be null).
typedef void (*nl_vertex_fn)(const void* vertex);
void mesh_vertex_walk(nl_object* obj, nl_vertex_fn lit, nl_vertex_fn prelit);

// A model and texture pair loaded together (the stage's and the common
// archive).
struct nl_model_slot {
    u8 loaded;
    char texture_file[32];
    char model_file[32];
    nl_model* model;
    tpl_set* textures;
};

void nl_slot_load(nl_model_slot* slot, const char* texture_file, const char* model_file);
void nl_slot_free(nl_model_slot* slot);

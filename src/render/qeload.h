// The model loader: a TPL file (texture images) or a GMA file (named GCMF
// models whose texture descriptors index a TPL) is read whole into one heap
// block, checked against its length, relocated in place, and each model's
// descriptors get texture objects. The loader never chooses a heap: it reads
// through six replaceable file hooks and allocates and frees through two
// memory hooks that callers swap around a load. A damaged file stops the
// program with a message naming it and what is wrong.
#pragma once
#include "platform/types.h"
#include "render/qeload_format.h"

struct reloc_image;

struct qe_file_hooks {
    void* (*record)(const char* name);           // the file record to use
    s32 (*open)(const char* name, void* record); // non-zero on success
    s32 (*length)(void* record);
    s32 (*read)(void* record, void* buffer, s32 length, s32 offset);
    s32 (*close)(void* record);
    void (*after_close)(void* record);
};

typedef void* (*qe_alloc_hook)(u32 size);
typedef void (*qe_free_hook)(void* block);

void qeSetFileHooks(const qe_file_hooks* hooks);
// The DVD emulation over the loader's own file record.
void qeSetDefaultFileHooks();
// Each returns the hook it replaced.
qe_alloc_hook qeSetAllocHook(qe_alloc_hook hook);
qe_free_hook qeSetFreeHook(qe_free_hook hook);
// Allocation from and freeing to the heap current at the time of the call.
void qeSetDefaultMemHooks();
void* qeCallAlloc(u32 size);
void qeCallFree(void* block);
void qeResetFileRecord();

// Null when the file does not open. Running out of memory stops the program.
tpl_set* qeLoadTexture(const char* name);
// The name of the file a set of qeLoadTexture came from (cut to 43
// characters); null for a set made otherwise.
const char* qeTextureName(const tpl_set* set);
// Binds the models' textures to tpl (null: the models are drawn untextured).
gma_model_set* qeLoadModel(const char* name, tpl_set* tpl);
// The name of the file a set of qeLoadModel came from (cut to 39
// characters); null for a set made otherwise.
const char* qeModelSetName(const gma_model_set* set);
// Model index of set (null for an empty slot or no set). The game asks for
// models by number and plays on without one it does not get (a piece of
// scenery, an effect): a set without that entry (its count damaged) is
// warned of once, naming the file and the entry, and gives null.
gcmf_model* qeModelAt(gma_model_set* set, u32 index);
// A file holding one bare GCMF model; null when it does not open or is not
// a model.
gcmf_model* qeLoadSingleModel(const char* name, tpl_set* tpl);
// The frees go through the free hook; sets marked static are kept. Callers
// wait for the drawing in flight first.
void qeFreeTexture(tpl_set* set);
void qeFreeModel(gma_model_set* set);
void qeFreeSingleModel(gcmf_model* model);
// The image of entry index of a TPL file (the file, not its set); null for
// an index past its entries.
u8* qeGetTextureImage(u8* tpl_file, u32 index);
// The entry index of a TPL file (its format, size and levels); null for an
// index past its entries.
const tpl_entry* qeGetTextureEntry(const u8* tpl_file, u32 index);

// The checks qeLoadTexture makes of a TPL file, for loaders that read TPL
// files themselves: every entry with an image has a format the texture
// objects draw, a size the GS takes, and its palette, levels and key inside
// the file, after the entry table, at 16-byte aligned places.
void tpl_check_file(const char* name, const u8* file, u32 length);
// The check the bitmap layer adds, for the picture sizes it draws at: every
// entry with an image has a picture of 1 to 4096 pixels a side.
void tpl_check_pictures(const char* name, const u8* file, u32 length);

// Relocation of a GMA file read to `file` (length bytes) under header, and
// the binding of its models' textures.
void qedisp_load_model_set(gma_model_set* header, u8* file, u32 length, tpl_set* tpl,
                           const char* name);
// Gives the model's texture descriptors their texture objects (in buffer
// when given, else from the allocation hook) and marks its meshes; returns
// the end of the part of buffer used. The model (named name, from the file
// file) must have been checked.
u8* qedisp_init_model_textures(gcmf_model* model, tpl_set* tpl, u8* buffer, const char* name,
                               const char* file);
void qeInitTextureIfNeeded(gcmf_texture* desc, const tpl_entry* entry, tpl_set* tpl);
void qeInitTexture(gcmf_texture* desc, const tpl_entry* entry, tpl_set* tpl);
// 255 for a size that is not a power of two; else how often the smaller
// side halves before it drops below 5.
u32 qeCalcMipLevels(u32 w, u32 h);

// Checks the model at offset of a file image: its mark, its descriptors,
// matrices, meshes and their lists, the vertex buffers and strip lists of an
// effective model, the indices its meshes hold; claims the model, so that a
// second reference to it is a load error. Returns the end of its last part.
u64 gcmf_check_model(reloc_image* img, u64 offset, const char* name);

// Clears what the program keeps in a checked model while it runs (packets
// built, their pointers and sizes, texture objects, the vertex buffer in use,
// the meshes' untextured and vertex-colour marks), whatever the file held:
// a file must not choose what is later freed or drawn from.
void gcmf_clear_runtime(gcmf_model* model);

// Bytes of a plain mesh: its header, the display lists its mask names and
// its extension block.
u32 gcmf_mesh_size(const gcmf_mesh* mesh);

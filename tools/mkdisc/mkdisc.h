// Builds a disc from a description of its files: loose files at given paths,
// and file packs, each written as KOVIR/data/<pack>/<pack>.afs (the entries,
// sorted by name) with its list KOVIR/data/<pack>/<pack>.scp.
#pragma once
#include "platform/types.h"

#include <array>
#include <string>
#include <vector>

struct StageBuilder;

struct mkdisc_file {
    std::string name; // loose files: the path from the disc's top, "/" between folders
    std::vector<u8> bytes;
};

struct mkdisc_pack {
    std::string name;               // the folder under KOVIR/data
    std::vector<mkdisc_file> files; // any order; written sorted by name
};

struct mkdisc_desc {
    std::vector<mkdisc_file> loose;
    std::vector<mkdisc_pack> packs;
};

// What the game needs of a disc, checked before anything is written: loose
// files inside KOVIR/, names the game can spell (letters, digits, "_", "-",
// "."), every path within the 64-byte buffers the game builds it in, pack
// names unique ignoring case and at most 50 packs, each pack's list valid
// (scp_build), nothing written twice.
bool mkdisc_check(const mkdisc_desc& desc, std::string* why);

// Writes the tree under out_dir. An out_dir that exists must be empty or hold
// only an earlier disc (a KOVIR folder), which is replaced.
bool mkdisc_write_tree(const mkdisc_desc& desc, const std::string& out_dir, std::string* why);

// An ISO 9660 image (with Rock Ridge names) of a written tree, made by xorriso.
bool mkdisc_have_xorriso();
bool mkdisc_write_iso(const std::string& tree_dir, const std::string& iso_path, std::string* why);

// KOVIR/<NAME>.BIN for every loadable module of the game: the code is the
// game's own, the file holds the module image's header and constructor list
// that loading checks against the module, and a line naming it.
void mkdisc_add_game_modules(mkdisc_desc* desc);

// KOVIR/data/memcard/: the icon files the saves copy to the card.
void mkdisc_add_memcard_icons(mkdisc_desc* desc);

// The demo disc the build generates. Content generators add to it here.
mkdisc_desc mkdisc_demo_disc();

// KOVIR/MODULES/IOPRP300.IMG and KOVIR/MODULES/KOVIR.IRX. The module file is
// eleven I/O-processor modules back to back, cut where the boot's table of
// offsets says (iop_module_offsets).
void mkdisc_add_iop_modules(mkdisc_desc* desc);

// What boot reads: the packs "ape" (the eight character-select pictures),
// "init" (the common texture and model sets, per language) and "font" (the
// resident ARAM font).
void mkdisc_add_boot_content(mkdisc_desc* desc);

// The pack "font": the ARAM fonts' files, glyphs rasterised from a free font.
void mkdisc_add_font_content(mkdisc_desc* desc);

// The packs "stage" (the demo's first stage files and their models) and
// "stgname" (the stage names of every language).
void mkdisc_add_stage_content(mkdisc_desc* desc);
// The stage-name file of a language (0 to 5: "usa", "ger", "fra", "spa",
// "ita", "jpn"): line n names stage n.
std::vector<u8> mkdisc_stage_names_file(int language);
// The scenery of stage id's background type, from the type's set on the
// disc (a type without a set gets none).
void mkdisc_add_stage_background(StageBuilder* s, s32 id);
// The background sets (pack "bg") and the gallery floors (after the stages).
void mkdisc_add_background_content(mkdisc_desc* desc);
// The packs "sndvrk" (each sound group's bank script and collections) and
// "sndhdbd" (the effect server's bank pairs) of the groups the demo disc
// ships (mkdisc_sound.cpp). Stops naming the group when a sound cannot be
// made (espeak-ng missing).
void mkdisc_add_sound_content(mkdisc_desc* desc);
// The baseball and tennis games' streamed tracks (pack "sndadp") and their
// effect set (pack "tennis"); their sound sets come with the sound content.
void mkdisc_add_party_content(mkdisc_desc* desc);
// The attract loop's demo replays (pack "replay").
void mkdisc_add_replay_content(mkdisc_desc* desc);
// The rank screens' background pictures ("spr_bg" pack).
void mkdisc_add_rank_backgrounds(mkdisc_desc* desc);
// Stage 70 of the controls screen, the main game's model set and the
// common NL archive (mkdisc_howto.cpp).
void mkdisc_add_howto_content(mkdisc_desc* desc);
// Stage 200 of the name-entry scene and its model set (mkdisc_name_entry.cpp),
// into the pack "stage".
void mkdisc_add_name_entry_content(mkdisc_desc* desc);
struct gma_model;
std::vector<gma_model> mkdisc_name_entry_models();
// One character set in the free font as a flat model of cells facing +z,
// size units square (mkdisc_name_entry.cpp).
gma_model mkdisc_letter_model(const std::string& name, u32 character, f32 size,
                              std::array<u8, 4> colour);
// The ring floor of the name-entry switch: its stage, floor, "BUTTON" and
// the 44 letters of the ring (mkdisc_ring.cpp).
void mkdisc_add_ring_content(mkdisc_desc* desc);
// The stream packs "sndstm" and "sndstmse" with their stream scripts: the
// demo's tunes and streamed ambience (mkdisc_music.cpp).
void mkdisc_add_music_content(mkdisc_desc* desc);

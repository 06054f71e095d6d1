// The demo disc's stages: the pack "stage" with the first stage files and
// the models they name, and the pack "stgname" with the stage names of each
// language.
#include "core/util/game_text.h"
#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "stage/stage_writer.h"
#include "tpl/tpl_writer.h"

#include <cstdio>
#include <string>

namespace {

std::vector<u8> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Line n names stage n; the lines after the demo's stages are empty.
std::vector<u8> names(const char* first, const char* second) {
    return bytes(std::string(first) + "\n" + second + "\n");
}

} // namespace

void mkdisc_add_stage_content(mkdisc_desc* desc) {
    mkdisc_pack stage{"stage", {}};
    for (s32 id : {0, 1}) {
        StageBuilder s = stage_make_demo(id);
        stage.files.push_back({stage_file_name(id), s.file()});
    }
    // Stage 1's floor model is the common plate.
    stage.files.push_back({"st001.gma", gma_make_demo_common()});
    stage.files.push_back({"st001.tpl", tpl_make_demo_common()});
    desc->packs.push_back(std::move(stage));

    desc->packs.push_back(
        {"stgname",
         {{"usa.str", names("Training Floor", "First Steps")},
          {"ger.str", names("Trainingsebene", "Erste Schritte")},
          {"fra.str", names("Niveau d'entrainement", "Premiers pas")},
          {"spa.str", names("Nivel de practica", "Primeros pasos")},
          {"ita.str", names("Livello di prova", "Primi passi")},
          {"jpn.str", names(game_text<"れんしゅう">, game_text<"はじめてのいっぽ">)}}});
}

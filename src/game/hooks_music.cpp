#include "game/hooks_music.h"

#include "frontend/fe_sound.h"
#include "screens/banner.h"
#include "sound/MusyXEmuSe.h"
#include "sound/bgm_ctrl.h"
#include "sound/bgm_stage.h"
#include "sound/soft_stream.h"
#include "sound/sound_request.h"
#include "sound/sound_tables_music.h"
#include "stage/info.h"

namespace {

// The front end names a jingle by its music row; it plays as the jingle of
// the label bound to that row (a music command would act on the row before).
s32 jingle_label_of(s32 row) {
    for (const jingle_entry& j : jingle_table)
        if (j.row == row) return j.label;
    return -1;
}

} // namespace

void hooks_music_install() {
    fe_sound_clients.music = [](s32 row, s32 command, s32 frames) {
        const s32 jingle = command == FE_MUSIC_PLAY ? jingle_label_of(row) : -1;
        if (jingle >= 0)
            sound_jingle_play(u32(jingle));
        else if (command == FE_MUSIC_PLAY)
            bgm_ctrl(u32(row), BGM_CTRL_PLAY);
        else if (command == FE_MUSIC_FADE)
            bgm_ctrl(u32(frames), BGM_CTRL_FADE_OUT);
    };
    fe_sound_clients.stop_streams = [] {
        bgm_stop_all();
        se_stream_stop_all();
    };
    // Sound effects: the banners' voice lines, the prompt's sound with its
    // sends, the front end's labels with a volume offset.
    screen_sound_hook = [](s32 id) { SoundReqID(u32(id)); };
    screen_sound_direct_hook = [](u32 word, s32 reverb, s32 chorus) {
        sound_set_sends(u8(reverb), u8(chorus));
        sound_req_id_direct(word);
    };
    fe_sound_clients.request = [](s32 label, s32 volume_offset) {
        SoundReqID(sound_req_with_volume(u32(label), volume_offset));
    };
    fe_sound_clients.request_now = [](s32 label, s32 volume_offset) {
        sound_req_id_direct(sound_req_with_volume(u32(label), volume_offset));
    };
    fe_sound_clients.stop_effects = mxeStopAllSe;
    info_services.bgm_play_stage = [](s32 volume, s32 hold) {
        bgm_play_stage(s8(volume), u8(hold));
    };
}

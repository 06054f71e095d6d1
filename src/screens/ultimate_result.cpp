// The Ultimate results panel and its rating ladder: seven scores of 0-100
// from the run's figures, summed, name one of 36 species.
#include "screens/ultimate_result.h"

#include "core/os/language.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/text.h"
#include "stage/course.h"
#include "stage/play_stats.h"

#include <algorithm>
#include <cstdio>

const char* const ultimate_rating_names[36] = {
    "Human", "Bonobo", "Gorilla", "Chimpanzee", "Orangutan", "Siamang Gibbon", "Moloch Gibbon",
    "Capped Gibbon", "White-Handed Gibbon", "Gelada Baboon", "Mandrill", "Hamadryas Baboon",
    "Yellow Baboon", "Black Ape", "Japanese Macaque", "Long-Tailed Macaque", "Savanna Zarbel",
    "de Brazza's Zarbel", "Lion-Tailed Macaque", "Pig-Tailed Macaque", "Stump-Tailed Macaque",
    "Bonnet Zarbel", "Talapoin Zarbel", "Grey-Cheeked Mangabey", "Patas Zarbel",
    "White-Collared Mangabey", "Proboscis Zarbel", "Golden Snub-Nosed Zarbel",
    "Silvered Leaf-Zarbel", "Douc Langur", "Hanuman Langur", "Dusky Langur",
    "Abyssinian Black and White Colobus", "Brown Tufted Capuchin", "Squirrel Zarbel",
    "Titi Zarbel",
};

namespace {

constexpr s8 PANEL_SPRITE_ID = 101;
constexpr u32 PANEL_PICTURE = 94;
constexpr u32 WHITE = 0xffffff;
constexpr f32 PANEL_ALPHA = 1.0f;

enum line { TITLE, POINTS, TIME, STAGES, CONTINUES, LOST, BANANAS, RATING, RUN_1, RUN_2, LINES };
const char* const texts[6][LINES] = {
    {"Ultimate Level Results", "Points", "Time", "Number of stages cleared",
     "Number of continues used", "Number of lost zarbels", "Number of bananas collected",
     "Your Zarbel Rating:", "Maximum number of", "consecutive completions"},
    {"Ergebnisse vom ultimativen Level", "Punkte", "Zeit", "Anzahl der bestandenen Levels",
     "Anzahl der Fortsetzungen", "Anzahl der verlorenen Zarbels", "Anzahl der gesammelten Bananen",
     "Deine Zarbel-Einstufung:", "H\xf6"
                                  "chstanzahl der",
     "aufeinanderfolgenden Abschl\xfc"
     "sse"},
    {"R\xe9sultats du niveau Ultime", "Points", "Temps", "Nombre de niveaux compl\xe9t\xe9s",
     "Nombre de \"Continuer\" utilis\xe9s", "Nombre de singes perdus",
     "Nombre de bananes ramass\xe9"
     "es",
     "Niveau de singe:", "Nombre maximum de niveaux", "compl\xe9t\xe9s successivement"},
    {"Resultados del nivel Supremo", "Puntos", "Tiempo", "N\xfamero de fases superadas",
     "N\xfamero de continuaciones usadas", "N\xfamero de simios perdidos",
     "N\xfamero de bananas conseguidas", "Tu Posicion Simio:", "N\xfamero m\xe1ximo de",
     "fases seguidas completadas"},
    {"Risultati livello Supremo", "Punti", "Tempo", "Numero di fasi completate",
     "Numero di continua utilizzati", "Numero di scimmie perse", "Numero di banane raccolte",
     "Classifica scimmia:", "Numero di fasi", "completate consecutivamente"},
    {"\x82\xc4\x82\xc2\x82\xb6\x82\xf1\x83\x8c\x83\x78\x83\x8b\x82\xcc\x82\xaf\x82\xc1\x82\xa9",
     "\x83\x58\x83\x52\x83\x41", "\x83\x76\x83\x8c\x83\x43\x82\xb6\x82\xa9\x82\xf1",
     "\x83\x4e\x83\x8a\x83\x41\x82\xb5\x82\xbd\x83\x58\x83\x65\x81\x5b\x83\x57\x82\xb7\x82\xa4",
     "\x83\x52\x83\x93\x83\x65\x83\x42\x83\x6a\x83\x85\x81\x5b\x82\xa9\x82\xa2\x82\xb7\x82\xa4",
     "\x82\xa4\x82\xb5\x82\xc8\x82\xc1\x82\xbd\x82\xa8\x83\x54\x83\x8b\x82\xcc\x82\xa9\x82\xb8",
     "\x83\x6f\x83\x69\x83\x69\x83\x51\x83\x62\x83\x67\x82\xb7\x82\xa4",
     "\x83\x55\x83\x8b\x83\x78\x83\x8b\x83\x8c\x83\x78\x83\x8b:",
     "\x82\xb3\x82\xa2\x82\xb1\x82\xa4\x82\xea\x82\xf1\x82\xbc\x82\xad\x83\x4e\x83\x8a\x83\x41"
     "\x82\xb7\x82\xa4",
     " "},
};

// A score of 0-100 from the first threshold a value reaches (steps of 10
// from 100 down), 0 below all; `below` compares strictly below the limits.
u32 ladder(u32 value, const u32 (&limits)[10], bool below) {
    for (u32 i = 0; i < 10; ++i)
        if (below ? value < limits[i] : value >= limits[i]) return 100 - 10 * i;
    return 0;
}

// Anchors of the panel's texts: the title centred on its x, the labels
// from theirs, the figures ending at theirs (drawn from x + 220 a seven-digit
// figure ran off the screen).
constexpr u8 ANCHOR_LEFT = 0, ANCHOR_CENTRE = 3, ANCHOR_RIGHT = 6;

void text_line(const char* s, f32 x, f32 y, f32 spacing, u8 anchor = ANCHOR_LEFT) {
    text_set_align(anchor);
    text_set_char_spacing(spacing);
    text_set_pos(x, y);
    text_draw_string(s);
}

void value_line(u32 v, f32 x, f32 y) {
    char s[16];
    std::snprintf(s, sizeof s, "%u", v);
    text_line(s, x, y, 6.0f, ANCHOR_RIGHT);
}

void panel_main(u8*, sprite*) {}

} // namespace

void ultimate_time_text(u32 t, char* out, u32 size) {
    const u32 h = t / 216000, m = t % 216000 / 3600, s = t % 3600 / 60;
    std::snprintf(out, size, "%u:%02u:%02u", h, m, s);
}

u32 ultimate_rating() {
    const ultimate_run_record& u = ultimate_record;
    const play_stats_record& p = play_stats;
    const bool done = u.state == PLAY_STATS_COURSE_DONE;
    u32 sum = 0;
    sum += ladder(u.score, {1999999, 999999, 899999, 799999, 699999, 599999, 499999, 399999,
                            299999, 199999},
                  false);
    if (done)
        sum += ladder(u.elapsed, {1080001, 1296001, 1512001, 1728001, 1944001, 2160001, 2376001,
                                  2592001, 2808001, 3024001},
                      true);
    sum += ladder(u.floors_total, {290, 270, 250, 200, 160, 130, 100, 80, 60, 40}, false);
    sum += ladder(p.longest_run, {250, 200, 150, 100, 70, 50, 35, 25, 20, 10}, false);
    if (done) {
        constexpr u32 continue_scores[5] = {100, 80, 60, 40, 20};
        sum += p.continues < 5 ? continue_scores[p.continues] : 0;
        sum += ladder(p.lost_balls, {25, 49, 74, 99, 149, 199, 249, 299, 349, 399}, true);
    }
    sum += ladder(u.bananas, {5000, 4000, 3500, 3000, 2500, 2000, 1500, 1000, 500, 250}, false);
    return (719 - sum) / 20;
}

sprite* ultimate_result_sprite() {
    play_stats_count_pending();
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->id = PANEL_SPRITE_ID;
    s->kind = SPRITE_KIND_BITMAP;
    s->align = 0;
    s->bitmap_id = PANEL_PICTURE;
    s->x = 320.0f;
    s->y = 240.0f;
    s->scale_x = s->scale_y = 1.0f;
    s->depth = 2.0f;
    s->alpha = 1.0f;
    s->main = panel_main;
    s->draw = ultimate_result_draw;
    sprite_set_text(s, "ULTIMATE RESULT");
    return s;
}

void ultimate_result_draw(sprite* s) {
    const f32 x = s->x, y = s->y;
    const s32 lang = std::clamp(language_index, 0, 5);
    const char* const* t = texts[lang];
    bitmap_param_reset();
    bitmap_set_offset(x + 5.0f, y);
    bitmap_set_scale(1.2f * s->scale_x, 1.6f * s->scale_y);
    // Opaque: the name-entry scene behind is bright (sky, balls,
    // ring), and the white words must read over any of it.
    bitmap_set_alpha(PANEL_ALPHA);
    bitmap_set_depth(s->alpha);
    bitmap_set_blend(10);
    bitmap_draw(PANEL_PICTURE);

    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(0x90000000u);
    text_set_depth(0.05f);
    text_set_alpha(1.0f);
    text_shadow_on();
    const f32 title_scale = (lang == 1 || lang == 3) ? 1.0f : 1.2f;
    text_set_scale(title_scale, title_scale);
    text_set_color(WHITE);
    text_set_add_color(0);
    text_line(t[TITLE], 320.0f, y - 145.0f, 4.0f, ANCHOR_CENTRE);

    const ultimate_run_record& u = ultimate_record;
    play_stats_record& p = play_stats;
    text_set_scale(0.85f, 0.9f);
    const f32 label_x = x - 210.0f, value_x = x + 220.0f;
    text_line(t[POINTS], label_x, y - 100.0f, 0.0f);
    value_line(u.score, value_x, y - 100.0f);
    char time[24];
    ultimate_time_text(u.elapsed, time, sizeof time);
    text_line(t[TIME], label_x, y - 75.0f, 0.0f);
    text_line(time, value_x, y - 75.0f, 6.0f, ANCHOR_RIGHT);
    text_line(t[STAGES], label_x, y - 50.0f, 0.0f);
    value_line(u.floors_total, value_x, y - 50.0f);
    text_line(t[CONTINUES], label_x, y - 25.0f, 0.0f);
    value_line(p.continues, value_x, y - 25.0f);
    text_line(t[LOST], label_x, y, 0.0f);
    value_line(p.lost_balls, value_x, y);
    text_line(t[BANANAS], label_x, y + 25.0f, 0.0f);
    value_line(u.bananas, value_x, y + 25.0f);
    // The rating is taken before this draw raises the longest run.
    text_line(t[RATING], label_x, y + 100.0f, 0.0f);
    text_line(ultimate_rating_names[ultimate_rating()], x + 10.0f, y + 125.0f, 3.0f);
    text_line(t[RUN_1], label_x, y + 50.0f, 0.0f);
    text_line(t[RUN_2], label_x, y + 75.0f, 0.0f);
    text_set_scale(1.0f, 1.0f);
    if (p.current_run > p.longest_run) p.longest_run = p.current_run;
    value_line(p.longest_run, value_x, y + 63.0f);
}

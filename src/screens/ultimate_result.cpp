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
     "N\xfamero de bananas conseguidas", "Tu Posici\xf3n Simio:", "N\xfamero m\xe1ximo de",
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

// The panel's picture spans 228 either side of its middle (x + 5); the
// words keep 12 inside its light edge.
constexpr f32 PANEL_HALF_WIDTH = 228.0f, PANEL_MARGIN = 12.0f;
// A label stands at least this far clear of its figure.
constexpr f32 LABEL_GAP = 12.0f;

f32 inner_left(f32 x) {
    return x + 5.0f - PANEL_HALF_WIDTH + PANEL_MARGIN;
}
f32 inner_right(f32 x) {
    return x + 5.0f + PANEL_HALF_WIDTH - PANEL_MARGIN;
}

// The width a line takes drawn with the given spacing at the current scale.
f32 line_width(const char* s, f32 spacing) {
    const s32 chars = text_max_line_chars(s);
    return text_width_scaled(s) + spacing * f32(chars > 1 ? chars - 1 : 0);
}

// Draws s at x from its anchor; a line wider than room is drawn narrower
// (its letters, not their spacing) so that it takes room.
void text_line(const char* s, f32 x, f32 y, f32 spacing, f32 room, u8 anchor = ANCHOR_LEFT) {
    text_set_align(anchor);
    text_set_char_spacing(spacing);
    const f32 keep = text.scale_x;
    const f32 width = line_width(s, spacing);
    const f32 letters = text_width_scaled(s);
    if (width > room && letters > 0.0f)
        text_set_scale(keep * std::max(room - (width - letters), 0.0f) / letters, text.scale_y);
    text_set_pos(x, y);
    text_draw_string(s);
    text_set_scale(keep, text.scale_y);
}

void value_text(u32 v, char (&s)[16]) {
    std::snprintf(s, sizeof s, "%u", v);
}

// A label and its figure on one line: the figure ends at value_x, the
// label from label_x takes what is left of the line before the figure.
void label_and_value(const char* label, const char* value, f32 label_x, f32 value_x, f32 y) {
    const f32 value_width = line_width(value, 6.0f);
    text_line(value, value_x, y, 6.0f, value_x - label_x, ANCHOR_RIGHT);
    text_line(label, label_x, y, 0.0f, value_x - value_width - LABEL_GAP - label_x);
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

bool ultimate_result_shown() {
    // Id 101 is also the course boards' "RANK" sprite: the panel is the one
    // that draws as the panel.
    const sprite* s = sprite_find(PANEL_SPRITE_ID);
    return s && s->draw == ultimate_result_draw;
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
    const f32 left = inner_left(x), right = inner_right(x);
    // The title is centred on the screen, the panel 5 to its right.
    const f32 title_room = 2.0f * std::min(320.0f - left, right - 320.0f);
    text_line(t[TITLE], 320.0f, y - 145.0f, 4.0f, title_room, ANCHOR_CENTRE);

    const ultimate_run_record& u = ultimate_record;
    play_stats_record& p = play_stats;
    text_set_scale(0.85f, 0.9f);
    const f32 label_x = x - 210.0f, value_x = x + 220.0f;
    char v[16];
    value_text(u.score, v);
    label_and_value(t[POINTS], v, label_x, value_x, y - 100.0f);
    char time[24];
    ultimate_time_text(u.elapsed, time, sizeof time);
    label_and_value(t[TIME], time, label_x, value_x, y - 75.0f);
    value_text(u.floors_total, v);
    label_and_value(t[STAGES], v, label_x, value_x, y - 50.0f);
    value_text(p.continues, v);
    label_and_value(t[CONTINUES], v, label_x, value_x, y - 25.0f);
    value_text(p.lost_balls, v);
    label_and_value(t[LOST], v, label_x, value_x, y);
    value_text(u.bananas, v);
    label_and_value(t[BANANAS], v, label_x, value_x, y + 25.0f);
    // The rating is taken before this draw raises the longest run. Its name
    // stands from x + 10, or further left when a long name would pass the
    // panel's edge.
    text_line(t[RATING], label_x, y + 100.0f, 0.0f, right - label_x);
    const char* name = ultimate_rating_names[ultimate_rating()];
    text_set_char_spacing(3.0f);
    const f32 name_x = std::max(left, std::min(x + 10.0f, right - line_width(name, 3.0f)));
    text_line(name, name_x, y + 125.0f, 3.0f, right - name_x);
    // The longest run's figure stands between its two label lines, larger:
    // both lines end clear of it.
    if (p.current_run > p.longest_run) p.longest_run = p.current_run;
    value_text(p.longest_run, v);
    text_set_scale(1.0f, 1.0f);
    const f32 run_width = line_width(v, 6.0f);
    text_line(v, value_x, y + 63.0f, 6.0f, value_x - label_x, ANCHOR_RIGHT);
    text_set_scale(0.85f, 0.9f);
    const f32 run_room = value_x - run_width - LABEL_GAP - label_x;
    text_line(t[RUN_1], label_x, y + 50.0f, 0.0f, run_room);
    text_line(t[RUN_2], label_x, y + 75.0f, 0.0f, run_room);
}

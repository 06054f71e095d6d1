#include "scene/ending_text.h"

#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "render/msgwin.h"
#include "scene/ending_actor.h"
#include "scene/ending_state.h"

#include <cstdio>
#include <cstring>

s32 ending_text_course_words[3];

namespace {

constexpr s32 TEXT_WINDOW = 0;
constexpr s32 PAGE_LINES = 2;
constexpr s32 PAGE_TICKS = 30;
constexpr s32 TEMPLATE_SLOTS = 5;

using tmpl = const char* const[];
tmpl t00 = {"h/KONNDOHA SARANI", "h/UENOk/REBERUh/DE ASONNDENE", nullptr};
tmpl t01 = {"h/KOREDE k/KIMIh/MO", "h/ICHININNMAENO Ok/SARUh/SANNDAYO", nullptr};
tmpl t02 = {"k/KIMIh/TTEk/SUGOIh/NE! KOREKARAMO", "k/ORUBANNJIh/WO YOROSIKU!", nullptr};
tmpl t04 = {"h/%pk/POINNTOh/WOk/GETTOh/SHITAYO!", "h/ZENBUDE%tk/POINNTOh/DANE!",
            "h/ATO%nk/POINNTOh/DE", "k/MINIGE-MUh/WOk/GETTOh/DEKIRUYO!", nullptr};
tmpl t10 = {"h/KONNDOHA MOTTO", "h/UENOk/REBERUh/WO MEZASHITENE", nullptr};
tmpl t11 = {"h/ANATAMO KOREDE", "h/ICHININNMAENO Ok/SARUh/SANNNE", nullptr};
tmpl t12 = {"h/ANATATTEk/SUGOIh/WA! KOREKARAMO", "k/PUREI h/SHIMAKUTTENE", nullptr};
tmpl t14 = {"k/%pk/POINNTOh/WOk/GETTOh/SHITAWA!", "h/ZE~NBUDE%tk/POINNTOh/YO.",
            "h/ATO%nk/POINNTOh/DE", "k/MINIGE-MUh/GAk/GETTOh/DEKITYATTARISHITE.", nullptr};
tmpl t20 = {"h/MOTTO UENOk/REBERUh/DE", "h/ASOBITAIDEk/CHU", nullptr};
tmpl t21 = {"h/KOREDE RIPPANA Ok/SARUh/SANNNO", "h/NAKAMAIRIDEk/CHU", nullptr};
tmpl t22 = {"k/SUGOIh/DEk/CHU! h/KOREKARAMO", "h/ZUTTO ASONNDEHOSIIDEk/CHU", nullptr};
tmpl t24 = {"h/%pk/POINNTO, GETTOh/DEk/TYU!", "h/ZENBUDE%tk/POINNTOh/DEk/TYU!",
            "h/ATO%nk/POINNTOh/DE", "k/MINIGE-MUGETTOh/DEk/TYU! BABU~!", nullptr};
tmpl t30 = {"k/SAIKYO~NOSARU MEZASHITE MOTTO", "k/UENO REBERUDE ASONDEKURE~!", nullptr};
tmpl t31 = {"k/SUGOIJYANE~KA! ODOROKIDAZE!", "k/DAXA~KEDO UEHA MADA ARUZE!", nullptr};
tmpl t32 = {"k/UHOUHO UHOHO~I! YATTA~!", "k/KOREDE SAIKYO~NOSARU DAZE~!", nullptr};
tmpl t34 = {"k/%pk/POINNTO GETTOXO~XTU!", "k/ZENBUDE %tk/POINNTOXO~XTU!", "k/ATO %nk/POINNTO DE",
            "k/MINIGEXE~MU GETTOXO~XTU! UHOHO!", nullptr};
tmpl empty = {nullptr};

const char* const* const ending_text_templates[4][TEMPLATE_SLOTS] = {
    {t00, t01, t02, empty, t04},
    {t10, t11, t12, empty, t14},
    {t20, t21, t22, empty, t24},
    {t30, t31, t32, empty, t34},
};

void open_page(s32 style, s32 y) {
    ending_work_area& w = *ending_state.work;
    ending_text_list& l = w.text;
    const s32 lines = l.lines_left < PAGE_LINES ? l.lines_left : PAGE_LINES;
    msgwin desc{};
    desc.x = 320;
    desc.y = s16(y);
    desc.lines = u8(lines);
    desc.style[0] = u8(style);
    msgwin_set_state(TEXT_WINDOW, MSGWIN_OPENING, &desc);
    for (s32 i = 0; i < lines && w.next_line < ENDING_TEXT_LINES; ++i) {
        msgwin_add_text(TEXT_WINDOW, l.line[w.next_line]);
        ++w.next_line;
        --l.lines_left;
    }
}

bool any_pad_pressed_a() {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & PAD_BTN_A) return true;
    return false;
}

} // namespace

void ending_text_facts_get(ending_text_facts* out) {
    const s32 course = mode.course >= 0 && mode.course < 3 ? mode.course : 0;
    *out = {0, 0, 2500, 5, 0, ending_text_course_words[course]};
}

const char* const* ending_text_pick(const ending_text_facts*, const char* const** out) {
    const s32 c = ending_character(mode.current_player);
    const s32 slot = mode.player_count >= 2 ? (mode.course == 0 || mode.course == 1 ? mode.course : 2) : 4;
    const char* const* t = ending_text_templates[c][slot];
    if (out) *out = t;
    return t;
}

void ending_text_color(const ending_text_facts* f, ending_text_list* list, char* buffer, u32 size,
                       const char* const* tmpl) {
    list->lines_left = 0;
    for (ptr32<char>& l : list->line) l = nullptr;
    u32 at = 0;
    for (s32 n = 0; tmpl && tmpl[n]; ++n) {
        if (n >= ENDING_TEXT_LINES || at + 1 >= size) {
            std::fprintf(stderr, "ending: a talk longer than %d lines or its buffer is cut\n",
                         ENDING_TEXT_LINES);
            break;
        }
        list->line[n] = buffer + at;
        for (const char* s = tmpl[n]; *s && at + 1 < size; ++s) {
            if (s[0] != '%' || !s[1]) {
                buffer[at++] = *s;
                continue;
            }
            const char code = *++s;
            s32 value = 0;
            switch (code) {
            case 'm': value = f->m; break;
            case 'b': value = f->b; break;
            case 'c': value = f->c; break;
            case 'n': value = f->n; break;
            case 't': value = f->t; break;
            case 'p': value = f->p; break;
            default: continue; // an unknown code is dropped with its "%"
            }
            const s32 w = std::snprintf(buffer + at, size - at, "c/0xff0000/h/%dc/0x000000/h/", value);
            at = w < 0 ? at : at + u32(w) < size ? at + u32(w) : size - 1;
        }
        buffer[at++] = '\0';
        ++list->lines_left;
    }
}

void ending_text_build(ending_text_list* list, char* buffer, u32 size) {
    ending_text_facts f;
    ending_text_facts_get(&f);
    ending_text_color(&f, list, buffer, size, ending_text_pick(&f, nullptr));
}

void ending_text_open(s32 style, s32, s32 y) {
    if (!ending_state.work) return;
    ending_work_area& w = *ending_state.work;
    mode.timer2 = PAGE_TICKS;
    w.next_line = 0;
    ending_text_build(&w.text, w.text_buffer, ENDING_TEXT_BYTES);
    if (w.text.lines_left > 0) open_page(style, y);
}

bool ending_text_pages(s32 style, s32 y) {
    if (!ending_state.work) return true;
    if (mode.timer2 > 0) --mode.timer2;
    if (mode.timer2 != 0 || !any_pad_pressed_a()) return false;
    mode.timer2 = PAGE_TICKS;
    msgwin_set_state(TEXT_WINDOW, MSGWIN_CLOSING, nullptr);
    if (ending_state.work->text.lines_left > 0) {
        open_page(style, y);
        return false;
    }
    return true;
}

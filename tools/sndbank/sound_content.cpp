/*
 * Describes the game's sound effects as tables of ids and recipes, and turns a group of them into
 * the files the game loads. sound_content_make produces the samples of one effect, by synthesis or
 * by having espeak-ng speak a word. sound_content_files calls it for each effect of a group and
 * sorts the results into a server bank or an ADX collection, with a script that ties ids to
 * positions in either. Those positions follow the order of the group's effects, so script and
 * sounds must be built from the same list.
 */
#include "sndbank/sound_content.h"

#include "adx/adx_writer.h"
#include "common/run_program.h"
#include "sndbank/sndbank.h"
#include "synth/synth.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

constexpr u32 EFFECT_RATE = 24000;
// English, German, French, Spanish, Italian: the word, call, voice and suffix tables all share
// this order, and a new language needs a row in each.
constexpr u32 LANGUAGES = 5;

// The product is worked out in 32 bits, which holds for lengths up to 178956 ms.
u32 ms(u32 n) {
    return EFFECT_RATE * n / 1000;
}

// Effects of group 1 ("allse", ids 0-999; the narrator's group shares it).
std::vector<sound_effect_desc> allse_effects() {
    // A row gives id, whether the server plays it, whether it loops, the recipe and its parameter.
    // What the parameter means depends on the recipe: a pitch for tones, a variant for bounces, a
    // cutoff for rolls, a table index for speech.
    std::vector<sound_effect_desc> e = {
        {1, false, false, SOUND_TICK, 1200},   {2, false, false, SOUND_BLIP, 880},
        {3, false, false, SOUND_BLIP, 440},    {4, false, false, SOUND_BLIP, 660},
        {10, false, false, SOUND_BOUNCE, 0},   {11, false, false, SOUND_BOUNCE, 1},
        {12, false, false, SOUND_BOUNCE, 2},   {82, false, true, SOUND_ROLL, 300},
        {83, false, true, SOUND_ROLL, 900},    {84, false, true, SOUND_ROLL, 2400},
        {100, false, false, SOUND_BEEP, 880},  {101, false, false, SOUND_BEEP, 1320},
        {120, false, false, SOUND_CHIRP, 1800}, {121, false, false, SOUND_CHIRP, 2400},
        {122, false, false, SOUND_CHIRP, 1400},
        // One voice per character section of the sound table, in ape-kind order.
        {130, false, false, SOUND_CHIRP, 1300}, {131, false, false, SOUND_CHIRP, 2100},
        {132, false, false, SOUND_CHIRP, 1700}, {133, false, false, SOUND_CHIRP, 900},
        {174, false, false, SOUND_BOUNCE, 1},   {209, false, false, SOUND_TICK, 2600},
        // The rolling sound's three layers; the middle one is never played.
        {248, false, true, SOUND_ROLL, 300},    {273, false, true, SOUND_ROLL, 900},
        {274, false, true, SOUND_ROLL, 2400},
    };
    for (u32 w = 0; w < SOUND_WORDS; ++w)
        e.push_back({sound_content_word_id(w), false, false, SOUND_WORD, w});
    // The words' ids run from 200 to 218 around the coin's 209, yet they were appended after 274.
    // Sorting puts them in id order, which is also the order of the samples in the collection.
    std::sort(e.begin(), e.end(),
              [](const sound_effect_desc& a, const sound_effect_desc& b) { return a.id < b.id; });
    return e;
}

// The index alone picks a word, so every language must keep the same order. A row that is too
// short still compiles but ends in null pointers.
const char* const words[LANGUAGES][SOUND_WORDS] = {
    {"ready", "go", "goal", "time over", "fall out", "game over", "continue", "hurry up", "zero",
     "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"},
    {"bereit", "los", "Ziel", "Zeit um", "abgestürzt", "Spiel vorbei", "weiter", "beeil dich",
     "null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun"},
    {"prêt", "partez", "but", "temps écoulé", "tombé", "partie terminée", "continuer",
     "dépêche-toi", "zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit",
     "neuf"},
    {"listos", "ya", "meta", "se acabó el tiempo", "caída", "fin del juego", "continuar",
     "date prisa", "cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho",
     "nueve"},
    {"pronti", "via", "traguardo", "tempo scaduto", "caduto", "partita finita", "continua",
     "sbrigati", "zero", "uno", "due", "tre", "quattro", "cinque", "sei", "sette", "otto",
     "nove"},
};

// What the tennis and baseball stand-ins call out over their titles and
// results, in the words their pictures show.
const char* const calls[LANGUAGES][SOUND_CALLS] = {
    {"play", "round one", "semifinal", "final", "champion", "game and set", "result",
     "player one wins"},
    {"los", "Runde eins", "Halbfinale", "Finale", "Meister", "Spiel und Satz", "Ergebnis",
     "Spieler eins gewinnt"},
    {"jouez", "tour un", "demi-finale", "finale", "champion", "jeu et set", "résultat",
     "joueur un gagne"},
    {"a jugar", "ronda uno", "semifinal", "final", "campeón", "juego y set", "resultado",
     "gana el jugador uno"},
    {"gioca", "turno uno", "semifinale", "finale", "campione", "gioco e set", "risultato",
     "vince il giocatore uno"},
};

const char* const voices[LANGUAGES] = {"en", "de", "fr-fr", "es", "it"};
// Goes between a group's base name and ".acx": German for "allse" is "allse_g.acx", and English
// has no suffix.
const char* const suffixes[LANGUAGES] = {"", "_g", "_f", "_s", "_i"};

bool read_file(const std::string& path, std::vector<u8>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is no error, so an empty file succeeds with no bytes; the WAV
    // reader has to judge the content.
    return !in.bad();
}

// Replaces rate with that of the WAV, so spoken sounds need not run at EFFECT_RATE. language
// indexes voices directly and must be 0 to 4.
bool speak(const char* text, s32 language, u32* rate, std::vector<s16>* pcm, std::string* why) {
    if (!program_on_path("espeak-ng")) {
        *why = "the narrator's words need espeak-ng (Debian package espeak-ng; scripts/setup "
               "installs it)";
        return false;
    }
    char path[] = "/tmp/kovir-word-XXXXXX";
    // mkstemp creates the file to claim a unique name. Only the name is needed, as espeak-ng opens
    // the path itself, so the descriptor is closed at once.
    const int fd = mkstemp(path);
    if (fd < 0) return *why = "no temporary file for a spoken word", false;
    close(fd);
    std::string output;
    const bool ran = run_program({"espeak-ng", "-v", voices[language], "-w", path, text},
                                 &output, why);
    std::vector<u8> bytes;
    const bool read = ran && read_file(path, &bytes);
    // The file is removed before any result is checked, so a failed run or an unreadable WAV
    // leaves nothing behind.
    std::remove(path);
    if (!ran) return false;
    adx_source src;
    if (!read || !adx_read_wav(bytes, &src, why) || src.channels != 1) {
        *why = std::string("espeak-ng's WAV of '") + text + "': " + (read ? *why : "unreadable");
        return false;
    }
    *rate = src.rate;
    *pcm = std::move(src.pcm);
    return true;
}

// A loop of whole blocks of 32 frames whose end runs on into its start: the
// noise's last stretch is cross-faded into the stretch just before the start.
std::vector<s16> roll_layer(u32 cutoff) {
    const u32 frames = 12000; // 375 blocks
    const u32 fade = 2400;
    // The extra 2400 samples are the lead-in that the end of the loop fades towards. The output
    // itself starts at x[2400].
    std::vector<s16> x = synth_noise(frames + fade, 9000, cutoff);
    synth_lowpass(&x, EFFECT_RATE, f64(cutoff));
    std::vector<s16> out(frames);
    for (u32 i = 0; i < frames; ++i) {
        f64 v = x[i + fade];
        if (i >= frames - fade) {
            // At i = 9600 t is 1/2400 and the sample is nearly all x[12000]. At i = 11999 t is 1
            // and the sample is x[2399], the one just before x[2400], with which the loop starts
            // again, so no click is heard at the join.
            const f64 t = f64(i - (frames - fade) + 1) / fade;
            v = v * (1.0 - t) + x[i - (frames - fade)] * t;
        }
        // A weighted mean of two 16-bit samples stays within 16 bits, so no clamping is needed.
        out[i] = s16(v);
    }
    return out;
}

} // namespace

// Each group gives its number, base file name, first id, id count and effects. The ids must lie
// from the first id up to, but not including, first id + count, or sound_content_files refuses the
// group: "appse0" may use 3000 to 3019. The list is built on the first call and shared afterwards,
// so references into it stay valid.
const std::vector<sound_group_desc>& sound_content_groups() {
    static const std::vector<sound_group_desc> groups = {
        {1, "allse", 0, 1000, allse_effects()},
        {15,
         "comn",
         1000,
         500,
         {{1000, false, false, SOUND_BLIP, 1000},
          {1001, false, false, SOUND_TICK, 2000},
          {1010, true, false, SOUND_BLIP, 523},
          {1011, true, false, SOUND_BEEP, 784},
          {1012, true, true, SOUND_ROLL, 600}}},
        {21,
         "comn2",
         1500,
         500,
         {{1500, false, false, SOUND_CHIRP, 2000},
          {1501, false, false, SOUND_BOUNCE, 1},
          {1502, false, false, SOUND_TICK, 1800},
          {1503, false, false, SOUND_BLIP, 1250}}},
        // The ending's temporary group: its own rows' effects.
        {16,
         "ending",
         2000,
         500,
         {{2000, false, false, SOUND_CHIRP, 1200},
          {2001, false, false, SOUND_BLIP, 660},
          {2002, false, false, SOUND_BOUNCE, 1},
          {2003, false, false, SOUND_BLIP, 990}}},
        {26,
         "appse0",
         3000,
         20,
         {{3006, false, false, SOUND_BOUNCE, 0},
          {3007, false, false, SOUND_BLIP, 700},
          {3008, false, false, SOUND_TICK, 1500},
          {3009, false, false, SOUND_BLIP, 1100},
          {3010, false, false, SOUND_BEEP, 990},
          {3011, false, false, SOUND_CHIRP, 1600},
          {3012, false, false, SOUND_BLIP, 330},
          {3013, false, false, SOUND_BOUNCE, 2},
          {3014, false, false, SOUND_TICK, 900}}},
    };
    return groups;
}

// The two sets' ranges overlap from 100 to 119, so an id means something only within its set: 107
// is a tick in "bbl" but the spoken "champion" in "ten". Both carry -1 where the other groups have
// a number.
const std::vector<sound_group_desc>& sound_content_party_sets() {
    // The pause menu's cursor, opening, confirm and page sounds are 107-110
    // (baseball) and 146-149 (tennis); tennis's 109 loops under play; the
    // rest are the match's calls: the count board's ball (5) and out (7)
    // among them, and the spoken ones over the titles and results (tennis
    // 103-108, baseball 19-20).
    static const std::vector<sound_group_desc> sets = {
        {-1,
         "bbl",
         0,
         120,
         {{0, false, false, SOUND_BLIP, 660},    {1, false, false, SOUND_TICK, 1500},
          {2, false, false, SOUND_TICK, 1100},   {4, false, false, SOUND_BOUNCE, 2},
          {5, false, false, SOUND_BLIP, 587},    {6, false, false, SOUND_BEEP, 700},
          {7, false, false, SOUND_BEEP, 330},    {9, false, false, SOUND_BOUNCE, 0},
          {11, false, false, SOUND_BLIP, 523},   {13, false, false, SOUND_BLIP, 784},
          {14, false, false, SOUND_CHIRP, 1500}, {16, false, false, SOUND_BEEP, 880},
          {17, false, false, SOUND_TICK, 900},   {18, false, false, SOUND_BLIP, 392},
          {19, false, false, SOUND_CALL, 6},     {20, false, false, SOUND_CALL, 7},
          {75, false, false, SOUND_BEEP, 600},   {107, false, false, SOUND_TICK, 1800},
          {108, false, false, SOUND_BLIP, 880},  {109, false, false, SOUND_BLIP, 1320},
          {110, false, false, SOUND_BLIP, 440}}},
        {-1,
         "ten",
         100,
         60,
         {{100, true, false, SOUND_BOUNCE, 1},
          {101, true, false, SOUND_TICK, 2400},
          {102, true, false, SOUND_BOUNCE, 2},
          {103, false, false, SOUND_CALL, 0},
          {104, false, false, SOUND_CALL, 1},
          {105, false, false, SOUND_CALL, 2},
          {106, false, false, SOUND_CALL, 3},
          {107, false, false, SOUND_CALL, 4},
          {108, false, false, SOUND_CALL, 5},
          {109, true, true, SOUND_ROLL, 450}, // the crowd's murmur under play
          {146, false, false, SOUND_TICK, 2000},
          {147, false, false, SOUND_BLIP, 990},
          {148, false, false, SOUND_BLIP, 1480},
          {149, false, false, SOUND_BLIP, 494}}},
    };
    return sets;
}

// Words 0 to 8 take 200 to 208 and later ones move up by one: "zero", word 8, is 208 and "one",
// word 9, is 210.
u16 sound_content_word_id(u32 word) {
    // Id 209 is the coin's.
    return u16(200 + word + (word >= 9 ? 1 : 0));
}

// An index past the table gives an empty string and an unknown language falls back to English, so
// the result is never out of bounds.
const char* sound_content_word(u32 word, s32 language) {
    if (word >= SOUND_WORDS) return "";
    return words[language >= 0 && language < s32(LANGUAGES) ? language : 0][word];
}

const char* sound_content_call(u32 call, s32 language) {
    if (call >= SOUND_CALLS) return "";
    return calls[language >= 0 && language < s32(LANGUAGES) ? language : 0][call];
}

const char* sound_content_voice(s32 language) {
    return voices[language >= 0 && language < s32(LANGUAGES) ? language : 0];
}

const char* sound_content_suffix(s32 language) {
    return suffixes[language >= 0 && language < s32(LANGUAGES) ? language : 0];
}

// Replaces pcm with the mono samples of one effect and sets the rate they are made at. language
// matters to the two spoken kinds only.
bool sound_content_make(const sound_effect_desc& e, s32 language, u32* rate,
                        std::vector<s16>* pcm, std::string* why) {
    *rate = EFFECT_RATE;
    switch (e.make) {
    case SOUND_BLIP:
        *pcm = synth_tone(EFFECT_RATE, ms(90), e.param, 14000);
        synth_envelope(pcm, ms(3), ms(20), 0.6, ms(40));
        return true;
    case SOUND_TICK:
        *pcm = synth_tone(EFFECT_RATE, ms(30), e.param, 10000, SYNTH_SQUARE);
        synth_envelope(pcm, ms(1), ms(10), 0.3, ms(15));
        return true;
    // Two tones and a burst of noise make the thud. Parameters 0, 1 and 2 put the lower tone at
    // 90, 110 and 130 and the upper at 180, 210 and 240. The noise is filtered before it is mixed,
    // so the tones keep their sound, and the envelope comes last to shape all three as one.
    case SOUND_BOUNCE: {
        *pcm = synth_tone(EFFECT_RATE, ms(140), 90.0 + 20.0 * e.param, 20000);
        synth_mix(pcm, synth_tone(EFFECT_RATE, ms(60), 180.0 + 30.0 * e.param, 8000));
        std::vector<s16> noise = synth_noise(ms(40), 5000, 7 + e.param);
        synth_lowpass(&noise, EFFECT_RATE, 1200);
        synth_mix(pcm, noise);
        synth_envelope(pcm, ms(2), ms(40), 0.4, ms(90));
        return true;
    }
    case SOUND_ROLL:
        *pcm = roll_layer(e.param);
        return true;
    case SOUND_BEEP:
        *pcm = synth_tone(EFFECT_RATE, ms(120), e.param, 9000, SYNTH_SQUARE);
        synth_envelope(pcm, ms(2), ms(5), 0.9, ms(10));
        return true;
    case SOUND_CHIRP: {
        *pcm = synth_tone(EFFECT_RATE, ms(60), e.param, 12000, SYNTH_TRIANGLE);
        std::vector<s16> second = synth_tone(EFFECT_RATE, ms(120), e.param * 1.33, 11000,
                                             SYNTH_TRIANGLE);
        synth_envelope(pcm, ms(5), ms(20), 0.7, ms(30));
        synth_envelope(&second, ms(5), ms(40), 0.5, ms(60));
        // Stretching the first note from 60 to 70 ms adds 10 ms of silence, 240 samples, before
        // the second note, which is a third higher in frequency. Each note has had its own
        // envelope by now, so the gap falls between two finished notes.
        pcm->resize(ms(70), 0);
        pcm->insert(pcm->end(), second.begin(), second.end());
        return true;
    }
    case SOUND_WORD:
        return speak(sound_content_word(e.param, language), language, rate, pcm, why);
    case SOUND_CALL:
        return speak(sound_content_call(e.param, language), language, rate, pcm, why);
    }
    // Each case above returns, so this is reached only by a value that names no recipe.
    return *why = "an unknown kind of sound", false;
}

// Appends to both lists without clearing them: the script and the collections go to sndvrk, the
// bank pair to sndhdbd. A failure can leave files already added, so the lists are of use only
// after true.
bool sound_content_files(const sound_group_desc& g, std::vector<sound_file>* sndvrk,
                         std::vector<sound_file>* sndhdbd, std::string* why) {
    std::vector<sndbank_script_line> lines;
    std::vector<sndbank_source> server;
    std::vector<const sound_effect_desc*> collected;
    bool has_words = false;
    for (const sound_effect_desc& e : g.effects) {
        if (e.id < g.first_id || e.id >= g.first_id + g.count)
            return *why = g.base + std::string(": effect ") + std::to_string(e.id) +
                          " lies outside the group's ids", false;
        const s32 index = e.id - g.first_id;
        if (e.server) {
            sndbank_source s;
            // Server sounds are made once, in language 0, because the bank pair is shared by all
            // languages. A spoken effect marked for the server would therefore be English
            // everywhere.
            if (!sound_content_make(e, 0, &s.rate, &s.pcm, why)) return false;
            if (e.looping) s.loop_start = 0;
            server.push_back(std::move(s));
            // The sound is already in the list, so size() is its number counted from 1, as the
            // script wants. In "comn" the looping id 1012 is the third server sound and becomes
            // "mxm 12 3 -1 1", while 1000, the first collected one, becomes "mxm 0 0 1 0".
            lines.push_back({index, s32(server.size()), -1, e.looping ? 1 : 0});
        } else {
            collected.push_back(&e);
            has_words = has_words || e.make == SOUND_WORD || e.make == SOUND_CALL;
            lines.push_back({index, 0, s32(collected.size()), e.looping ? 1 : 0});
        }
    }
    const std::string script = sndbank_script(g.count, g.first_id, lines);
    sndvrk->push_back({g.base + std::string(".scp"), {script.begin(), script.end()}});
    // Only spoken words differ between the languages' collections.
    std::vector<u8> collection;
    for (s32 language = 0; language < s32(LANGUAGES); ++language) {
        // Without speech the collection built for language 0 is reused for the others, which saves
        // encoding the same samples five times. With speech it is built anew for each language in
        // the same order, so one script fits them all.
        if (!collected.empty() && (language == 0 || has_words)) {
            std::vector<std::vector<u8>> entries;
            for (const sound_effect_desc* e : collected) {
                adx_source src;
                if (!sound_content_make(*e, language, &src.rate, &src.pcm, why)) return false;
                if (e->looping) {
                    src.looped = true;
                    src.loop_start = 0;
                    // ADX blocks hold 32 samples, so the loop is cut to whole blocks: 2160 samples
                    // would become 2144, while a roll's 12000 stay as they are. The samples past
                    // the loop's end are dropped, as they would never be heard.
                    src.loop_end = u32(src.pcm.size()) / 32 * 32;
                    src.pcm.resize(src.loop_end);
                }
                std::vector<u8> file;
                adx_layout layout;
                if (!adx_encode(src, &file, &layout, why)) {
                    *why = g.base + std::string(" effect ") + std::to_string(e->id) + ": " + *why;
                    return false;
                }
                entries.push_back(std::move(file));
            }
            collection = acx_build(entries);
        }
        // Every language gets a file, even when the bytes are equal, so a collection can be found
        // by its suffix whatever the group holds.
        if (!collected.empty())
            sndvrk->push_back({g.base + std::string(sound_content_suffix(language)) + ".acx", collection});
    }
    // sndbank_write refuses an empty list, so a group without server sounds gets no bank pair. Its
    // errors number a sound by its place in server, not by its id.
    if (!server.empty()) {
        std::vector<u8> hd, bd;
        if (!sndbank_write(server, &hd, &bd, why)) return false;
        sndhdbd->push_back({g.base + std::string(".hd"), std::move(hd)});
        sndhdbd->push_back({g.base + std::string(".bd"), std::move(bd)});
    }
    return true;
}

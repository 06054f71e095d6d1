// The card-job rig: a card folder made by the memory-card writer, the job
// run tick by tick with keys pressed and faults injected at given steps,
// and the trace of its steps and its end.
#pragma once
#include "core/pad/pad.h"
#include "memcard/memcard_writer.h"
#include "platform/memcard/mc_lib.h"
#include "save/memcard.h"
#include "save/sysdata.h"
#include "support/dvd_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<s32> trace_steps;
std::string steps_text() {
    std::string t = "steps:";
    for (s32 n : trace_steps)
        t += " " + std::to_string(n);
    return t;
}
std::vector<s32> sounds;
struct end_record {
    s32 result = 999;
    bool has_result = false;
    u32 crc = 0;
    s32 count = 0;
} ended;

void note_step(s32, s32 step, s32, s32) {
    trace_steps.push_back(step);
}
void note_end(s32 result, bool has_result, u32 crc) {
    ended = {result, has_result, crc, ended.count + 1};
}
void note_sound(s32 label) {
    sounds.push_back(label);
}

std::vector<u8> image_bytes(u8 seed) {
    std::vector<u8> b(SYSDATA_SIZE);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = u8(seed + i * 13 + (i >> 7));
    return b;
}

std::vector<u8> read_host(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

class CardJobs : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        OSSetCurrentHeap(SystemHeap);
        mkdisc_desc d;
        mkdisc_add_memcard_icons(&d);
        edit_disc(d);
        boot(d);
        root = std::make_unique<test_support::temp_dir>();
        card = root->path() / "card0";
        trace_steps.clear();
        sounds.clear();
        ended = {};
        memcard_trace.step = note_step;
        memcard_trace.end = note_end;
        memcard_sound = note_sound;
    }
    void TearDown() override {
        press(0);
        memcard_trace = {};
        mc_lib_unmount_all();
        dvd_rig::TearDown();
    }
    // Lets a test damage the disc's icons before it is written.
    virtual void edit_disc(mkdisc_desc&) {}
    // A card of this many clusters (mounted by mount()).
    void make_card(u32 clusters, bool formatted = true) {
        std::string why;
        ASSERT_TRUE(memcard_write_card(card.string(), clusters, formatted, &why)) << why;
    }
    std::string put(const memcard_save& save) {
        std::string dir, why;
        EXPECT_TRUE(memcard_write_save(card.string(), save, &dir, &why)) << why;
        return dir;
    }
    void mount() {
        mc_lib_mount_root(root->path().string());
        memcard_init();
        mc_req_reset(mc_req());
    }
    static void press(u16 buttons) {
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p].pressed.button = p == 0 ? buttons : 0;
            pad_dirs[p].pressed = 0;
        }
    }
    void start_save(u8 kind, u32 flags) {
        mc_request r{};
        r.kind = kind;
        r.flags = flags;
        if (kind == MC_KIND_REPLAY) {
            replay_file.assign(mc_card_size(5000), 0);
            mc_file_header_set_comment(replay_file.data(), "Floor 1 replay");
            for (u32 i = 0; i < 5000; ++i)
                replay_file[MC_HEADER_SIZE + i] = u8(i * 7);
            r.data = replay_file.data();
            r.size = 5000;
        } else {
            image = image_bytes(u8(kind + 3));
            r.comment = "Game Data";
            r.data = image.data();
        }
        memcard_start(MEMCARD_SAVE, 0, &r);
    }
    // The title's start-up load of the system data into `into`.
    void start_startup_load(std::vector<u8>& into) {
        into.assign(SYSDATA_SIZE, 0);
        mc_request r{};
        r.kind = MC_KIND_SYSTEM;
        r.flags = MC_OPT_STARTUP;
        r.data = into.data();
        memcard_start(MEMCARD_LOAD, 0, &r);
    }
    // Runs the job: presses is "step:keys ..." (keys L, R, A, B, X, Y, each
    // on its own tick, once the job stands on that step), faults "step:what"
    // (out: the card pulled; eN: every file call answers -N). Returns the
    // ticks it took, or -1 when the job did not end.
    s32 run(const std::string& presses, const std::string& faults = "", s32 limit = 4000) {
        std::vector<std::pair<s32, std::string>> queue, fault_queue;
        std::istringstream in(presses), fin(faults);
        std::string word;
        while (in >> word)
            queue.push_back({std::stoi(word), word.substr(word.find(':') + 1)});
        while (fin >> word)
            fault_queue.push_back({std::stoi(word), word.substr(word.find(':') + 1)});
        size_t key = 0;
        for (s32 tick = 1; tick <= limit; ++tick) {
            const mc_state& s = mc_card_state;
            if (s.step == stop_step) return tick;
            press(0);
            if (!fault_queue.empty() && s.step == fault_queue.front().first) {
                const std::string what = fault_queue.front().second;
                if (what == "out")
                    mc_lib_pull(0);
                else if (what == "in")
                    mc_lib_insert(0);
                else
                    mc_lib_inject_error(0, -std::stoi(what.substr(1)));
                fault_queue.erase(fault_queue.begin());
            }
            // A question takes no key once its answer is latched.
            const bool latched = s.title_msg == MC_MSG_NONE && (s.ui_flags & MC_UI_LATCHED);
            if (!queue.empty() && s.step == queue.front().first && !latched) {
                const char k = queue.front().second[key];
                press(k == 'L'   ? PAD_BTN_LEFT
                      : k == 'R' ? PAD_BTN_RIGHT
                      : k == 'A' ? PAD_BTN_A
                      : k == 'B' ? PAD_BTN_B
                      : k == 'X' ? PAD_BTN_X
                                 : PAD_BTN_Y);
                if (++key == queue.front().second.size()) {
                    key = 0;
                    queue.erase(queue.begin());
                }
            }
            memcard_update();
            if (!memcard_is_busy()) {
                EXPECT_TRUE(queue.empty()) << "presses left over";
                return tick;
            }
        }
        return -1;
    }
    // "name size" of every file in a save folder, sorted.
    std::string files_in(const std::string& dir) const {
        std::vector<std::string> lines;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(card / dir, ec))
            if (e.path().filename().string()[0] != '.')
                lines.push_back(e.path().filename().string() + " " +
                                std::to_string(fs::file_size(e.path())));
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const auto& l : lines)
            out += (out.empty() ? "" : ", ") + l;
        return out;
    }
    std::vector<std::string> save_dirs() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(card, ec))
            if (e.is_directory() && e.path().filename().string()[0] != '.')
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<test_support::temp_dir> root;
    fs::path card;
    s32 stop_step = -1;
    std::vector<u8> image;
    std::vector<u8> replay_file;
};

} // namespace

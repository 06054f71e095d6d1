#include "memcard/memcard_writer.h"

#include "save/mc_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The whole file or false, with why naming the file and the host's reason;
// a file that could not be written whole is removed, so that no part of one
// passes for the card's own.
bool write_bytes(const fs::path& path, const std::vector<u8>& bytes, std::string* why) {
    auto failed = [&](int e, bool made) {
        if (made) ::unlink(path.c_str());
        if (why) *why = "cannot write " + path.string() + ": " + std::strerror(e);
        return false;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed(errno, false);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return failed(e, true);
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) return failed(errno, true);
    return true;
}

std::string folder_of(const memcard_save& save) {
    if (!save.dir.empty()) return save.dir;
    if (save.kind == MC_KIND_REPLAY) return std::string(MC_DIR_PREFIX) + "00000001";
    return mc_file_table[save.kind].dir;
}

std::vector<u8> data_file(const memcard_save& save) {
    const u32 size = mc_card_size(u32(save.data.size()));
    std::vector<u8> file(size, 0);
    std::string comment = save.comment;
    if (comment.empty()) {
        char title[32];
        memcard_file_title(save.kind, title);
        comment = title;
    }
    mc_file_header_set_comment(file.data(), comment.c_str());
    std::memcpy(file.data() + MC_HEADER_SIZE, save.data.data(), save.data.size());
    const u8 version = save.damage == MEMCARD_VERSION_3 ? 3 : mc_file_table[save.kind].version;
    mc_file_header_fill(file.data(), size, u8(save.kind), version);
    if (save.damage == MEMCARD_BAD_CRC) file[MC_HEADER_SIZE] ^= 0x01;
    if (save.damage == MEMCARD_SHORT_DATA) file.resize(file.size() / 2);
    return file;
}

std::vector<u8> icon_sys_of(const memcard_save& save) {
    std::vector<u8> b(ICON_SYS_SIZE);
    icon_sys_init(b.data());
    icon_sys_set_line_break(b.data(), 16);
    const std::string title = save.kind == MC_KIND_REPLAY
                                  ? memcard_replay_title(save.replay_number, save.language)
                                  : std::string(mc_icon_title(save.kind, save.language));
    icon_sys_set_title(b.data(), title.c_str());
    const char* icon = mc_file_table[save.kind].icon;
    icon_sys_set_list_icon(b.data(), icon);
    icon_sys_set_copy_icon(b.data(), icon);
    icon_sys_set_delete_icon(b.data(), icon);
    return b;
}

// The files of a save, in the order the game writes them.
std::vector<std::pair<std::string, std::vector<u8>>> files_of(const memcard_save& save) {
    const std::string dir = folder_of(save);
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    if (save.damage != MEMCARD_NO_DATA) files.push_back({dir, data_file(save)});
    std::vector<u8> icon = memcard_icon_bytes(save.kind);
    if (save.damage == MEMCARD_ICON_SIZE) icon.pop_back();
    files.push_back({mc_file_table[save.kind].icon, icon});
    if (save.kind == MC_KIND_REPLAY) {
        std::vector<u8> rep(MC_REP_SIZE);
        char key[28];
        std::memset(key, '0', sizeof key);
        std::memcpy(key, save.rep_key.data(), save.rep_key.size() < 28 ? save.rep_key.size() : 28);
        mc_rep_build(rep.data(), key);
        if (save.damage == MEMCARD_BAD_REP) rep[28] ^= 0x5A;
        if (save.damage != MEMCARD_NO_REP) files.push_back({"REP", rep});
    }
    if (save.damage != MEMCARD_NO_ICON_SYS) files.push_back({"icon.sys", icon_sys_of(save)});
    return files;
}

// The folder's record of its order, as the card keeps it.
std::vector<u8> folder_record(const std::vector<std::pair<std::string, std::vector<u8>>>& files) {
    // 2001-01-01 00:00:00 as a card time: pad, s, m, h, day, month, year.
    const std::string t = "000000000101D107";
    std::string text = "kovir-dir 1\nfolder 1 " + t + " " + t + "\n";
    for (const auto& f : files)
        text += "file " + t + " " + t + " " + f.first + "\n";
    return std::vector<u8>(text.begin(), text.end());
}

bool write_folder(const fs::path& dir, const memcard_save& save, std::string* why) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        if (why) *why = "cannot make " + dir.string() + ": " + ec.message();
        return false;
    }
    const auto files = files_of(save);
    for (const auto& f : files)
        if (!write_bytes(dir / f.first, f.second, why)) return false;
    return write_bytes(dir / ".kovir-dir", folder_record(files), why);
}

} // namespace

std::string memcard_replay_title(s32 number, s32 language) {
    std::string title = mc_icon_title(MC_KIND_REPLAY, language);
    if (number <= 0) return title;
    for (char c : std::to_string(number)) {
        title += char(0x82);
        title += char(0x4f + (c - '0'));
    }
    return title;
}

std::vector<u8> memcard_icon_sys(const memcard_save& save) {
    return icon_sys_of(save);
}

std::string memcard_save_folder(const memcard_save& save) {
    return folder_of(save);
}

std::vector<std::pair<std::string, std::vector<u8>>> memcard_save_files(const memcard_save& save) {
    return files_of(save);
}

std::vector<u8> memcard_icon_bytes(s32 kind) {
    const u32 size = kind == MC_KIND_REPLAY ? 50176 : kind == MC_KIND_ULTIMATE ? 74440 : 67672;
    std::vector<u8> b(size);
    const std::string head = std::string("kovir memory-card icon: ") + mc_file_table[kind].icon;
    u32 x = 0x1234567u + u32(kind);
    for (u32 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = i < head.size() ? u8(head[i]) : u8(x >> 16);
    }
    return b;
}

std::vector<u8> memcard_system_file(const std::vector<u8>& image) {
    memcard_save save;
    save.data = image;
    return data_file(save);
}

std::vector<u8> memcard_data_file(s32 kind, const std::vector<u8>& data) {
    memcard_save save;
    save.kind = kind;
    save.data = data;
    return data_file(save);
}

bool memcard_write_card(const std::string& card_dir, u32 clusters, bool formatted,
                        std::string* why) {
    std::error_code ec;
    fs::create_directories(card_dir, ec);
    if (ec) {
        if (why) *why = "cannot make " + card_dir + ": " + ec.message();
        return false;
    }
    const std::string text = "kovir-card\nformatted " + std::string(formatted ? "1" : "0") +
                             "\nclusters " + std::to_string(clusters) + "\n";
    return write_bytes(fs::path(card_dir) / ".kovir-card",
                       std::vector<u8>(text.begin(), text.end()), why);
}

bool memcard_write_save(const std::string& card_dir, const memcard_save& save, std::string* dir_out,
                        std::string* why) {
    if (save.kind < 0 || save.kind >= MC_KIND_COUNT) {
        if (why) *why = "no such save kind";
        return false;
    }
    const std::string dir = folder_of(save);
    if (dir_out) *dir_out = dir;
    return write_folder(fs::path(card_dir) / dir, save, why);
}

bool memcard_write_foreign(const std::string& card_dir, const std::string& save_dir,
                           std::string* why) {
    const fs::path card(card_dir);
    const std::string note = "not the game's";
    if (!write_bytes(card / "notes.txt", std::vector<u8>(note.begin(), note.end()), why) ||
        !write_bytes(card / save_dir / ".hidden", std::vector<u8>(note.begin(), note.end()), why))
        return false;
    std::error_code ec;
    fs::create_symlink("../notes.txt", card / save_dir / "link", ec);
    if (ec && why) *why = "cannot link in " + save_dir + ": " + ec.message();
    return !ec;
}

bool memcard_write_killed_commit(const std::string& card_dir, const memcard_save& save,
                                 bool journal, std::string* why) {
    const std::string dir = folder_of(save);
    if (!write_folder(fs::path(card_dir) / ".kovir-stage" / dir, save, why)) return false;
    if (!journal) return true;
    const std::string text = dir + "\n";
    return write_bytes(fs::path(card_dir) / ".kovir-journal",
                       std::vector<u8>(text.begin(), text.end()), why);
}

bool memcard_write_folder_files(const std::string& card_dir, const std::string& dir,
                                const std::vector<std::pair<std::string, std::vector<u8>>>& files,
                                std::string* why) {
    const fs::path at = fs::path(card_dir) / dir;
    std::error_code ec;
    fs::create_directories(at, ec);
    if (ec) {
        if (why) *why = "cannot make " + at.string() + ": " + ec.message();
        return false;
    }
    for (const auto& f : files)
        if (!write_bytes(at / f.first, f.second, why)) return false;
    return write_bytes(at / ".kovir-dir", folder_record(files), why);
}

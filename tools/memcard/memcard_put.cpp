#include "memcard/memcard_put.h"

#include "platform/memcard/mc_store.h"

#include <algorithm>
#include <cstring>

namespace {

// The card time of what the tool writes (2001-01-01 00:00:00): the same card
// every time it is asked for.
constexpr mc_time WRITTEN = {0, 0, 0, 0, 1, 1, 2001};

using save_files = std::vector<std::pair<std::string, std::vector<u8>>>;

// The clusters a folder takes holding its files and the save's, a file of
// the same name replaced (old: the folder on the card, or none).
u32 clusters_with(const mc_store_folder* old, const save_files& files) {
    size_t count = files.size();
    u64 clusters = 0;
    for (const auto& f : files)
        clusters += mc_store_file_clusters(f.second.size());
    if (old)
        for (const mc_store_file& kept : old->files)
            if (std::none_of(files.begin(), files.end(),
                             [&](const auto& f) { return f.first == kept.name; })) {
                ++count;
                clusters += mc_store_file_clusters(kept.data.size());
            }
    clusters += mc_store_folder_clusters(count);
    return clusters > 0xffffffffu ? 0xffffffffu : u32(clusters);
}

// "the save D/A takes" or "the saves D/A and D/B take".
std::string saves_take(const std::string& card_dir, const std::vector<memcard_save>& saves) {
    std::string text = saves.size() == 1 ? "the save " : "the saves ";
    for (size_t i = 0; i < saves.size(); ++i)
        text += (i == 0                  ? ""
                 : i + 1 == saves.size() ? " and "
                                         : ", ") +
                card_dir + "/" + memcard_save_folder(saves[i]);
    return text + (saves.size() == 1 ? " takes " : " take ");
}

std::string names_of(const mc_store& s) {
    std::string text;
    for (size_t i = 0; i < s.folders.size(); ++i)
        text += (i == 0 ? "" : ", ") + s.dir + "/" + s.folders[i].name;
    return text;
}

bool refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The save written into the card as the game writes one: its folder made or
// changed in the card, then landed on the host as one change.
bool put_save(mc_store& s, const memcard_save& save, std::string* why) {
    const std::string name = memcard_save_folder(save);
    const std::string path = s.dir + "/" + name;
    if (!mc_store_begin_change(s, name))
        return refuse(why, "cannot change the save folder " + path + ": " +
                               mc_store_why_fixed(s, name) + "; it is left as it is");
    mc_store_folder* f = mc_store_find(s, name);
    if (!f) {
        mc_store_folder made{};
        made.name = name;
        made.created = WRITTEN;
        made.order = s.next_order++;
        s.folders.push_back(made);
        f = &s.folders.back();
    }
    for (const auto& [file_name, bytes] : memcard_save_files(save)) {
        mc_store_file* file = mc_store_find_file(*f, file_name);
        if (!file) {
            mc_store_file made{};
            made.name = file_name;
            made.created = WRITTEN;
            f->files.push_back(made);
            file = &f->files.back();
            // What the host holds at that name that the card does not show
            // (a symbolic link, a FIFO) is moved aside as the save lands,
            // never followed.
            std::erase(f->foreign, file_name);
        }
        file->data = bytes;
        file->on_host = false;
        file->modified = WRITTEN;
    }
    f->modified = WRITTEN;
    const std::string fixed = mc_store_why_fixed(s, name);
    if (!fixed.empty()) {
        mc_store_drop_staged(s);
        return refuse(why, "cannot change the save folder " + path + ": " + fixed +
                               "; it is left as it is");
    }
    std::string failed;
    if (int e = mc_store_commit(s, name, &failed))
        return refuse(why, "cannot write the save " + path + ": " +
                               (failed.empty() ? std::string(std::strerror(e)) : failed));
    return true;
}

} // namespace

u32 memcard_put_clusters(const std::vector<memcard_save>& saves) {
    u64 clusters = 0;
    for (const memcard_save& save : saves)
        clusters += clusters_with(nullptr, memcard_save_files(save));
    return clusters > 0xffffffffu ? 0xffffffffu : u32(clusters);
}

std::string memcard_put_wrong(const std::string& card_dir, const memcard_put_request& request) {
    const u32 need = memcard_put_clusters(request.saves);
    if (request.clusters == 0 || need <= request.clusters) return std::string();
    return saves_take(card_dir, request.saves) + std::to_string(need) +
           " KB, more than a card of " + std::to_string(request.clusters) + " KB has (--clusters " +
           std::to_string(need) + " or more holds it); nothing is written";
}

bool memcard_put(const std::string& card_dir, const memcard_put_request& request,
                 std::vector<std::string>* notes, std::string* why) {
    const std::string wrong = memcard_put_wrong(card_dir, request);
    if (!wrong.empty()) return refuse(why, wrong);
    mc_store s;
    std::string mount_why;
    const mc_store_mount_result mounted = mc_store_mount(s, card_dir, true, &mount_why);
    auto tell = [&] {
        if (notes) notes->insert(notes->end(), s.notes.begin(), s.notes.end());
        s.notes.clear();
    };
    tell();
    if (mounted == MC_STORE_LOCKED)
        return refuse(why, card_dir + " is in use by a running kovir, whose next save would undo "
                                      "what is written; nothing is written: close the game first");
    if (mounted != MC_STORE_MOUNTED) return refuse(why, mount_why);
    auto refused = [&](const std::string& text) {
        mc_store_unmount(s);
        return refuse(why, text);
    };

    // Everything that stops the request is looked for before anything is
    // written.
    if (!s.frozen.empty())
        return refused("cannot write the card folder " + card_dir + ": " + s.frozen +
                       "; nothing is written");
    if (request.unformatted && !s.folders.empty())
        return refused(card_dir + " holds " + names_of(s) +
                       ", and a card not formatted holds no save; nothing is written");
    const u32 capacity = request.clusters ? request.clusters : s.capacity;
    if (capacity != s.capacity && !s.folders.empty())
        return refused(card_dir + " is a card of " + std::to_string(s.capacity) + " KB holding " +
                       names_of(s) + ": its size stays as it is, and nothing is written");
    u64 need = 0;
    for (const memcard_save& save : request.saves) {
        const std::string name = memcard_save_folder(save);
        const std::string path = card_dir + "/" + name;
        const mc_store_folder* old = mc_store_find(s, name);
        if (!old) {
            const std::string hidden = mc_store_why_hidden(s, name);
            if (!hidden.empty()) return refused(hidden + ", so no save is written in its place");
        } else if (!request.replace) {
            return refused(path + " holds a save already, which would be lost; nothing is "
                                  "written (--replace writes over it)");
        } else {
            const std::string fixed = mc_store_why_fixed(s, name);
            if (!fixed.empty())
                return refused("cannot change the save folder " + path + ": " + fixed +
                               "; it is left as it is, and nothing is written");
        }
        need += clusters_with(old, memcard_save_files(save));
    }
    u64 others = 0;
    for (const mc_store_folder& f : s.folders)
        if (std::none_of(request.saves.begin(), request.saves.end(), [&](const memcard_save& save) {
                return memcard_save_folder(save) == f.name;
            }))
            others += clusters_with(&f, {});
    if (others + need > capacity)
        return refused(saves_take(card_dir, request.saves) + std::to_string(need) + " KB, " +
                       (others == 0
                            ? "more than a card of " + std::to_string(capacity) + " KB has"
                            : "more than the " +
                                  std::to_string(capacity - std::min<u64>(others, capacity)) +
                                  " KB the card has beside its other saves") +
                       "; nothing is written");

    // The card's marker first (the card empty, nothing of it lost), then each
    // save as one change.
    if (request.unformatted || !s.formatted || capacity != s.capacity) {
        s.capacity = capacity;
        std::string failed;
        const int e = request.unformatted ? mc_store_unformat(s) : mc_store_format(s, &failed);
        if (e)
            return refused(failed.empty()
                               ? "cannot write " + card_dir + "/.kovir-card: " + std::strerror(e)
                               : failed);
    }
    for (const memcard_save& save : request.saves) {
        const bool put = put_save(s, save, why);
        tell();
        if (!put) {
            mc_store_unmount(s);
            return false;
        }
    }
    mc_store_unmount(s);
    return true;
}

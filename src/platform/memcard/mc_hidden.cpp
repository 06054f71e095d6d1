/*
 * Sorts an entry of a hidden folder into a row of a fixed table and works out which save it was
 * made for. Rows are tried from the top and the first whose root, suffix and remaining name all
 * fit wins; whatever fits none gets the last row, which owns nothing.
 */
#include "platform/memcard/mc_hidden.h"

#include "platform/memcard/mc_store.h"

namespace {

// What the store makes in its hidden folders and what of it is its own; the
// last row is everything else.
const mc_hidden_place PLACES[] = {
    {MC_HIDDEN_STAGE, ".old", "a save moved aside for its swap", MC_HIDDEN_OWNS_RECORDED, true},
    {MC_HIDDEN_STAGE, "", "the copy a save was writing", MC_HIDDEN_OWNS_RECORDED, true},
    {MC_HIDDEN_TRASH, "", "a save being deleted", MC_HIDDEN_OWNS_RECORDED, false},
    {"", "", "not the game's", MC_HIDDEN_OWNS_NOTHING, false},
};
// Index of the catch-all row, which the search stops short of; it has to stay last in the table.
constexpr size_t NOT_OURS = sizeof PLACES / sizeof PLACES[0] - 1;

bool ends_in(const std::string& name, const std::string& tail) {
    // Strictly longer, so something is left once the tail is cut off.
    return name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// NAME of "NAME.n", the name a deleted save takes beside one of its name.
std::string numbered(const std::string& name) {
    const size_t dot = name.rfind('.');
    // One or two digits count as a number: "SAVE.12" becomes "SAVE", while "SAVE.123" is returned
    // whole.
    if (dot == std::string::npos || dot + 1 == name.size() || name.size() - dot > 3) return name;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return mc_store_name_ok(name.substr(0, dot)) ? name.substr(0, dot) : name;
}

} // namespace

const mc_hidden_place& mc_hidden_place_of(const std::string& root, const std::string& name,
                                          bool is_dir, std::string* save) {
    save->clear();
    if (!is_dir) return PLACES[NOT_OURS];
    for (size_t i = 0; i < NOT_OURS; ++i) {
        const mc_hidden_place& p = PLACES[i];
        if (root != p.root) continue;
        const std::string tail = p.suffix;
        // The ".old" row stands before the bare one, or "SAVE.old" could be taken for a save of
        // that full name.
        if (!tail.empty() && !ends_in(name, tail)) continue;
        const std::string saved = name.substr(0, name.size() - tail.size());
        // A bad name moves on to the next row, where the uncut name may still pass.
        if (!mc_store_name_ok(saved)) continue;
        *save = root == MC_HIDDEN_TRASH ? numbered(saved) : saved;
        return p;
    }
    return PLACES[NOT_OURS];
}

std::string mc_hidden_kept_name(int n) {
    return std::string(MC_HIDDEN_KEPT) + (n ? "." + std::to_string(n) : std::string());
}

// The folder store under the card library: one host folder per card. The card
// the game sees is kept in memory; the host folder is changed only by whole
// save folders, so that a game killed at any moment leaves every save as it
// was before the save or as the save made it.
//
// A change to a save folder is staged: the card shows it at once while the
// host keeps the folder as it was. mc_store_commit makes it durable in one
// step (the new folder is written beside the card as ".kovir-stage/NAME",
// flushed, and swapped with the old one); mc_store_drop_staged forgets it.
// Deleting a whole folder is durable at once (moved to ".kovir-trash" in one
// rename, then removed). Mounting finishes or drops what a killed game left.
// What the store will not delete and that would stand in a save's way (a
// symbolic link or a FIFO where a save's file goes, a file the host will not
// remove, another program's file in the staging folder) is moved whole into
// ".kovir-kept", a folder of its own per move that the store never reads or
// writes through, and named in the notes. What the store may remove from each
// of its hidden folders is the table in mc_hidden.h.
#pragma once
#include "platform/types.h"

#include <string>
#include <utility>
#include <vector>

// A card time as listings carry it: a reserved byte, then second, minute,
// hour, day, month and a 16-bit year.
struct mc_time {
    u8 pad;
    u8 second;
    u8 minute;
    u8 hour;
    u8 day;
    u8 month;
    u16 year;
};
static_assert(sizeof(mc_time) == 8);

struct mc_store_file {
    std::string name;
    std::vector<u8> data;
    mc_time created, modified;
    bool on_host; // the bytes are those of the committed host file
};

struct mc_store_folder {
    std::string name;
    mc_time created, modified;
    u64 order;                        // creation order on the card
    std::vector<mc_store_file> files; // in the order they were made
    bool on_host;                     // committed on the host
    std::vector<std::string> foreign; // host entries the card does not show, kept along
    bool holds_folders;               // host sub-folders: the card will not change it
    std::string foreign_why;          // what the first of them is, naming it (a sub-folder first)
    // Every entry the host folder held when the store last read or wrote it
    // (its record aside): what came in since is another program's, which no
    // delete, overwrite or format of the game takes with it.
    std::vector<std::string> host_names;
};

constexpr u32 MC_STORE_CLUSTERS = 8192; // 1-KB clusters of an 8-MB card

struct mc_store {
    std::string dir;
    int lock_fd = -1;
    bool mounted = false;
    bool formatted = false;
    u32 capacity = MC_STORE_CLUSTERS;
    std::vector<mc_store_folder> folders; // in creation order
    std::string staged;                   // the folder whose change is not committed yet
    u64 next_order = 1;
    // What the mount found and did that the user should hear of although the
    // card is in use (a leftover not rolled forward, a file the card does
    // not show, a marker at odds with the saves), one line each; the caller
    // tells and clears them.
    std::vector<std::string> notes;
    // Why nothing in the card folder may change ("" when it may): a save a
    // killed game left between the two renames of its swap that the host
    // will not let the start finish (a read-only card folder). The card is
    // read as it stands, its leftovers untouched, and every change is
    // refused with this reason.
    std::string frozen;
    // The saves read from where the killed save left them meanwhile: (save
    // folder, host folder).
    std::vector<std::pair<std::string, std::string>> read_from;
};

enum mc_store_mount_result {
    MC_STORE_MOUNTED,
    MC_STORE_NOT_A_CARD, // a non-empty folder without the card's marker
    MC_STORE_LOCKED,     // another game uses it
    MC_STORE_DAMAGED,    // a file of the store's own cannot be read (why names it)
    MC_STORE_FAILED,     // the host refused (why says how)
};

// Names the card can hold: 1-31 printable ASCII bytes, no '/', '\', '*' or
// '?', not starting with '.'.
bool mc_store_name_ok(const std::string& name);

// Mounts a card folder. create: an absent or empty folder becomes a formatted
// empty card (else an absent one fails); so does one holding only what a first
// start killed while it made the card left behind, once tidied. A marker or
// journal that is there but cannot be read (a FIFO in its place) or is
// larger than any the store writes makes the card damaged: nothing in it is
// changed. A save folder whose record is so, or folders past what the card
// holds, are not shown (named in the notes) and the card mounts with the
// rest; nothing larger than the card is read. A journal rolls its folder
// forward only when that folder is a whole save. Leftovers go by name: what
// the store did not make stays, named. A marker that says unformatted beside
// saves is taken as formatted. A save a kill left half-swapped that the host
// will not let the mount finish is read where it lies, and the card is
// frozen (see frozen). why: what went wrong, for the user.
mc_store_mount_result mc_store_mount(mc_store& store, const std::string& dir, bool create,
                                     std::string* why);
// Forgets the card in memory (staged changes dropped) and releases the lock.
void mc_store_unmount(mc_store& store);

mc_store_folder* mc_store_find(mc_store& store, const std::string& name);
mc_store_file* mc_store_find_file(mc_store_folder& folder, const std::string& name);

// Clusters in use and free: a file takes ceil(size / 1024), a folder
// ceil(entries / 2) with "." and ".." counted.
u32 mc_store_used(const mc_store& store);
u32 mc_store_free(const mc_store& store);
u32 mc_store_folder_clusters(size_t files);
u32 mc_store_file_clusters(size_t bytes);

// A change to the named folder begins: another folder's staged change is
// dropped first. false when the folder cannot be changed (a sub-folder of a
// name no file can have). A sub-folder of another name gives way to a file
// the change writes there (it goes aside with the former folder); the
// commit is refused while one stands where no file of the change does
// (mc_store_why_fixed).
bool mc_store_begin_change(mc_store& store, const std::string& folder);
// Puts the staged folder back as the host has it.
void mc_store_drop_staged(mc_store& store);
// Makes the staged change of the folder durable; 0 or the host's errno (the
// change is then dropped; why as mc_store_commit_run's).
int mc_store_commit(mc_store& store, const std::string& folder, std::string* why = nullptr);
// The same in three steps, so that the host's part may run on another thread
// while nothing else touches the store: begin takes a copy of the folder
// (false: nothing staged there), run does the host's work only, end marks
// the folder committed or drops the change.
struct mc_store_commit_job {
    std::string card_dir;
    mc_store_folder folder;
    std::string frozen; // the store's: the run refuses with it
    // What the run did that the user should hear of although the save is
    // made (another program's file kept, the old folder the host would not
    // remove); end passes them on to the store's notes.
    std::vector<std::string> notes;
};
bool mc_store_commit_begin(mc_store& store, const std::string& folder, mc_store_commit_job* job);
// why (when given) says what went wrong for the user, naming the path where
// that is clearer than the errno. A run that fails before the card folder
// changed leaves nothing of itself behind. The old folder goes by name: what
// another program put in the save folder is kept in the new one (what cannot
// be, with what the host will not remove, is moved into ".kovir-kept"), and a
// folder or link put in the save folder's place is never swapped away. What
// stands where the save is staged is moved there too, so that no leftover
// stops a save.
int mc_store_commit_run(mc_store_commit_job& job, std::string* why = nullptr);
void mc_store_commit_end(mc_store& store, const mc_store_commit_job& job, int err);
// The host's errno e met at path, told as what is in the way there when
// that is the reason: "P is a FIFO, not a plain file" (HOST_CARD_NOT_PLAIN),
// "P is a symbolic link to a folder, not a plain folder" (ENOTDIR), "P is there
// already as ..." (EEXIST); "" for any other errno, whose text says it.
std::string mc_store_in_the_way(const std::string& path, int e);

// Why the host's file NAME in a save folder is not on the card, for the user:
// "P is N bytes, more than the card holds", "P is a FIFO, not a plain file",
// "P is a folder, not a plain file", "cannot read P: ..."; "" when the card
// shows it or the host has none.
std::string mc_store_hidden_why(const mc_store& store, const std::string& folder,
                                const std::string& name);

// Why the card folder holds something named NAME at its top that the card
// does not show ("" when the host holds nothing of that name): a folder whose
// record is not a plain file or is too large, one past what the card holds,
// one that came in since the card was read, a file or a symbolic link. No
// save is ever written in its place.
std::string mc_store_why_hidden(const mc_store& store, const std::string& name);

// Why the card will not change a save folder, for the user: "P is a folder,
// which a card cannot hold" for the first folder inside it that no file the
// card shows there (a staged change's) takes the place of; "" when it may.
std::string mc_store_why_fixed(const mc_store& store, const std::string& folder);

// Removes a folder from the card and the host in one durable step; 0 or errno.
// A newer copy of it held with its journal is cancelled (the journal goes
// first, and is put back when the delete is refused).
// A folder holding what the card does not show is not removed (EACCES), and
// nothing is changed; so is one whose way into ".kovir-trash" another
// program's item stands in (the trash no plain folder, or holding NAME to
// NAME.99); why (when given) names what is in the way, or says
// what went wrong where the errno's text does not. The folder's files go by
// name: what another program put in it after the last look puts it back
// (EACCES), or, once the save's files are gone, stays in it, named in the
// notes.
int mc_store_delete_folder(mc_store& store, const std::string& folder, std::string* why = nullptr);
// Empties the card (every folder it shows) and marks it formatted; or marks it
// unformatted, keeping what it holds. A format first makes sure every folder
// can go (else EACCES, nothing changed, why as the delete's); when the host
// stops it later, *removed (when given) names the folders gone already.
int mc_store_format(mc_store& store, std::string* why = nullptr,
                    std::vector<std::string>* removed = nullptr);
int mc_store_unformat(mc_store& store);

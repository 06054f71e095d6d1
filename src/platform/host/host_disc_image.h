// A disc as the PC holds it: a folder tree or an ISO 9660 image. The console
// layer above sees one tree of names and sizes and reads whole 2048-byte
// sectors by number, as a drive would; neither needs to know which of the two
// it has.
#pragma once
#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

constexpr u32 HOST_DISC_SECTOR = 2048;

struct host_disc_node {
    std::string name; // as stored, without a ";1" version
    bool is_dir = false;
    u32 size = 0;                         // bytes; files only
    u32 lsn = 0;                          // first sector; files only
    std::vector<host_disc_node> children; // directories only; see host_disc_sort
    // Set for an entry of a disc folder that is neither a file nor a folder
    // the disc may use: what it is ("a FIFO", "a symbolic link to a missing
    // file", "a symbolic link to a folder", ...). Such an entry is never
    // listed, laid out or read; it is kept so that asking for it says why.
    std::string unusable;
};

class host_disc_image {
  public:
    virtual ~host_disc_image() = default;
    const host_disc_node& root() const { return root_; }
    // Whole sectors [lsn, lsn + count). False, with the reason, when any of
    // them cannot be read; out is then undefined.
    virtual bool read_sectors(u32 lsn, u32 count, void* out, std::string* why) = 0;

  protected:
    host_disc_node root_;
};

// Null, with the reason, when the folder or image cannot serve as a disc.
std::unique_ptr<host_disc_image> host_disc_open_folder(const std::string& path, std::string* why);
std::unique_ptr<host_disc_image> host_disc_open_iso(const std::string& path, std::string* why);

// Orders every directory by name ignoring case (then byte by byte), so that a
// folder and an image made from it list the same way.
void host_disc_sort(host_disc_node& dir);

// Sectors that size bytes occupy.
inline u32 host_disc_sectors(u64 size) {
    return static_cast<u32>((size + HOST_DISC_SECTOR - 1) / HOST_DISC_SECTOR);
}

// Guards against trees that are no disc at all (a home folder given by
// mistake, an image whose directories point at themselves).
constexpr size_t HOST_DISC_MAX_NODES = 200000;
constexpr int HOST_DISC_MAX_DEPTH = 32;

// A folder served as a disc. Files are laid out one after another from a fixed
// first sector in the order a listing walks them, so sector numbers are
// stable for one tree and reads by sector behave as on an image: bytes past a
// file's end up to its last sector read as zeros.
#include "platform/host/host_disc_image.h"

#include "platform/host/host_card_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Room for the descriptors and directories an image keeps before its files.
constexpr u32 FIRST_FILE_SECTOR = 32;
// Readers may take a sector or so past a file; an image has padding there too.
constexpr u32 TRAILING_SECTORS = 150;

// An empty file has zero sectors and shares its lsn with the file after it, so no sector ever
// falls inside it.
struct laid_out_file {
    u32 lsn;
    u32 sectors;
    u32 size;
    std::string host_path;
};

// build fixes the tree, files_ and the total once; reads then only look them up and keep one
// descriptor open between calls.
class folder_disc : public host_disc_image {
  public:
    ~folder_disc() override { close_cached(); }

    bool build(const fs::path& top, std::string* why) {
        root_.is_dir = true;
        size_t nodes = 0;
        if (!scan(top, root_, 0, nodes, why)) return false;
        // Sorting must come before lay_out, since sector numbers follow the order of the children
        // and a directory iterator promises none.
        host_disc_sort(root_);
        next_lsn_ = FIRST_FILE_SECTOR;
        lay_out(top, root_);
        // A folder with one 5000-byte file gives 32 + 3 + 150 = 185 sectors, 0 to 184.
        total_sectors_ = next_lsn_ + TRAILING_SECTORS;
        return true;
    }

    // Splits the request into runs that each lie in one file or one gap. A failure part way leaves
    // the earlier runs already written to out.
    bool read_sectors(u32 lsn, u32 count, void* out, std::string* why) override {
        u8* dst = static_cast<u8*>(out);
        // Summed in 64 bits, so a large lsn plus count cannot wrap and slip under the limit.
        u64 end = static_cast<u64>(lsn) + count;
        if (end > total_sectors_) {
            *why = "sectors " + std::to_string(lsn) + " to " + std::to_string(end - 1) +
                   " lie past the disc's last sector " + std::to_string(total_sectors_ - 1);
            return false;
        }
        while (count > 0) {
            // The first file that ends after lsn: lsn lies in it or in the gap before it.
            auto it = std::upper_bound(
                files_.begin(), files_.end(), lsn,
                [](u32 s, const laid_out_file& f) { return s < f.lsn + f.sectors; });
            u32 run;
            if (it == files_.end() || lsn < it->lsn) {
                // With one file at sectors 32 to 34, a read of 4 from sector 30 zeroes 2 here,
                // then takes 2 from the file. Past the last file the rest of the request is
                // padding.
                run = it == files_.end() ? count : std::min(count, it->lsn - lsn);
                std::memset(dst, 0, static_cast<size_t>(run) * HOST_DISC_SECTOR);
            } else {
                run = std::min(count, it->lsn + it->sectors - lsn);
                if (!read_file(*it, lsn - it->lsn, run, dst, why)) return false;
            }
            dst += static_cast<size_t>(run) * HOST_DISC_SECTOR;
            lsn += run;
            count -= run;
        }
        return true;
    }

  private:
    // nodes is one counter shared by the whole recursion, so the limit holds for the tree and not
    // for each folder; unusable entries count too.
    bool scan(const fs::path& dir, host_disc_node& node, int depth, size_t& nodes,
              std::string* why) {
        if (depth > HOST_DISC_MAX_DEPTH) {
            *why = "folders nest deeper than " + std::to_string(HOST_DISC_MAX_DEPTH) + " at " +
                   dir.string();
            return false;
        }
        std::error_code ec;
        // A failed increment also ends the loop, so ec is checked after it to tell an error from a
        // finished listing.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& e = *it;
            if (++nodes > HOST_DISC_MAX_NODES) {
                *why = "more than " + std::to_string(HOST_DISC_MAX_NODES) +
                       " entries: not a disc folder";
                return false;
            }
            host_disc_node child;
            child.name = e.path().filename().string();
            std::error_code sec;
            // Follows links: a link to a folder lands here and is turned away below, while a link
            // to a regular file is served like the file itself.
            if (e.is_directory(sec)) {
                // A linked folder could lead back up the tree; a disc has none.
                if (e.is_symlink(sec)) {
                    child.unusable = host_card_what(e.path().string());
                    node.children.push_back(std::move(child));
                    continue;
                }
                child.is_dir = true;
                if (!scan(e.path(), child, depth + 1, nodes, why)) return false;
            } else if (e.is_regular_file(sec)) {
                u64 size = e.file_size(sec);
                if (sec || size > 0xffffffffu - HOST_DISC_SECTOR) {
                    *why = e.path().string() + " is too large for a disc file";
                    return false;
                }
                child.size = static_cast<u32>(size);
            } else {
                child.unusable = host_card_what(e.path().string());
            }
            node.children.push_back(std::move(child));
        }
        if (ec) {
            *why = "cannot list " + dir.string() + ": " + ec.message();
            return false;
        }
        return true;
    }

    // Walks depth first: a subfolder's files take their sectors at the subfolder's place among its
    // siblings, and the folder itself takes none.
    void lay_out(const fs::path& dir, host_disc_node& node) {
        for (host_disc_node& child : node.children) {
            if (!child.unusable.empty()) continue;
            fs::path p = dir / child.name;
            if (child.is_dir) {
                lay_out(p, child);
                continue;
            }
            child.lsn = next_lsn_;
            u32 sectors = host_disc_sectors(child.size);
            // next_lsn_ only grows, so files_ ends up sorted by sector, which the binary search in
            // read_sectors relies on.
            files_.push_back({next_lsn_, sectors, child.size, p.string()});
            next_lsn_ += sectors;
        }
    }

    bool read_file(const laid_out_file& f, u32 first, u32 count, u8* dst, std::string* why) {
        // Comparing addresses works because files_ no longer changes once build is done.
        if (cached_ != &f) {
            close_cached();
            fd_ = ::open(f.host_path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                *why = "cannot open " + f.host_path + ": " + std::strerror(errno);
                return false;
            }
            cached_ = &f;
        }
        u64 offset = static_cast<u64>(first) * HOST_DISC_SECTOR;
        size_t want = static_cast<size_t>(count) * HOST_DISC_SECTOR;
        // The caller keeps first below f.sectors, so offset is below f.size and the subtraction
        // cannot wrap. For the last sector of a 5000-byte file offset is 4096, have is 904 and the
        // other 1144 bytes become zeros.
        size_t have = static_cast<size_t>(std::min<u64>(want, f.size - offset));
        size_t done = 0;
        while (done < have) {
            ssize_t n = ::pread(fd_, dst + done, have - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                *why =
                    "cannot read " + f.host_path + " at byte " + std::to_string(offset + done) +
                    (n < 0 ? std::string(": ") + std::strerror(errno)
                           : std::string(": the file is shorter than when the disc was mounted"));
                // Closed after the message is built, as close may change errno; the next read
                // opens the path afresh.
                close_cached();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        std::memset(dst + have, 0, want - have);
        return true;
    }

    void close_cached() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        cached_ = nullptr;
    }

    std::vector<laid_out_file> files_;
    u32 next_lsn_ = 0;
    u32 total_sectors_ = 0;
    int fd_ = -1;
    const laid_out_file* cached_ = nullptr;
};

} // namespace

std::unique_ptr<host_disc_image> host_disc_open_folder(const std::string& path, std::string* why) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        *why = path + " is not a folder";
        return nullptr;
    }
    auto disc = std::make_unique<folder_disc>();
    if (!disc->build(path, why)) return nullptr;
    return disc;
}

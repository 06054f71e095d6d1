// An ISO 9660 image served as a disc, read with libiso9660. Names come from
// the Rock Ridge or Joliet records when the image has them, else from the
// plain records with their ";1" version (and the dot of a name without
// extension) removed.
#include "platform/host/host_disc_image.h"

#include <cdio/ds.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <filesystem>
#include <set>
#include <system_error>

namespace {

// The fixed part of an ISO 9660 directory record, with its name length byte.
constexpr u32 ISO_RECORD_HEAD = 33;

// libcdio reports through a log hook; its last complaint explains a failure
// better than our own words alone, and it must not reach the console.
std::string g_cdio_message;

void keep_cdio_message(cdio_log_level_t level, const char message[]) {
    if (level >= CDIO_LOG_WARN) g_cdio_message = message;
}

std::string with_cdio_reason(std::string text) {
    if (!g_cdio_message.empty()) text += " (" + g_cdio_message + ")";
    g_cdio_message.clear();
    return text;
}

std::string stored_name(const char* raw) {
    std::string name = raw;
    size_t semi = name.rfind(';');
    if (semi != std::string::npos && semi + 1 < name.size() &&
        name.find_first_not_of("0123456789", semi + 1) == std::string::npos) {
        name.resize(semi);
    }
    if (name.size() > 1 && name.back() == '.') name.pop_back();
    return name;
}

class iso_disc : public host_disc_image {
  public:
    ~iso_disc() override {
        if (iso_) iso9660_close(iso_);
    }

    bool open(const std::string& path, std::string* why) {
        cdio_log_set_handler(keep_cdio_message);
        g_cdio_message.clear();
        std::error_code ec;
        u64 bytes = std::filesystem::file_size(path, ec);
        if (ec) {
            *why = "cannot read " + path + ": " + ec.message();
            return false;
        }
        total_sectors_ = bytes / HOST_DISC_SECTOR;
        iso_ = iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL);
        if (!iso_) {
            *why = with_cdio_reason(path + " is not an ISO 9660 image");
            return false;
        }
        path_ = path;
        root_.is_dir = true;
        iso9660_stat_t* root = iso9660_ifs_stat(iso_, "/");
        if (!root) {
            *why = with_cdio_reason(path + ": no root directory");
            return false;
        }
        bool fits = directory_fits("/", root->lsn, root->size, why);
        iso9660_stat_free(root);
        if (!fits) return false;
        size_t nodes = 0;
        if (!scan("/", root_, 0, nodes, why)) return false;
        host_disc_sort(root_);
        return true;
    }

    bool read_sectors(u32 lsn, u32 count, void* out, std::string* why) override {
        if (static_cast<u64>(lsn) + count > total_sectors_) {
            *why = "sectors " + std::to_string(lsn) + " to " + std::to_string(lsn + count - 1) +
                   " lie past the end of " + path_;
            return false;
        }
        if (count == 0) return true;
        long got = iso9660_iso_seek_read(iso_, out, lsn, count);
        if (got != static_cast<long>(count) * HOST_DISC_SECTOR) {
            *why = with_cdio_reason("cannot read sectors " + std::to_string(lsn) + " to " +
                                    std::to_string(lsn + count - 1) + " of " + path_);
            return false;
        }
        return true;
    }

  private:
    // Reading a directory reads (and allocates) the size its record claims,
    // and a directory reached twice would be read again with everything in
    // it: each extent is read once, and only when it lies inside the image.
    bool directory_fits(const std::string& dir, u32 lsn, u64 size, std::string* why) {
        if (static_cast<u64>(lsn) + host_disc_sectors(size) > total_sectors_) {
            *why = path_ + ": the directory " + dir + " (" + std::to_string(size) +
                   " bytes at sector " + std::to_string(lsn) + ") lies past the end of the image";
            return false;
        }
        if (!visited_.insert(lsn).second) {
            *why = path_ + ": the directory " + dir + " is the same as another (sector " +
                   std::to_string(lsn) + ")";
            return false;
        }
        return records_sound(dir, lsn, size, why);
    }

    // libiso9660 trusts the lengths inside a directory's records: a record
    // running past its sector, a name or a Rock Ridge entry past its record
    // makes it read past its own buffer. Such a directory is refused first.
    bool records_sound(const std::string& dir, u32 lsn, u64 size, std::string* why) {
        const u32 sectors = host_disc_sectors(size);
        std::vector<u8> bytes(static_cast<size_t>(sectors) * HOST_DISC_SECTOR);
        if (!read_sectors(lsn, sectors, bytes.data(), why)) return false;
        auto bad = [&](size_t at, const char* what) {
            *why = path_ + ": the directory " + dir + " has a damaged record at byte " +
                   std::to_string(at) + " (" + what + ")";
            return false;
        };
        // The reader walks every record of the directory's whole sectors.
        for (size_t at = 0; at < bytes.size();) {
            const size_t in_sector = at % HOST_DISC_SECTOR;
            const u32 length = bytes[at];
            if (length == 0) { // the rest of the sector is unused
                at += HOST_DISC_SECTOR - in_sector;
                continue;
            }
            if (length < ISO_RECORD_HEAD + 1 || in_sector + length > HOST_DISC_SECTOR)
                return bad(at, "its length runs past its sector");
            const u32 name = bytes[at + ISO_RECORD_HEAD - 1];
            u32 system_use = ISO_RECORD_HEAD + name + ((ISO_RECORD_HEAD + name) & 1);
            if (ISO_RECORD_HEAD + name > length) return bad(at, "its name runs past it");
            // System use entries (Rock Ridge): {signature, length, version, ...}.
            while (system_use + 4 <= length) {
                const u32 entry = bytes[at + system_use + 2];
                if (entry == 0) break;
                if (entry < 4 || system_use + entry > length)
                    return bad(at, "a system use entry runs past it");
                system_use += entry;
            }
            at += length;
        }
        return true;
    }

    bool scan(const std::string& dir, host_disc_node& node, int depth, size_t& nodes,
              std::string* why) {
        if (depth > HOST_DISC_MAX_DEPTH) {
            *why = path_ + ": directories nest deeper than " + std::to_string(HOST_DISC_MAX_DEPTH) +
                   " at " + dir;
            return false;
        }
        CdioISO9660FileList_t* list = iso9660_ifs_readdir(iso_, dir.c_str());
        if (!list) {
            *why = with_cdio_reason(path_ + ": cannot read the directory " + dir);
            return false;
        }
        bool ok = true;
        std::set<std::string> raw_names;
        for (CdioListNode_t* n = _cdio_list_begin(list); n && ok; n = _cdio_list_node_next(n)) {
            auto* st = static_cast<iso9660_stat_t*>(_cdio_list_node_data(n));
            std::string raw = st->filename;
            if (raw == "." || raw == "..") continue;
            // Paths are split at '/': such a name could never be reached, and
            // a directory of it could not even be listed.
            if (raw.find('/') != std::string::npos) {
                *why = path_ + ": " + dir + " holds an entry whose name has a '/' in it: " + raw;
                ok = false;
                break;
            }
            // Directories are looked up by name: a second entry of the same
            // name could never be reached.
            if (!raw_names.insert(raw).second) {
                *why = path_ + ": " + dir + " holds two entries named " + raw;
                ok = false;
                break;
            }
            if (++nodes > HOST_DISC_MAX_NODES) {
                *why = path_ + ": more than " + std::to_string(HOST_DISC_MAX_NODES) + " entries";
                ok = false;
                break;
            }
            host_disc_node child;
            child.name = stored_name(raw.c_str());
            if (st->type == iso9660_stat_s::_STAT_DIR) {
                child.is_dir = true;
                ok = directory_fits(dir + raw + "/", st->lsn, st->size, why) &&
                     scan(dir + raw + "/", child, depth + 1, nodes, why);
            } else {
                child.size = st->size;
                child.lsn = st->lsn;
                if (static_cast<u64>(st->lsn) + host_disc_sectors(st->size) > total_sectors_) {
                    *why = path_ + ": " + dir + raw + " lies past the end of the image";
                    ok = false;
                }
            }
            if (ok) node.children.push_back(std::move(child));
        }
        iso9660_filelist_free(list);
        return ok;
    }

    iso9660_t* iso_ = nullptr;
    std::set<u32> visited_; // first sectors of the directories read
    std::string path_;
    u64 total_sectors_ = 0;
};

} // namespace

std::unique_ptr<host_disc_image> host_disc_open_iso(const std::string& path, std::string* why) {
    auto disc = std::make_unique<iso_disc>();
    if (!disc->open(path, why)) return nullptr;
    return disc;
}

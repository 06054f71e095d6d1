#include "platform/host/host_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// As many links as the system follows in one path.
constexpr int LINKS_FOLLOWED = 40;

bool stat_of(const fs::path& p, struct stat* st) {
    return ::stat(p.c_str(), st) == 0;
}

// A last link that points nowhere: the place a write would make.
fs::path follow_dangling(fs::path p) {
    std::error_code error;
    for (int n = 0; n < LINKS_FOLLOWED; ++n) {
        struct stat st;
        if (stat_of(p, &st) || !fs::is_symlink(fs::symlink_status(p, error))) break;
        const fs::path target = fs::read_symlink(p, error);
        if (error) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

} // namespace

host_place host_place_of(const std::string& path) {
    std::error_code error;
    fs::path p = fs::absolute(path, error);
    if (error) p = path;
    p = follow_dangling(p);
    fs::path at = fs::weakly_canonical(p, error);
    if (error) at = p.lexically_normal();
    if (!at.has_filename() && at.has_relative_path()) at = at.parent_path(); // "shots/"
    host_place place;
    fs::path below;
    struct stat st = {};
    while (!stat_of(at, &st)) {
        const fs::path up = at.parent_path();
        if (up == at) break;
        below = below.empty() ? at.filename() : at.filename() / below;
        at = up;
    }
    place.device = u64(st.st_dev);
    place.inode = u64(st.st_ino);
    place.base = at.string();
    place.below = below.string();
    place.stream = below.empty() && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    if (below.empty())
        place.odd = S_ISFIFO(st.st_mode)   ? "a pipe"
                    : S_ISSOCK(st.st_mode) ? "a socket"
                    : S_ISBLK(st.st_mode)  ? "a block device"
                                           : nullptr;
    return place;
}

bool host_place_same(const host_place& a, const host_place& b) {
    return a.device == b.device && a.inode == b.inode && a.below == b.below;
}

bool host_place_within(const host_place& inner, const host_place& folder) {
    if (!folder.below.empty()) {
        // Nothing below a folder not made yet exists: both end at its
        // nearest existing folder, inner's names going on from folder's.
        if (inner.device != folder.device || inner.inode != folder.inode) return false;
        const std::string& b = inner.below;
        const std::string& f = folder.below;
        return b.compare(0, f.size(), f) == 0 && (b.size() == f.size() || b[f.size()] == '/');
    }
    for (fs::path at = inner.base;; at = at.parent_path()) {
        struct stat st;
        if (stat_of(at, &st) && u64(st.st_dev) == folder.device && u64(st.st_ino) == folder.inode)
            return true;
        if (at.parent_path() == at) return false;
    }
}

namespace {

// A device opened to be written, never waiting: a pipe no program reads
// fails at once (ENXIO) rather than holding the run until one does.
int output_open_device(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Written as any file is from here on: a full pipe is waited on.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A temporary name no other start picks: the process, a count and the clock.
std::string output_temporary_name(const std::string& name) {
    static u32 count;
    const u64 mix = (u64(::getpid()) << 32) ^ u64(++count) * 0x9e3779b97f4a7c15ull ^
                    u64(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", unsigned((mix ^ mix >> 24 ^ mix >> 48) & 0xffffff));
    // A name at the system's longest still leaves room for the marks.
    return "." + name.substr(0, 200) + ".kovir-" + suffix;
}

} // namespace

bool host_output_open(const std::string& path, bool follow_link, host_output* out) {
    *out = host_output{};
    struct stat st;
    const bool there = (follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A name in an output folder is the run's own: whatever stands there is
    // replaced. A device the user named is written.
    if (follow_link && there && !S_ISREG(st.st_mode)) {
        out->fd = output_open_device(path);
        return out->fd >= 0;
    }
    fs::path p = path;
    std::error_code error;
    for (int n = 0; follow_link && n < LINKS_FOLLOWED && fs::is_symlink(fs::symlink_status(p, error));
         ++n) {
        const fs::path target = fs::read_symlink(p, error);
        if (error) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    out->name = p.filename().string();
    if (out->name.empty() || out->name == "." || out->name == "..") {
        errno = EISDIR;
        return false;
    }
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    out->dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (out->dir < 0) return false;
    // Made new or not at all (O_EXCL, O_NOFOLLOW): whatever stands at the
    // temporary name, a link included, is never opened.
    for (int tries = 0; tries < 100; ++tries) {
        out->temp = output_temporary_name(out->name);
        out->fd = ::openat(out->dir, out->temp.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out->fd >= 0 || errno != EEXIST) break;
    }
    if (out->fd >= 0) return true;
    const int e = errno;
    ::close(out->dir);
    *out = host_output{};
    errno = e;
    return false;
}

int host_output_write(const host_output& out, const void* data, size_t size) {
    const u8* bytes = static_cast<const u8*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(out.fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += size_t(n);
    }
    return 0;
}

int host_output_place(host_output* out) {
    if (out->temp.empty()) return 0;
    if (::renameat(out->dir, out->temp.c_str(), out->dir, out->name.c_str()) != 0) return errno;
    out->temp.clear();
    return 0;
}

int host_output_close(host_output* out) {
    int e = 0;
    if (out->fd >= 0 && ::close(out->fd) != 0) e = errno;
    if (out->dir >= 0) {
        if (!out->temp.empty()) ::unlinkat(out->dir, out->temp.c_str(), 0);
        ::close(out->dir);
    }
    *out = host_output{};
    return e;
}

int host_place_write_new(const std::string& folder, const std::string& sub,
                         const std::string& name, const void* data, size_t size) {
    std::error_code error;
    fs::create_directories(folder, error);
    const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return errno;
    if (::mkdirat(top, sub.c_str(), 0777) != 0 && errno != EEXIST) {
        const int e = errno;
        ::close(top);
        return e;
    }
    // O_NOFOLLOW: a link put in the folder's place is refused (ELOOP), not
    // followed out of the folder.
    const int dir = ::openat(top, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int dir_error = errno;
    ::close(top);
    if (dir < 0) return dir_error == ELOOP ? ENOTDIR : dir_error;
    const int fd = ::openat(dir, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        ::close(dir);
        return e;
    }
    const u8* bytes = static_cast<const u8*>(data);
    size_t done = 0;
    int e = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0 && e == 0) e = errno;
    // Only the file made here goes: the name is in a folder no link leads
    // out of, and nothing else could have been made under it meanwhile but
    // by removing ours first.
    if (e != 0) ::unlinkat(dir, name.c_str(), 0);
    ::close(dir);
    return e;
}

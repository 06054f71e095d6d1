#include "platform/host/host_card_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

bool (*host_card_fault_hook)(u32 point) = nullptr;
bool host_card_no_exchange = false;
int (*host_card_refuse_hook)(const std::string& path) = nullptr;

namespace {

u32 fault_count;
bool stopped;

// True when the operation must not happen (the store was stopped here or
// before).
bool fault_point() {
    if (stopped) return true;
    const u32 point = fault_count++;
    if (host_card_fault_hook && host_card_fault_hook(point)) stopped = true;
    return stopped;
}

int refused(const std::string& path) {
    return host_card_refuse_hook ? host_card_refuse_hook(path) : 0;
}

int renameat2_call(const std::string& from, const std::string& to, unsigned flags) {
    long r = syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
    return r == 0 ? 0 : errno;
}

// HOST_CARD_NOT_PLAIN when the path is there as anything but a plain file.
int not_plain(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? HOST_CARD_NOT_PLAIN : 0;
}

// Opens a plain file and nothing else: a path that is something else is not
// opened at all, and O_NONBLOCK keeps a FIFO put there meanwhile from holding
// the open until the check on the open descriptor turns it away. *st: the
// open file's status.
int open_plain(const std::string& path, int flags, int* out, struct stat* st) {
    if (int e = not_plain(path)) return e;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int e = errno;
        return not_plain(path) ? HOST_CARD_NOT_PLAIN : e;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return HOST_CARD_NOT_PLAIN;
    }
    *out = fd;
    return 0;
}

} // namespace

void host_card_fault_reset() {
    fault_count = 0;
    stopped = false;
}

u32 host_card_fault_points() {
    return fault_count;
}

bool host_card_fault_stopped() {
    return stopped;
}

std::string host_card_default_root() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/kovir";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/kovir";
    return std::string();
}

int host_card_mkdir(const std::string& path) {
    if (stopped) return EIO;
    if (int e = refused(path)) return host_card_check_dir(path) == 0 ? 0 : e;
    if (::mkdir(path.c_str(), 0755) == 0) return 0;
    const int e = errno;
    return e == EEXIST ? host_card_check_dir(path) : e;
}

int host_card_check_dir(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int host_card_write_new(const std::string& path, const u8* data, size_t size) {
    if (stopped) return EIO;
    if (int e = refused(path)) return e;
    int fd = -1;
    struct stat st;
    if (int e = open_plain(path, O_WRONLY | O_CREAT, &fd, &st)) return e;
    // A file that has another name too (a hard link another program put at
    // this one, to a save's file say) is never written into: emptying it
    // would empty that other name's bytes.
    if (st.st_nlink > 1) {
        ::close(fd);
        return EEXIST;
    }
    if (st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    int err = 0;
    size_t done = 0;
    if (fault_point()) {
        // Cut in the middle: half the bytes reach the file, then nothing.
        if (size / 2 > 0 && ::write(fd, data, size / 2) < 0) err = errno;
        ::close(fd);
        return EIO;
    }
    while (done < size && !err) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno != EINTR) err = errno;
        } else {
            done += size_t(n);
        }
    }
    if (!err && fault_point()) err = EIO;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    return err;
}

int host_card_read(const std::string& path, std::vector<u8>& out, u64 max, u64* found) {
    out.clear();
    int fd = -1;
    struct stat st;
    if (int e = open_plain(path, O_RDONLY, &fd, &st)) return e;
    // The size of the open file is checked before anything is sized from it:
    // a sparse file of any size costs nothing to make.
    if (found) *found = u64(st.st_size);
    if (st.st_size < 0 || u64(st.st_size) > max) {
        ::close(fd);
        return HOST_CARD_TOO_LARGE;
    }
    out.resize(size_t(st.st_size));
    size_t done = 0;
    int err = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    out.resize(done);
    ::close(fd);
    return err;
}

int host_card_sync_dir(const std::string& path) {
    if (fault_point()) return EIO;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot flush a folder; their entries are then as
    // durable as they will get.
    if (err == EINVAL) err = 0;
    ::close(fd);
    return err;
}

int host_card_link(const std::string& from, const std::string& to) {
    if (stopped) return EIO;
    // (A link changes its file too: an immutable one refuses it.)
    if (int e = refused(from)) return e;
    if (int e = refused(to)) return e;
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 ? 0 : errno;
}

int host_card_exchange(const std::string& a, const std::string& b) {
    if (host_card_no_exchange) return EINVAL;
    if (fault_point()) return EIO;
    if (int e = refused(a)) return e;
    if (int e = refused(b)) return e;
    return renameat2_call(a, b, RENAME_EXCHANGE);
}

int host_card_rename(const std::string& from, const std::string& to, bool no_replace) {
    if (fault_point()) return EIO;
    if (int e = refused(from)) return e;
    if (int e = refused(to)) return e;
    if (no_replace) {
        const int e = renameat2_call(from, to, RENAME_NOREPLACE);
        if (e != EINVAL && e != ENOSYS) return e;
        if (host_card_exists(to)) return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int host_card_remove_dir(const std::string& path) {
    if (stopped) return EIO;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (int e = refused(path)) return e;
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int host_card_remove_tree(const std::string& path, std::string* where) {
    if (stopped) return EIO;
    auto failed = [&](int e) {
        if (where) *where = path;
        return e;
    };
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : failed(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (int e = refused(path)) return failed(e);
        return ::unlink(path.c_str()) == 0 ? 0 : failed(errno);
    }
    std::vector<host_card_entry> entries;
    if (int e = host_card_list(path, entries)) return failed(e);
    // What can go goes, past an entry that cannot; the first failure is told.
    int first = 0;
    for (const host_card_entry& entry : entries) {
        std::string at;
        const int e = host_card_remove_tree(path + "/" + entry.name, &at);
        if (e && !first) {
            first = e;
            if (where) *where = at;
        }
    }
    if (first) return first;
    if (int e = refused(path)) return failed(e);
    return ::rmdir(path.c_str()) == 0 ? 0 : failed(errno);
}

int host_card_list(const std::string& path, std::vector<host_card_entry>& out) {
    out.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return errno;
    const int dfd = ::dirfd(dir);
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        out.push_back({name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), u64(st.st_size),
                       s64(st.st_mtime), u64(st.st_dev), u64(st.st_ino)});
    }
    ::closedir(dir);
    return 0;
}

int host_card_dir_id(const std::string& path, u64* dev, u64* ino) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    *dev = u64(st.st_dev);
    *ino = u64(st.st_ino);
    return 0;
}

bool host_card_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISREG(mode)) return "a plain file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a file of an unknown kind";
}

} // namespace

std::string host_card_what(const std::string& path) {
    return host_card_what_as_at(path, path);
}

std::string host_card_what_as_at(const std::string& path, const std::string& stood) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (!S_ISLNK(st.st_mode)) return kind_of(st.st_mode);
    // A relative link means what it points to from the folder it is in:
    // followed from where it stood, not from where it was moved to.
    std::string target = path;
    if (stood != path) {
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 4095) + 1);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || size_t(n) >= buf.size())
            return std::string("a symbolic link that cannot be read (") +
                   std::strerror(n < 0 ? errno : ENAMETOOLONG) + ")";
        target.assign(buf.data(), size_t(n));
        const size_t cut = stood.rfind('/');
        if (!target.empty() && target[0] != '/' && cut != std::string::npos)
            target = stood.substr(0, cut + 1) + target;
    }
    if (::stat(target.c_str(), &st) == 0)
        return std::string("a symbolic link to ") + kind_of(st.st_mode);
    if (errno == ENOENT) return "a symbolic link to a missing file";
    if (errno == ELOOP) return "a symbolic link in a loop";
    return std::string("a symbolic link that cannot be followed (") + std::strerror(errno) + ")";
}

int host_card_lock(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

void host_card_unlock(int fd) {
    if (fd >= 0) ::close(fd);
}

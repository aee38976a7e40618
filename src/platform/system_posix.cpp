// The POSIX version of the game's operating system calls.
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

bool readSmallFile(const char* path, unsigned char* buffer, size_t capacity, size_t* length) {
    *length = 0;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a
    // writer forever. Its type is checked on the open file, not the name.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    while (*length < capacity) {
        ssize_t n = read(fd, buffer + *length, capacity - *length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        *length += size_t(n);
    }
    close(fd);
    return true;
}

namespace {

// The path a chain of symbolic links finally names (path itself when it is
// no link). The target need not exist. False on a loop or a link that
// cannot be read.
bool finalTarget(const char* path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char link[4096];
        ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = '\0';
        if (link[0] == '/') {
            target = link;
        } else {
            size_t slash = target.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
    }
    errno = ELOOP;
    return false;
}

// False with errno set on the first failure; a write that takes nothing
// counts as a full disk.
bool writeAll(int fd, const unsigned char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// When the directory takes no new file, or the file has other names that
// must keep sharing it, the only way left is to overwrite the file itself.
// The new bytes go over the old ones before the file is cut to length, so
// it is never empty on the way.
FileWrite rewriteInPlace(const std::string& target, const unsigned char* bytes, size_t length) {
    int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileWrite::Failed;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ok = ok && writeAll(fd, bytes, length);
    ok = ok && ftruncate(fd, off_t(length)) == 0;
    ok = ok && fsync(fd) == 0;
    const int err = errno;
    if (close(fd) != 0 && ok)
        return FileWrite::Failed;
    errno = err;
    return ok ? FileWrite::InPlace : FileWrite::Failed;
}

// The rename itself lasts only once the directory holding it is synced
// (in the browser, that sync is what stores the directory). Best effort:
// the file is replaced either way, and the old or the new one survives.
void syncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fsync(fd) != 0) {
    }
    close(fd);
}

} // namespace

// The new contents go to a temporary file beside the target that is synced
// and then renamed over it, so a failed or interrupted write never costs the
// old file.
FileWrite replaceFile(const char* path, const unsigned char* bytes, size_t length) {
    std::string target;
    if (!finalTarget(path, target))
        return FileWrite::Failed;
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    // What the game could not read it could not have loaded: writing would
    // put defaults over the player's state.
    if (exists && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0 ||
                   access(target.c_str(), R_OK) != 0))
        return FileWrite::LeftAlone;
    // A new file would take only this name away from the others: all names
    // keep the same contents. (The few bytes of a state go over the old ones
    // in one write, and so never come out torn in practice.)
    if (exists && old.st_nlink > 1)
        return rewriteInPlace(target, bytes, length);

    const std::string temp = target + "." + std::to_string(long(getpid())) + ".tmp";
    // Created like fopen would (0666 less the umask), never through an
    // existing file: a leftover from a crashed run with our pid is removed.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM))
            return rewriteInPlace(target, bytes, length);
        return FileWrite::Failed;
    }
    if (exists) {
        // Best effort: only root may hand a file to another owner.
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            }
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) {
        }
    }
    bool ok = writeAll(fd, bytes, length) && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err; // the cause, for the player
        return FileWrite::Failed;
    }
    syncDirectoryOf(target);
    return FileWrite::Replaced;
}

namespace {

// The quit requests, then SIGQUIT: no quit request (Allegro's emergency exit
// keeps it) but, started ignored, it stays ignored like the others.
const int Signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int QuitSignalCount = 3;
struct sigaction gStartedWith[4];
bool gStartNoted = false;
std::atomic<bool>* gQuitFlag = nullptr;
volatile sig_atomic_t gQuitRequests = 0;

// What the process was started with, before any library changed it.
void noteStart() {
    if (gStartNoted)
        return;
    for (int i = 0; i < 4; i++)
        sigaction(Signals[i], nullptr, &gStartedWith[i]);
    gStartNoted = true;
}

bool startedIgnored(int i) {
    return !(gStartedWith[i].sa_flags & SA_SIGINFO) && gStartedWith[i].sa_handler == SIG_IGN;
}

sigset_t quitSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < QuitSignalCount; i++)
        sigaddset(&set, Signals[i]);
    return set;
}

void putBackIgnoredQuit() {
    if (startedIgnored(3))
        sigaction(SIGQUIT, &gStartedWith[3], nullptr);
}

void onQuitSignal(int sig) {
    if (gQuitRequests++ == 0) {
        gQuitFlag->store(true); // lock-free: safe in a handler
        return;
    }
    // The player asks again: the shutdown is stuck or too slow. The signal
    // ends the process as it would have without the game; blocked while
    // this handler runs, it arrives as soon as the handler returns.
    for (int i = 0; i < QuitSignalCount; i++)
        sigaction(Signals[i], &gStartedWith[i], nullptr);
    raise(sig);
}

} // namespace

void holdQuitSignals() {
    noteStart();
    sigset_t set = quitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseQuitSignals() {
    noteStart();
    for (int i = 0; i < QuitSignalCount; i++)
        sigaction(Signals[i], &gStartedWith[i], nullptr);
    putBackIgnoredQuit();
    sigset_t set = quitSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool installQuitSignals(std::atomic<bool>* quit) {
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    noteStart();
    gQuitFlag = quit;
    gQuitRequests = 0;
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sa.sa_mask = quitSet();
    sa.sa_flags = SA_RESTART;
    bool ok = true;
    for (int i = 0; i < QuitSignalCount; i++) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        const struct sigaction* wanted = startedIgnored(i) ? &gStartedWith[i] : &sa;
        ok = sigaction(Signals[i], wanted, nullptr) == 0 && ok;
    }
    putBackIgnoredQuit();
    return ok;
}

void quitHandled() {}

RewrittenFile openRewrittenFile(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? NoFile : RewrittenFile(fd);
}

bool rewriteFile(RewrittenFile file, const unsigned char* bytes, size_t length) {
    return pwrite(int(file), bytes, length, 0) >= 0;
}

void closeRewrittenFile(RewrittenFile file) {
    close(int(file));
}

std::string executableDirectory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

// The screenshot writer's calls.

int openShotFile(const char* path, bool overwrite) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAndClose(int fd, const unsigned char* bytes, size_t size) {
    if (!writeAll(fd, bytes, size)) {
        int err = errno;
        close(fd);
        errno = err;
        return false;
    }
    return close(fd) == 0;
}

void removeFile(const char* path) {
    unlink(path);
}

bool moveToNewName(const char* from, const char* to) {
    // A second name that fails where any entry has it, then the old one
    // goes: rename would replace what another program put there meanwhile.
    if (link(from, to) == 0) {
        unlink(from);
        return true;
    }
    if (errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS)
        return false;
    // A file system without hard links (FAT on a memory stick): looked at
    // first, which leaves a moment for another program in between.
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

bool moveOverName(const char* from, const char* to) {
    return rename(from, to) == 0;
}

long processId() {
    return long(getpid());
}

bool processRunning(long id) {
    return id > 0 && (kill(pid_t(id), 0) == 0 || errno == EPERM);
}

bool makeDirectories(const std::string& path, unsigned mode) {
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        part = path.substr(0, pos);
        if (part.empty())
            continue;
        if (mkdir(part.c_str(), mode_t(mode)) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool listDirectory(const std::string& dir, const std::function<void(const char*)>& taken) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    while (dirent* e = readdir(d))
        taken(e->d_name);
    closedir(d);
    return true;
}

int watchDirectory(const std::string& dir) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR;
    if (inotify_add_watch(fd, dir.empty() ? "." : dir.c_str(), events) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool readWatch(int fd, const std::function<void(const char*, bool)>& changed) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n <= 0)
            return false;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                return false;
            if (e->len > 0)
                changed(e->name, (e->mask & (IN_CREATE | IN_MOVED_TO)) != 0);
        }
    }
}

void closeWatch(int fd) {
    if (fd >= 0)
        close(fd);
}

/*
 * Writes whole files through POSIX descriptors. replaceFile fills a temporary file beside the
 * target and renames it over, while writeFile truncates and fills the target directly. A
 * RewrittenFile is a descriptor the caller holds from openRewrittenFile to closeRewrittenFile.
 */
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The first failure ends it; interrupted calls are repeated.
bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

bool replaceFile(const char* path, const void* data, size_t size) {
    char tempName[512];
    int length = snprintf(tempName, sizeof tempName, "%s.%ld.tmp", path, long(getpid()));
    // snprintf returns the length it needed, so 512 or more means the name was cut short.
    if (length < 0 || size_t(length) >= sizeof tempName)
        return false;
    // Created like fopen would (0666 less the umask), never through an
    // existing file: a leftover from a crashed run with our pid is removed.
    int fd = open(tempName, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST && unlink(tempName) == 0)
        fd = open(tempName, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data, size);
    // Synced before the rename, or a crash could leave the name on contents not yet on disk.
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tempName, path) == 0;
    if (!ok)
        unlink(tempName);
    return ok;
}

bool writeFile(const char* path, const void* data, size_t size) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data, size);
    return close(fd) == 0 && ok;
}

RewrittenFile openRewrittenFile(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? NoFile : RewrittenFile(fd);
}

bool rewriteFile(RewrittenFile file, const void* data, size_t size) {
    // pwrite ignores the file position, so repeated calls start at byte 0 without a seek.
    return pwrite(int(file), data, size, 0) >= 0;
}

void closeRewrittenFile(RewrittenFile file) {
    close(int(file));
}

// The browser's file system has no directory watch: its calls fail as on a
// kernel built without inotify, and the screenshot names come from listing
// the directory instead.
#include <cerrno>
#include <sys/inotify.h>

extern "C" int inotify_init1(int) {
    errno = ENOSYS;
    return -1;
}

extern "C" int inotify_add_watch(int, const char*, uint32_t) {
    errno = ENOSYS;
    return -1;
}

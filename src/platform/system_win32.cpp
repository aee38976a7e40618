// The Windows version of platform/system.h: the Win32 API's wide-character
// calls, binary throughout, with its errors turned into errno.
#include "platform/system.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

// The game's UTF-8 names as the wide-character calls take them. An invalid
// name converts to "" and fails with EILSEQ: no system call then sees half
// of it.
std::wstring wide(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &w[0], n);
    w.resize(size_t(n - 1));
    return w;
}

std::wstring wide(const std::string& utf8) {
    return wide(utf8.c_str());
}

std::string utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// False with errno set from the last Windows error.
bool failed() {
    errno = errnoFromWindowsError(GetLastError());
    return false;
}

HANDLE openWide(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    const std::wstring name = wide(path);
    if (name.empty() && path[0] != '\0') {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// A write that takes nothing counts as a full disk, as on POSIX.
bool writeAll(HANDLE file, const unsigned char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        DWORD chunk = length - done > 0x40000000 ? 0x40000000 : DWORD(length - done);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr))
            return failed();
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

// The file a symbolic link (or a chain of them) finally names; path itself
// when it is no link or names nothing yet.
bool finalTarget(const char* path, std::wstring& target) {
    target = wide(path);
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    HANDLE file =
        CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed();
    wchar_t final[32768];
    DWORD n = GetFinalPathNameByHandleW(file, final, 32768, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= 32768) {
        failed();
        CloseHandle(file);
        return false;
    }
    CloseHandle(file);
    target.assign(final, n);
    return true;
}

HANDLE createNew(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Closes the file and keeps the errno of an earlier failure.
bool closeAfter(HANDLE file, bool ok) {
    int err = errno;
    if (!CloseHandle(file))
        return ok ? failed() : false;
    errno = err;
    return ok;
}

// When the directory takes no new file the only way left is to overwrite
// the file itself: the new bytes over the old ones, then cut to length.
FileWrite rewriteInPlace(const std::wstring& target, const unsigned char* bytes, size_t length) {
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failed();
        return FileWrite::Failed;
    }
    bool ok = GetFileType(file) == FILE_TYPE_DISK;
    if (!ok)
        errno = EINVAL;
    ok = ok && writeAll(file, bytes, length);
    ok = ok && (SetEndOfFile(file) || failed());
    ok = ok && (FlushFileBuffers(file) || failed());
    ok = closeAfter(file, ok);
    return ok ? FileWrite::InPlace : FileWrite::Failed;
}

} // namespace

int errnoFromWindowsError(unsigned long error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_NO_UNICODE_TRANSLATION:
        return EILSEQ;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
        return EBUSY;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return ENXIO;
    default: // read and write faults, and what has no name of its own
        return EIO;
    }
}

bool readSmallFile(const char* path, unsigned char* buffer, size_t capacity, size_t* length) {
    *length = 0;
    // A directory cannot be opened this way; a device or pipe is refused by
    // its type.
    HANDLE file =
        openWide(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        return failed();
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        errno = EINVAL;
        return false;
    }
    while (*length < capacity) {
        DWORD n = 0;
        if (!ReadFile(file, buffer + *length, DWORD(capacity - *length), &n, nullptr) || n == 0)
            break;
        *length += n;
    }
    CloseHandle(file);
    return true;
}

// The new contents go to a temporary file beside the target that is flushed
// and then moved over it, so a failed or interrupted write never costs the
// old file. Unlike rename, MoveFileEx replaces an existing file; with
// write-through it returns only once the move is on the disk.
FileWrite replaceFile(const char* path, const unsigned char* bytes, size_t length) {
    std::wstring target;
    if (!finalTarget(path, target))
        return FileWrite::Failed;
    if (target.empty()) {
        errno = EILSEQ;
        return FileWrite::Failed;
    }
    DWORD old = GetFileAttributesW(target.c_str());
    const bool exists = old != INVALID_FILE_ATTRIBUTES;
    if (exists &&
        (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
        return FileWrite::LeftAlone;

    const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // Never through an existing file: a leftover from a crashed run with our
    // process id is removed.
    HANDLE file = createNew(temp);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileW(temp.c_str()))
        file = createNew(temp);
    if (file == INVALID_HANDLE_VALUE) {
        if (exists && GetLastError() == ERROR_ACCESS_DENIED)
            return rewriteInPlace(target, bytes, length);
        failed();
        return FileWrite::Failed;
    }
    bool ok = writeAll(file, bytes, length);
    ok = ok && (FlushFileBuffers(file) || failed());
    ok = closeAfter(file, ok);
    // The old file's hidden or archive marks stay with the name.
    if (ok && exists)
        SetFileAttributesW(temp.c_str(),
                           old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    ok = ok && (MoveFileExW(temp.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
                failed());
    if (!ok) {
        int err = errno;
        DeleteFileW(temp.c_str());
        errno = err;
        return FileWrite::Failed;
    }
    return FileWrite::Replaced;
}

namespace {

std::atomic<bool>* gQuitFlag = nullptr;
std::atomic<int> gQuitRequests{0};
HANDLE gQuitHandled = nullptr;

} // namespace

// Runs on a thread Windows starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (gQuitRequests.fetch_add(1) != 0)
        return FALSE; // asked again: Windows' default handler ends the process
    gQuitFlag->store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Windows ends the process when this returns, and after 5 s anyway:
        // give the shutdown its time to save.
        WaitForSingleObject(gQuitHandled, 4500);
    }
    return TRUE;
}

// Allegro installs no console handler: nothing to hold back or put back.
void holdQuitSignals() {}
void releaseQuitSignals() {}

bool installQuitSignals(std::atomic<bool>* quit) {
    gQuitFlag = quit;
    gQuitRequests.store(0);
    if (!gQuitHandled)
        gQuitHandled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(gQuitHandled);
    return gQuitHandled && SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void quitHandled() {
    if (gQuitHandled)
        SetEvent(gQuitHandled);
}

RewrittenFile openRewrittenFile(const char* path) {
    // Shared, so a measuring script may read it while the game runs.
    HANDLE file = openWide(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
        failed();
        return NoFile;
    }
    return reinterpret_cast<RewrittenFile>(file);
}

bool rewriteFile(RewrittenFile file, const unsigned char* bytes, size_t length) {
    OVERLAPPED atStart = {}; // offset 0, as pwrite's
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(file), bytes, DWORD(length), &written, &atStart) ||
           failed();
}

void closeRewrittenFile(RewrittenFile file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

std::string executableDirectory() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &name[0], DWORD(name.size()));
        if (n == 0)
            return std::string();
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2); // cut short: a longer path
    }
    const std::string path = utf8(name);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// The screenshot writer's calls. The file is the system's own, so that its
// errors come from GetLastError; the writer holds it as a C runtime
// descriptor.

int openShotFile(const char* path, bool overwrite) {
    HANDLE file = openWide(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        return failed(), -1;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

bool writeAndClose(int fd, const unsigned char* bytes, size_t size) {
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    bool ok = file != INVALID_HANDLE_VALUE && writeAll(file, bytes, size);
    int err = errno;
    // _close closes the handle too; a close that fails after good writes
    // lost the data somewhere on the way.
    if (_close(fd) != 0 && ok)
        return false;
    errno = err;
    return ok;
}

void removeFile(const char* path) {
    DeleteFileW(wide(path).c_str());
}

bool moveToNewName(const char* from, const char* to) {
    // Without the replace flag the move fails where the name is taken.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH) || failed();
}

bool moveOverName(const char* from, const char* to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed();
}

long processId() {
    return long(GetCurrentProcessId());
}

bool processRunning(long id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // someone else's
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool makeDirectories(const std::string& path, unsigned) {
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find_first_of("/\\", pos + 1);
        std::string part = path.substr(0, pos);
        // "C:" is a drive, not a directory to make.
        if (part.empty() || part.back() == ':')
            continue;
        if (!CreateDirectoryW(wide(part).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return failed();
    }
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool listDirectory(const std::string& dir, const std::function<void(const char*)>& taken) {
    WIN32_FIND_DATAW entry;
    const std::string pattern = (dir.empty() ? std::string(".") : dir) + "\\*";
    HANDLE find = FindFirstFileW(wide(pattern).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return failed();
    do
        taken(utf8(entry.cFileName).c_str());
    while (FindNextFileW(find, &entry));
    FindClose(find);
    return true;
}

// No watch: the writer lists the directory again for every shot.
int watchDirectory(const std::string&) {
    return -1;
}

bool readWatch(int, const std::function<void(const char*, bool)>&) {
    return false;
}

void closeWatch(int) {}

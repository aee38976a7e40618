// The Windows version of platform/system.h. state.dat and the statistics go
// through the Win32 API itself; the screenshot writer, which reads errno,
// through the C runtime's POSIX-like calls, always in binary mode: no text
// mode can touch the bytes.
#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace {

bool writeAll(HANDLE file, const unsigned char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        DWORD chunk = length - done > 0x40000000 ? 0x40000000 : DWORD(length - done);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// The file a symbolic link (or a chain of them) finally names; path itself
// when it is no link or names nothing yet.
bool finalTarget(const char* path, std::string& target) {
    target = path;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char final[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleA(file, final, sizeof final, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (n == 0 || n >= sizeof final)
        return false;
    target = final;
    return true;
}

HANDLE createNew(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// When the directory takes no new file the only way left is to overwrite
// the file itself: the new bytes over the old ones, then cut to length.
FileWrite rewriteInPlace(const std::string& target, const unsigned char* bytes, size_t length) {
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileWrite::Failed;
    bool ok = GetFileType(file) == FILE_TYPE_DISK && writeAll(file, bytes, length);
    ok = ok && SetEndOfFile(file);
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    return ok ? FileWrite::InPlace : FileWrite::Failed;
}

} // namespace

bool readSmallFile(const char* path, unsigned char* buffer, size_t capacity, size_t* length) {
    *length = 0;
    // A directory cannot be opened this way; a device or pipe is refused by
    // its type.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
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
    std::string target;
    if (!finalTarget(path, target))
        return FileWrite::Failed;
    DWORD old = GetFileAttributesA(target.c_str());
    const bool exists = old != INVALID_FILE_ATTRIBUTES;
    if (exists &&
        (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
        return FileWrite::LeftAlone;

    const std::string temp = target + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    // Never through an existing file: a leftover from a crashed run with our
    // process id is removed.
    HANDLE file = createNew(temp);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileA(temp.c_str()))
        file = createNew(temp);
    if (file == INVALID_HANDLE_VALUE) {
        if (exists && GetLastError() == ERROR_ACCESS_DENIED)
            return rewriteInPlace(target, bytes, length);
        return FileWrite::Failed;
    }
    bool ok = writeAll(file, bytes, length);
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // The old file's hidden or archive marks stay with the name.
    if (ok && exists)
        SetFileAttributesA(temp.c_str(),
                           old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    ok = ok && MoveFileExA(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileA(temp.c_str());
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
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? NoFile : reinterpret_cast<RewrittenFile>(file);
}

bool rewriteFile(RewrittenFile file, const unsigned char* bytes, size_t length) {
    OVERLAPPED atStart = {}; // offset 0, as pwrite's
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(file), bytes, DWORD(length), &written, &atStart) != 0;
}

void closeRewrittenFile(RewrittenFile file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

// The screenshot writer's calls.

int openShotFile(const char* path, bool overwrite) {
    int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (overwrite ? _O_TRUNC : _O_EXCL);
    return _open(path, flags, _S_IREAD | _S_IWRITE);
}

bool writeAndClose(int fd, const unsigned char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        unsigned chunk = size - done > INT_MAX ? INT_MAX : unsigned(size - done);
        int n = _write(fd, bytes + done, chunk);
        if (n <= 0) {
            int err = n < 0 ? errno : ENOSPC;
            _close(fd);
            errno = err;
            return false;
        }
        done += size_t(n);
    }
    return _close(fd) == 0;
}

void removeFile(const char* path) {
    _unlink(path);
}

bool moveToNewName(const char* from, const char* to) {
    // Without the replace flag the move fails where the name is taken.
    if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH))
        return true;
    DWORD error = GetLastError();
    errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return false;
}

bool moveOverName(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = EACCES;
    return false;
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
        if (_mkdir(part.c_str()) != 0 && errno != EEXIST)
            return false;
    }
    struct _stat st;
    if (_stat(path.c_str(), &st) != 0)
        return false;
    if (!(st.st_mode & _S_IFDIR)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool listDirectory(const std::string& dir, const std::function<void(const char*)>& taken) {
    WIN32_FIND_DATAA entry;
    const std::string pattern = (dir.empty() ? std::string(".") : dir) + "\\*";
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do
        taken(entry.cFileName);
    while (FindNextFileA(find, &entry));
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

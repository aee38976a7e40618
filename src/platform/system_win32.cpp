// The Windows versions of platform/system.h, through the Win32 API itself:
// no C runtime text mode can touch the bytes.
#include "platform/system.h"

#include <cstdio>
#include <windows.h>

namespace {

bool writeAll(HANDLE file, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        DWORD chunk = size - done > 0x40000000 ? 0x40000000 : DWORD(size - done);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

HANDLE createNew(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool replaceFile(const char* path, const void* data, size_t size) {
    char tempName[MAX_PATH];
    int length = snprintf(tempName, sizeof tempName, "%s.%lu.tmp", path,
                          static_cast<unsigned long>(GetCurrentProcessId()));
    if (length < 0 || size_t(length) >= sizeof tempName)
        return false;
    // Never through an existing file: a leftover from a crashed run with our
    // process id is removed.
    HANDLE file = createNew(tempName);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileA(tempName))
        file = createNew(tempName);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = writeAll(file, data, size);
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // Unlike rename, MoveFileEx replaces an existing file; write-through
    // returns only once the move itself is on the disk.
    ok = ok && MoveFileExA(tempName, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(tempName);
    return ok;
}

bool writeFile(const char* path, const void* data, size_t size) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = writeAll(file, data, size);
    return CloseHandle(file) && ok;
}

RewrittenFile openRewrittenFile(const char* path) {
    // Shared for reading, so a measuring script can read it while we write.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? NoFile : reinterpret_cast<RewrittenFile>(file);
}

bool rewriteFile(RewrittenFile file, const void* data, size_t size) {
    OVERLAPPED at = {};
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(file), data, DWORD(size), &written, &at) != 0;
}

void closeRewrittenFile(RewrittenFile file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

#include "win32/file_system.h"

#include "common/win32_handles.h"
#include "win32/c_string.h"
#include "win32/error_text.h"
#include "win32/record_file.h"
#include "core/errors.h"
#include "core/game/shader_archives.h"
#include "core/windows_path.h"

namespace varnhold::win32 {

namespace {
// The copies and the test for the stock archive's backup name their files in the
// extended-length form: the temporary file's name is longer than its destination's, and a
// game folder that leaves room for the one within MAX_PATH may leave none for the other.
std::wstring long_form(const std::wstring& path) { return extended_length_path(path); }
}  // namespace

bool Win32FileSystem::file_exists(const std::wstring& path) {
    if (has_embedded_nul(path)) return false;
    const DWORD attributes = GetFileAttributesW(long_form(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::folder_exists(const std::wstring& path) {
    if (has_embedded_nul(path)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> Win32FileSystem::read_small_file(const std::wstring& path, std::size_t limit) {
    if (has_embedded_nul(path)) return std::nullopt;
    // Read access only, and every sharing mode: the game may have the file open, and must
    // be able to write it again while we read.
    const ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), &bytes[done], static_cast<DWORD>(bytes.size() - done), &read, nullptr))
            return std::nullopt;
        if (read == 0) break;  // the file got shorter meanwhile
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

bool Win32FileSystem::create_folder(const std::wstring& path) {
    if (has_embedded_nul(path)) return false;
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

std::unique_ptr<RecordFile> Win32FileSystem::open_existing(const std::wstring& path) {
    return Win32RecordFile::open(path, Win32RecordFile::Mode::OpenExisting);
}

std::unique_ptr<RecordFile> Win32FileSystem::create(const std::wstring& path) {
    return Win32RecordFile::open(path, Win32RecordFile::Mode::CreateAlways);
}

void Win32FileSystem::replace_file(const std::wstring& from, const std::wstring& to) {
    if (has_embedded_nul(from) || has_embedded_nul(to))
        throw SettingsIoError(ERROR_INVALID_NAME, to, L"create", system_error_text(ERROR_INVALID_NAME));
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        throw SettingsIoError(error, to, L"create", system_error_text(error));
    }
}

void Win32FileSystem::delete_file(const std::wstring& path) {
    if (!has_embedded_nul(path)) DeleteFileW(path.c_str());
}

namespace {

// What the player can mend is told apart; anything else is an ordinary failure.
CopyResult copy_result_of(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED: return CopyResult::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return CopyResult::DiskFull;
    default: return CopyResult::Failed;
    }
}

// True when another program holds `path` open without letting it be deleted or renamed:
// the game still running, say. A rename over such a file is refused with the same
// "access denied" as one the player has no rights for, but needs other advice (none: the
// copy fails quietly, as an overwrite of a file in use always did).
bool held_by_another_program(const std::wstring& path) {
    const ScopedFile file(CreateFileW(path.c_str(), DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return false;
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

class Win32CopySteps final : public CopySteps {
public:
    Destination inspect(const std::wstring& path) override {
        Destination d;
        const DWORD attributes = GetFileAttributesW(long_form(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return d;
        d.exists = true;
        d.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        d.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        return d;
    }

    CopyResult copy(const std::wstring& from, const std::wstring& to) override {
        // CopyFileW itself, so that the file ends as it always did: the source's content,
        // attributes and times.
        if (CopyFileW(long_form(from).c_str(), long_form(to).c_str(), FALSE)) return CopyResult::Copied;
        return copy_result_of(GetLastError());
    }

    CopyResult seal(const std::wstring& path) override {
        const std::wstring file = long_form(path);
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return copy_result_of(GetLastError());
        if ((attributes & FILE_ATTRIBUTE_READONLY) &&
            !SetFileAttributesW(file.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
            return copy_result_of(GetLastError());
        const ScopedFile handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle || !FlushFileBuffers(handle.get())) return copy_result_of(GetLastError());
        return CopyResult::Copied;
    }

    CopyResult replace(const std::wstring& from, const std::wstring& to) override {
        // A rename within one folder: the destination holds either the old file or the new
        // one, never part of either; write-through so that it is so on the disk too.
        if (MoveFileExW(long_form(from).c_str(), long_form(to).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return CopyResult::Copied;
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && held_by_another_program(long_form(to))) return CopyResult::Failed;
        return copy_result_of(error);
    }

    void remove(const std::wstring& path) override {
        // The copy took the source's attributes, read-only among them.
        const std::wstring file = long_form(path);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
    }
};

}  // namespace

CopyResult Win32FileSystem::copy_file(const std::wstring& from, const std::wstring& to) {
    if (has_embedded_nul(from) || has_embedded_nul(to)) return CopyResult::Failed;
    Win32CopySteps steps;
    return replace_by_copy(from, to, steps);
}

}  // namespace varnhold::win32

#include "file_system.h"

#include "error_text.h"
#include "record_file.h"

namespace varnhold::win32 {

bool Win32FileSystem::file_exists(const std::wstring& path) {
    if (has_embedded_nul(path)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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

CopyResult Win32FileSystem::copy_file(const std::wstring& from, const std::wstring& to) {
    if (has_embedded_nul(from) || has_embedded_nul(to)) return CopyResult::Failed;
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return CopyResult::Copied;
    // Only a refusal for lack of rights is worth telling the player; a missing source is
    // an ordinary case (no backup yet, a modification without its own archive).
    return GetLastError() == ERROR_ACCESS_DENIED ? CopyResult::AccessDenied : CopyResult::Failed;
}

}  // namespace varnhold::win32

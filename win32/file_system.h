/*
 * Puts the file system port on Win32 calls, adding no state of its own. Failure to replace a file
 * throws SettingsIoError, while a failed copy is told by its CopyResult.
 */
#pragma once
#include <windows.h>

#include "core/ports.h"

namespace varnhold::win32 {

class Win32FileSystem final : public FileSystem {
public:
    bool file_exists(const std::wstring& path) override;
    bool create_folder(const std::wstring& path) override;
    std::unique_ptr<RecordFile> open_existing(const std::wstring& path) override;
    std::unique_ptr<RecordFile> create(const std::wstring& path) override;
    void replace_file(const std::wstring& from, const std::wstring& to) override;
    void delete_file(const std::wstring& path) override;
    CopyResult copy_file(const std::wstring& from, const std::wstring& to) override;
    bool folder_exists(const std::wstring& path) override;
    // A file larger than `limit` gives nullopt, not its first part.
    std::optional<std::string> read_small_file(const std::wstring& path, std::size_t limit) override;
};

}  // namespace varnhold::win32

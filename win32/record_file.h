#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/ports.h"
#include "common/win32_handles.h"

namespace varnhold::win32 {

// A settings file opened for reading and writing, shared for reading and writing with
// other programs. Every failing call throws SettingsIoError with the system's code.
class Win32RecordFile final : public RecordFile {
public:
    enum class Mode { OpenExisting, CreateAlways };

    // Throws SettingsIoError ("open" or "create") when the file cannot be opened.
    static std::unique_ptr<RecordFile> open(const std::wstring& path, Mode mode);

    ~Win32RecordFile() override = default;  // the ScopedFile closes a handle still open

    std::size_t read(void* buffer, std::size_t size) override;
    std::size_t write(const void* buffer, std::size_t size) override;
    void seek(std::uint64_t offset) override;
    void flush() override;
    void close() override;

private:
    Win32RecordFile(ScopedFile file, std::wstring path);
    [[noreturn]] void fail(DWORD code, const wchar_t* action) const;
    HANDLE handle(const wchar_t* action) const;

    ScopedFile file_;
    std::wstring path_;
};

}  // namespace varnhold::win32

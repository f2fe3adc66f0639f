/*
 * Reads and writes a file through a Win32 handle and turns each failing system call into a
 * SettingsIoError with code, path and action. open creates the object; read, write, seek and flush
 * first ask handle for the open handle, and after close they throw ERROR_INVALID_HANDLE. read and
 * write share the handle's file position, which seek moves.
 */
#include "win32/record_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "win32/c_string.h"
#include "win32/error_text.h"
#include "core/errors.h"

namespace varnhold::win32 {

namespace {

// ReadFile and WriteFile take a DWORD count; larger requests go in pieces.
constexpr std::size_t kMaxChunk = std::numeric_limits<DWORD>::max();

[[noreturn]] void throw_io(DWORD code, const std::wstring& path, const wchar_t* action) {
    throw SettingsIoError(code, path, action, system_error_text(code));
}

}  // namespace

std::unique_ptr<RecordFile> Win32RecordFile::open(const std::wstring& path, Mode mode) {
    const wchar_t* action = mode == Mode::OpenExisting ? L"open" : L"create";
    // CreateFileW would stop at the NUL and open a different, shorter path.
    if (has_embedded_nul(path)) throw_io(ERROR_INVALID_NAME, path, action);
    // CREATE_ALWAYS empties a file that already exists, while OPEN_EXISTING fails when there is
    // none.
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                mode == Mode::OpenExisting ? OPEN_EXISTING : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw_io(GetLastError(), path, action);
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<RecordFile>(new Win32RecordFile(std::move(file), path));
}

Win32RecordFile::Win32RecordFile(ScopedFile file, std::wstring path)
    : file_(std::move(file)), path_(std::move(path)) {}

void Win32RecordFile::fail(DWORD code, const wchar_t* action) const { throw_io(code, path_, action); }

HANDLE Win32RecordFile::handle(const wchar_t* action) const {
    if (!file_) fail(ERROR_INVALID_HANDLE, action);
    return file_.get();
}

std::size_t Win32RecordFile::read(void* buffer, std::size_t size) {
    const HANDLE h = handle(L"read");
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        // Where size_t has 64 bits, a request of 5000000000 bytes goes as 4294967295 and then
        // 705032705.
        const DWORD want = static_cast<DWORD>(std::min(size - total, kMaxChunk));
        DWORD got = 0;
        if (!ReadFile(h, out + total, want, &got, nullptr)) fail(GetLastError(), L"read");
        if (got == 0) break;  // end of file
        total += got;
    }
    // Less than size means that the end of the file was reached; a failure throws instead.
    return total;
}

std::size_t Win32RecordFile::write(const void* buffer, std::size_t size) {
    const HANDLE h = handle(L"write");
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        const DWORD want = static_cast<DWORD>(std::min(size - total, kMaxChunk));
        DWORD put = 0;
        if (!WriteFile(h, in + total, want, &put, nullptr)) fail(GetLastError(), L"write");
        if (put == 0) break;  // the caller reports the short write with its own code
        total += put;
    }
    return total;
}

void Win32RecordFile::seek(std::uint64_t offset) {
    const HANDLE h = handle(L"seek");
    // A larger offset would turn negative in the signed QuadPart.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
        fail(ERROR_NEGATIVE_SEEK, L"seek");
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) fail(GetLastError(), L"seek");
}

void Win32RecordFile::flush() {
    if (!FlushFileBuffers(handle(L"flush"))) fail(GetLastError(), L"flush");
}

void Win32RecordFile::close() {
    // A second close is harmless: the handle is gone after the first, whatever it returned.
    if (!file_) return;
    // release empties file_ before the result is known, so the destructor does not close the
    // handle again when this throws.
    if (!FileHandleTraits::close(file_.release())) fail(GetLastError(), L"close");
}

}  // namespace varnhold::win32

#include "win32/error_text.h"

namespace varnhold::win32 {

namespace {

// LocalFree for the buffer FormatMessageW allocates.
struct LocalBuffer {
    wchar_t* p = nullptr;
    ~LocalBuffer() {
        if (p) LocalFree(p);
    }
};

}  // namespace

std::wstring system_error_text(DWORD code) {
    LocalBuffer buffer;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer.p), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer.p) text.assign(buffer.p, length);
    while (!text.empty()) {
        const wchar_t last = text.back();
        if (last == L'\r' || last == L'\n' || last == L' ' || last == L'\t' || last == L'.')
            text.pop_back();
        else
            break;
    }
    if (text.empty()) text = L"error " + std::to_wstring(code);
    return text;
}

}  // namespace varnhold::win32

#include "win32/error_text.h"

#include "common/win32_handles.h"
#include "core/text.h"

namespace varnhold::win32 {

std::wstring system_error_text(DWORD code) {
    wchar_t* allocated = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&allocated), 0, nullptr);
    const ScopedLocal<wchar_t> buffer(allocated);
    std::wstring text;
    if (length != 0 && buffer) text.assign(buffer.get(), length);
    while (!text.empty()) {
        const wchar_t last = text.back();
        if (last == L'\r' || last == L'\n' || last == L' ' || last == L'\t' || last == L'.')
            text.pop_back();
        else
            break;
    }
    if (text.empty()) text = L"error " + decimal_text(code);
    return text;
}

}  // namespace varnhold::win32

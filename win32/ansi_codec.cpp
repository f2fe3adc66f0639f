#include "win32/ansi_codec.h"

#include <climits>

namespace varnhold::win32 {

namespace {

// Converts with the given flags; `used_default` may be null. Empty on failure.
bool to_ansi(const std::wstring& text, DWORD flags, BOOL* used_default, std::string& out) {
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, used_default);
    if (needed <= 0) return false;
    out.assign(static_cast<std::size_t>(needed), '\0');
    if (used_default) *used_default = FALSE;
    return WideCharToMultiByte(CP_ACP, flags, text.data(), length, &out[0], needed, nullptr,
                               used_default) == needed;
}

}  // namespace

std::string Win32AnsiCodec::encode(const std::wstring& text, bool* lossy) {
    if (lossy) *lossy = false;
    std::string out;
    if (text.empty()) return out;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        if (lossy) *lossy = true;
        return out;
    }

    if (GetACP() == CP_UTF8) {
        // UTF-8 takes no default character (the call fails when one is passed); the only
        // text it cannot hold is a lone surrogate, which the strict call reports.
        if (to_ansi(text, WC_ERR_INVALID_CHARS, nullptr, out)) return out;
        if (lossy) *lossy = true;
        if (!to_ansi(text, 0, nullptr, out)) out.clear();
        return out;
    }

    // No best-fit mapping: it would turn, say, a full-width backslash or letter into the
    // plain one and so store a folder that exists but is not the one chosen. A character
    // the code page lacks becomes the default character ('?'), which no path contains.
    BOOL used_default = FALSE;
    if (to_ansi(text, WC_NO_BEST_FIT_CHARS, &used_default, out)) {
        if (lossy) *lossy = used_default != FALSE;
        return out;
    }
    // Code pages that accept neither flags nor a default-character report.
    if (lossy) *lossy = true;
    if (!to_ansi(text, 0, nullptr, out)) out.clear();
    return out;
}

std::wstring Win32AnsiCodec::decode(const std::string& bytes) {
    std::wstring out;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return out;
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) return out;
    out.assign(static_cast<std::size_t>(needed), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, &out[0], needed) != needed) out.clear();
    return out;
}

bool Win32AnsiCodec::is_lead_byte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

std::uint32_t Win32AnsiCodec::code_page() { return GetACP(); }

}  // namespace varnhold::win32

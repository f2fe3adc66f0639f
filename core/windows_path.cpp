#include "core/windows_path.h"

namespace varnhold {

namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool is_letter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// "X:\" at `at`.
bool drive_root_at(const std::wstring& p, std::size_t at) {
    return p.size() >= at + 3 && is_letter(p[at]) && p[at + 1] == L':' && is_separator(p[at + 2]);
}

// A server and a share name, each non-empty, from `at` on.
bool share_at(const std::wstring& p, std::size_t at) {
    const std::size_t server_end = p.find_first_of(L"\\/", at);
    if (server_end == std::wstring::npos || server_end == at) return false;
    const std::size_t share = server_end + 1;
    return share < p.size() && !is_separator(p[share]);
}

bool starts_with(const std::wstring& p, const wchar_t* prefix) { return p.rfind(prefix, 0) == 0; }

}  // namespace

bool is_absolute_folder(const std::wstring& p) {
    if (p.find(L'\0') != std::wstring::npos) return false;
    if (starts_with(p, L"\\\\?\\UNC\\")) return share_at(p, 8);
    if (starts_with(p, L"\\\\?\\")) return drive_root_at(p, 4);
    if (drive_root_at(p, 0)) return true;
    // "\\server\share", but not the device namespace "\\.\" or "\\?\" nor "\\\".
    if (p.size() > 2 && is_separator(p[0]) && is_separator(p[1]))
        return p[2] != L'.' && p[2] != L'?' && !is_separator(p[2]) && share_at(p, 2);
    return false;
}

std::wstring extended_length_path(const std::wstring& p) {
    if (starts_with(p, L"\\\\?\\") || !is_absolute_folder(p)) return p;
    const bool unc = !drive_root_at(p, 0);
    std::wstring out = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
    // Steps as the system would split them; "." and ".." it would resolve, so leave it to.
    std::wstring step;
    bool first = true;
    const auto end_step = [&]() -> bool {
        if (step == L"." || step == L"..") return false;
        if (!step.empty()) {
            if (!first || unc) out += L'\\';
            out += step;
            first = false;
        }
        step.clear();
        return true;
    };
    for (const wchar_t c : p) {
        if (is_separator(c)) {
            if (!end_step()) return p;
        } else {
            step += c;
        }
    }
    if (!end_step()) return p;
    // A drive root keeps its backslash: "\\?\C:" alone names the drive, not its root.
    if (out.size() == 6 && !unc) out += L'\\';
    return out;
}

namespace {
const wchar_t kTemporaryMark[] = L".varnhold-copy";
}  // namespace

std::wstring temporary_copy_path(const std::wstring& to) {
    const std::size_t name = to.find_last_of(L"\\/");
    const std::size_t dot = to.rfind(L'.');
    // A dot in a folder's name, or one that starts the name ("\.hidden"), is no extension.
    if (dot == std::wstring::npos || (name != std::wstring::npos && dot <= name + 1) || dot == 0)
        return to + kTemporaryMark;
    return to.substr(0, dot) + kTemporaryMark + to.substr(dot);
}

std::wstring old_temporary_copy_path(const std::wstring& to) { return to + kTemporaryMark; }

}  // namespace varnhold

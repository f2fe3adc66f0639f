#include "win32/registry.h"

#include <cstring>
#include <vector>

#include "win32/c_string.h"
#include "win32/error_text.h"
#include "common/win32_handles.h"

namespace varnhold::win32 {

std::wstring registry_string_text(const unsigned char* data, std::size_t bytes) {
    const std::size_t units = bytes / sizeof(wchar_t);
    std::wstring text(units, L'\0');
    if (units != 0) std::memcpy(&text[0], data, units * sizeof(wchar_t));
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

namespace {

const wchar_t kUserClasses[] = L"Software\\Classes\\";

// A string value of `root`\`key`, opened with query rights and `view` only.
RegistryRead read_string(HKEY root, const std::wstring& key, const std::wstring& value, REGSAM view) {
    RegistryRead result;  // Missing until a string is read
    if (has_embedded_nul(key) || has_embedded_nul(value)) return result;

    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS) return result;
    const ScopedKey k(raw);

    // Ask for type and size first, so a large value of another type is never read.
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        result.kind = RegistryRead::Kind::WrongType;
        result.type = type;
        return result;
    }

    // The value may change between the calls; grow and retry until it fits. Room for a
    // NUL more than asked keeps a value stored without its terminator from looking short.
    std::vector<unsigned char> data;
    LSTATUS status;
    do {
        data.resize(static_cast<std::size_t>(size) + sizeof(wchar_t));
        size = static_cast<DWORD>(data.size());
        status = RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, data.data(), &size);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS) return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        result.kind = RegistryRead::Kind::WrongType;
        result.type = type;
        return result;
    }
    if (size > data.size()) size = static_cast<DWORD>(data.size());

    result.kind = RegistryRead::Kind::String;
    result.text = registry_string_text(data.data(), size);
    result.expandable = type == REG_EXPAND_SZ;
    return result;
}

bool good_names(const std::wstring& key, const std::wstring& value) {
    return !key.empty() && !has_embedded_nul(key) && !has_embedded_nul(value);
}

// `type` is REG_SZ or REG_EXPAND_SZ.
bool write_user_string(const std::wstring& key, const std::wstring& value, const std::wstring& text, DWORD type) {
    if (!good_names(key, value) || has_embedded_nul(text)) return false;
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (kUserClasses + key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    const ScopedKey k(raw);
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(k.get(), value.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

}  // namespace

RegistryRead Win32Registry::read_machine_string(const std::wstring& key, const std::wstring& value) {
    // The game's installer is 32-bit and writes the 32-bit view of HKLM\SOFTWARE. Asking for
    // that view explicitly makes a 64-bit build read the same value as the 32-bit exe.
    return read_string(HKEY_LOCAL_MACHINE, key, value, KEY_WOW64_32KEY);
}

// The user's classes are one key for 32-bit and 64-bit programs alike.
RegistryRead Win32Registry::read_user_class(const std::wstring& key, const std::wstring& value) {
    return read_string(HKEY_CURRENT_USER, kUserClasses + key, value, 0);
}

bool Win32Registry::write_user_class(const std::wstring& key, const std::wstring& value, const std::wstring& text) {
    return write_user_string(key, value, text, REG_SZ);
}

bool Win32Registry::write_user_class_expandable(const std::wstring& key, const std::wstring& value,
                                                const std::wstring& text) {
    return write_user_string(key, value, text, REG_EXPAND_SZ);
}

bool Win32Registry::delete_user_class_value(const std::wstring& key, const std::wstring& value) {
    if (!good_names(key, value)) return false;
    HKEY raw = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, (kUserClasses + key).c_str(), 0, KEY_SET_VALUE, &raw);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const ScopedKey k(raw);
    const LSTATUS status = RegDeleteValueW(k.get(), value.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool Win32Registry::delete_user_class_tree(const std::wstring& key) {
    if (!good_names(key, L"")) return false;
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, (kUserClasses + key).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
    // Where the system leaves the emptied key itself behind, it goes now.
    const LSTATUS removed = RegDeleteKeyW(HKEY_CURRENT_USER, (kUserClasses + key).c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

}  // namespace varnhold::win32

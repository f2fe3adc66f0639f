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

RegistryRead Win32Registry::read_machine_string(const std::wstring& key, const std::wstring& value) {
    RegistryRead result;  // Missing until a string is read
    if (has_embedded_nul(key) || has_embedded_nul(value)) return result;

    HKEY raw = nullptr;
    // The game's installer is 32-bit and writes the 32-bit view of HKLM\SOFTWARE. Asking for
    // that view explicitly makes a 64-bit build read the same value as the 32-bit exe.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return result;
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
    return result;
}

}  // namespace varnhold::win32

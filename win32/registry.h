#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

#include "core/ports.h"

namespace varnhold::win32 {

// Reads string values of HKEY_LOCAL_MACHINE with query rights only: the launcher never
// changes the game's registry entry, so it never asks for more than it needs (which also
// keeps it working for users without write access to the key). Writes go only below
// HKEY_CURRENT_USER\Software\Classes, which every user may change without an administrator.
class Win32Registry final : public Registry {
public:
    RegistryRead read_machine_string(const std::wstring& key, const std::wstring& value) override;
    RegistryRead read_user_class(const std::wstring& key, const std::wstring& value) override;
    bool write_user_class(const std::wstring& key, const std::wstring& value, const std::wstring& text) override;
    bool write_user_class_expandable(const std::wstring& key, const std::wstring& value,
                                     const std::wstring& text) override;
    bool delete_user_class_value(const std::wstring& key, const std::wstring& value) override;
    bool delete_user_class_tree(const std::wstring& key) override;
};

// The text of REG_SZ data as stored: UTF-16 up to the first NUL. Copes with data that
// lacks its terminating NUL and with an odd byte count (the stray last byte is dropped).
std::wstring registry_string_text(const unsigned char* data, std::size_t bytes);

}  // namespace varnhold::win32

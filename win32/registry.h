#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

#include "core/ports.h"

namespace varnhold::win32 {

// Reads string values of HKEY_LOCAL_MACHINE with query rights only: the launcher never
// changes the game's registry entry, so it never asks for more than it needs (which also
// keeps it working for users without write access to the key).
class Win32Registry final : public Registry {
public:
    RegistryRead read_machine_string(const std::wstring& key, const std::wstring& value) override;
};

// The text of REG_SZ data as stored: UTF-16 up to the first NUL. Copes with data that
// lacks its terminating NUL and with an odd byte count (the stray last byte is dropped).
std::wstring registry_string_text(const unsigned char* data, std::size_t bytes);

}  // namespace varnhold::win32

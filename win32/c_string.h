#pragma once
#include <string>

namespace varnhold::win32 {

// True when the text holds a NUL. Such a string would be cut short at the NUL by every
// API taking a C string, and so name a different file or command than the one asked for.
inline bool has_embedded_nul(const std::wstring& s) { return s.find(L'\0') != std::wstring::npos; }

}  // namespace varnhold::win32

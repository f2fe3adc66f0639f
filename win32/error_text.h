#pragma once
#include <windows.h>

#include <string>

namespace varnhold::win32 {

// The system's own words for an error code, without the trailing line break and full
// stop FormatMessage adds, so the text can sit inside a sentence. Never empty: codes the
// system has no text for read "error <code>".
std::wstring system_error_text(DWORD code);

// True when the text holds a NUL. Such a string would be cut short at the NUL by every
// API taking a C string, and so name a different file or command than the one asked for.
inline bool has_embedded_nul(const std::wstring& s) { return s.find(L'\0') != std::wstring::npos; }

}  // namespace varnhold::win32

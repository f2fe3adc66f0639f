#pragma once
#include <windows.h>

#include <string>

namespace varnhold::win32 {

// The system's own words for an error code, without the trailing line break and full
// stop FormatMessage adds, so the text can sit inside a sentence. Never empty: codes the
// system has no text for read "error <code>".
std::wstring system_error_text(DWORD code);

}  // namespace varnhold::win32

#pragma once
// The text a window holds, read the same way for a window of this program or of another one.
#include <windows.h>

#include <string>

namespace varnhold::testing {

// "(no answer)" when the window's thread does not answer within five seconds.
std::wstring text_of(HWND window);

}  // namespace varnhold::testing

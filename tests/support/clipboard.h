#pragma once
// What a test puts on the clipboard before a paste.
#include <string>

namespace varnhold::testing {

// False when the clipboard cannot be opened or takes no text.
bool put_on_clipboard(const std::wstring& text);

}  // namespace varnhold::testing

#pragma once
// What a test puts on the clipboard before a paste: text, or something that is not text.
#include <string>
#include <vector>

namespace varnhold::testing {

// Each is false when the clipboard cannot be opened or does not take what is offered.
bool put_on_clipboard(const std::wstring& text);
// Only a picture, as after copying one in a paint program.
bool put_picture_on_clipboard();
// Only files, as after Copy in Explorer.
bool put_files_on_clipboard(const std::vector<std::wstring>& files);

// True when the clipboard offers text in any form.
bool clipboard_has_text();

}  // namespace varnhold::testing

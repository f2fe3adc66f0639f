#pragma once
// UTF-8 to and from the system's wide text: what the test programs print and what the stub
// game writes to its log are UTF-8, the Windows calls they make are wide.
#include <string>

namespace varnhold::testing {

std::string utf8(const std::wstring& text);
std::wstring from_utf8(const std::string& text);

}  // namespace varnhold::testing

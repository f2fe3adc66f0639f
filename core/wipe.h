#pragma once
// Clear passwords overwritten before their memory is given back, so that a later heap
// allocation, a crash dump or a swapped page does not hold them. Writes through a volatile
// pointer: the compiler may not drop them as stores to memory about to be freed.
#include <cstddef>
#include <string>

namespace varnhold {

template <typename Char>
void wipe(std::basic_string<Char>& text) {
    volatile Char* chars = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) chars[i] = Char{};
    text.clear();
}

inline void wipe(std::string& text) { wipe<char>(text); }
inline void wipe(std::wstring& text) { wipe<wchar_t>(text); }

}  // namespace varnhold

// The server window's choices file on any bytes: a size is a whole one within its range or
// none, and what is read is written back and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/servers/server_window_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnhold;
    const ServerWindowSettings read =
        read_server_window_settings_text(std::string(reinterpret_cast<const char*>(data), size));
    const bool sized = read.width != 0 && read.height != 0;
    if (!sized && (read.width != 0 || read.height != 0)) std::abort();
    if (sized && (read.width < kMinServerWindowSide || read.width > kMaxServerWindowSide ||
                  read.height < kMinServerWindowSide || read.height > kMaxServerWindowSide))
        std::abort();
    const std::string text = server_window_settings_text(read);
    if (server_window_settings_text(read_server_window_settings_text(text)) != text) std::abort();
    return 0;
}

#include "core/server_window_settings.h"

namespace varnhold {

std::string server_window_settings_text(const ServerWindowSettings&) { return std::string(); }
ServerWindowSettings read_server_window_settings_text(const std::string&) { return ServerWindowSettings{}; }
ServerWindowSettings read_server_window_settings(FileSystem&, const std::wstring&) { return ServerWindowSettings{}; }
bool write_server_window_settings(FileSystem&, const std::wstring&, const ServerWindowSettings&) { return false; }

}  // namespace varnhold

#include "core/server_passwords.h"

namespace varnhold {

std::optional<std::wstring> remembered_password(FileSystem&, System&, const std::wstring&, const ServerAddress&) {
    return std::nullopt;
}
bool remember_password(FileSystem&, System&, const std::wstring&, const ServerAddress&, const std::wstring&) {
    return false;
}
bool forget_password(FileSystem&, const std::wstring&, const ServerAddress&) { return true; }

}  // namespace varnhold

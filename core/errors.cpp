#include "errors.h"

namespace varnhold {

SettingsIoError::SettingsIoError(std::uint32_t code, std::wstring file, const std::wstring& action,
                                 const std::wstring& reason)
    : LauncherError(L"Varnhold could not " + action + L" its settings file \"" + file + L"\": " +
                    reason + L" (error code " + std::to_wstring(code) +
                    L").\r\nCheck that the file and its folder can be written, or delete the file "
                    L"so that Varnhold makes a new one at the next start."),
      code_(code),
      file_(std::move(file)) {}

RegistryTypeError::RegistryTypeError(std::wstring key, std::wstring value, std::uint32_t type)
    : LauncherError(L"The registry value \"" + value + L"\" of HKEY_LOCAL_MACHINE\\" + key +
                    L" is not text (registry type " + std::to_wstring(type) +
                    L"), so the game folder cannot be read from it.\r\nReinstall Battlefield 2, or "
                    L"choose the game folder when Varnhold asks for it.") {}

}  // namespace varnhold

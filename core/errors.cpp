#include "core/errors.h"
#include "core/text.h"

namespace varnhold {

SettingsIoError::SettingsIoError(std::uint32_t code, std::wstring file, const std::wstring& action,
                                 const std::wstring& reason)
    : LauncherError(L"Varnhold could not " + action + L" its settings file \"" + file + L"\": " +
                    reason + L" (error code " + decimal_text(code) +
                    L").\r\nCheck that the file and its folder can be written, or delete the file "
                    L"so that Varnhold makes a new one at the next start."),
      code_(code),
      file_(std::move(file)),
      action_(action),
      reason_(reason) {}

namespace {
// The registry's own name for a value type, for a player who opens the registry editor.
std::wstring registry_type_name(std::uint32_t type) {
    switch (type) {
    case 0: return L"REG_NONE";
    case 3: return L"REG_BINARY";
    case 4: return L"REG_DWORD";
    case 5: return L"REG_DWORD_BIG_ENDIAN";
    case 6: return L"REG_LINK";
    case 7: return L"REG_MULTI_SZ";
    case 8: return L"REG_RESOURCE_LIST";
    case 9: return L"REG_FULL_RESOURCE_DESCRIPTOR";
    case 10: return L"REG_RESOURCE_REQUIREMENTS_LIST";
    case 11: return L"REG_QWORD";
    // A type without a case gives an empty name, which registry_type_text takes as a sign to show
    // the number alone.
    default: return std::wstring();
    }
}

std::wstring registry_type_text(std::uint32_t type) {
    const std::wstring name = registry_type_name(type);
    return L"registry type " + decimal_text(type) + (name.empty() ? L"" : L", " + name);
}
}  // namespace

// Start-up stops at this step, so nothing later asks for the folder: the text tells how to
// mend the value itself.
RegistryTypeError::RegistryTypeError(std::wstring key, std::wstring value, std::uint32_t type)
    : LauncherError(L"The registry value \"" + value + L"\" of HKEY_LOCAL_MACHINE\\" + key +
                    L" should hold the game folder as text (REG_SZ), but it holds another kind of "
                    L"data (" + registry_type_text(type) +
                    L"), so Varnhold cannot find the game and cannot start it.\r\nReinstall "
                    L"Battlefield 2, or correct the value (text holding the game folder, such as "
                    L"C:\\Program Files\\EA Games\\Battlefield 2) or delete it with the registry "
                    L"editor, then start Varnhold again: without the value it uses the folder it "
                    L"remembers, or asks for it.") {}

}  // namespace varnhold

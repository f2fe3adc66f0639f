#pragma once
// Finding the game folder: the game's registry entry, then the user.
#include <string>

#include "ports.h"

namespace varnhold {

struct LauncherState;

extern const wchar_t kGameRegistryKey[];
extern const wchar_t kGameRegistryValue[];

// Start-up step 2. Returns the registry value (possibly empty) and sets GameDir; a found
// folder is stored in the settings file. Throws RegistryTypeError or SettingsIoError.
std::wstring TrovaDirectory(LauncherState& state, Ports& ports);

enum class FolderOutcome { AlreadyKnown, Chosen, Cancelled };
// Start-up step 6. On cancel the process is ended through the System port.
FolderOutcome impostacartella(LauncherState& state, Ports& ports);

}  // namespace varnhold

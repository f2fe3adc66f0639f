#pragma once
// Finding the game folder: the game's registry entry, then the user.
#include <string>

#include "core/ports.h"

namespace varnhold {

struct LauncherState;

extern const wchar_t kGameRegistryKey[];
extern const wchar_t kGameRegistryValue[];

// Start-up step 2. GameDir := the registry value (possibly empty); a found folder is stored
// in the settings file. Throws RegistryTypeError or SettingsIoError.
void TrovaDirectory(LauncherState& state, Ports& ports);

// Start-up step 3: load or create the settings file. A loaded file sets GameDir from its
// Path, except that the registry folder step 2 left in GameDir is kept in full when Path
// holds exactly what that folder stores as: the record may have had to cut or replace
// characters of it.
void cercasalvataggio(LauncherState& state, Ports& ports);

enum class FolderOutcome { AlreadyKnown, Chosen, Cancelled };
// Start-up step 6. On cancel the process is ended through the System port.
FolderOutcome impostacartella(LauncherState& state, Ports& ports);

}  // namespace varnhold

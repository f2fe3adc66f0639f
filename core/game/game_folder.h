#pragma once
// Finding the game folder: the game's registry entry, then the user.
#include <string>

#include "core/ports.h"

namespace varnhold {

struct LauncherState;

extern const wchar_t kGameRegistryKey[];
extern const wchar_t kGameRegistryValue[];

// Start-up step 2. game_folder := the registry value (possibly empty); a found folder is stored
// in the settings file. Throws RegistryTypeError or SettingsIoError.
void find_game_folder(LauncherState& state, Ports& ports);

// Start-up step 3: load or create the settings file. A loaded file sets game_folder from its
// Path, except that the registry folder step 2 left in game_folder is kept in full when Path
// holds exactly what that folder stores as: the record may have had to cut or replace
// characters of it.
void load_settings(LauncherState& state, Ports& ports);

enum class FolderOutcome { AlreadyKnown, Chosen, Cancelled };
// Start-up step 6. On cancel the process is ended through the System port.
FolderOutcome ask_for_game_folder(LauncherState& state, Ports& ports);

}  // namespace varnhold

#include "core/game/launcher_state.h"

#include "core/errors.h"
#include "core/game/game_folder.h"
#include "core/windows_path.h"
#include "core/game/shader_archives.h"

namespace varnhold {

std::wstring roaming_app_data_folder(System& system) { return system.roaming_app_data(); }

std::wstring settings_file_path(System& system) {
    return roaming_app_data_folder(system) + L"\\Varnhold\\settings.ini";
}

namespace {
void apply_language(LauncherState& state, Ports& ports, FrontEnd& front) {
    read_settings(ports.files, state.settings_file, state.settings);
    front.apply_language(language_of(state.settings));
}
}  // namespace

StartupEnd run_startup(LauncherState& state, Ports& ports, FrontEnd& front) {
    const std::wstring roaming = roaming_app_data_folder(ports.system);
    // Without it the settings would be read from the root of the current drive, where any
    // user of the machine may put a file naming the game folder whose bf2.exe is started.
    if (!is_absolute_folder(roaming)) throw LauncherError(no_app_data_folder_text());
    state.settings_folder = roaming + L"\\Varnhold";
    state.settings_file = state.settings_folder + L"\\settings.ini";
    find_game_folder(state, ports);
    load_settings(state, ports);
    if (state.settings.language_length == 0) front.show_language_dialog();
    apply_language(state, ports, front);
    if (ask_for_game_folder(state, ports) == FolderOutcome::Cancelled) return StartupEnd::ProcessEnded;
    back_up_stock_shaders(state.game_folder, ports.files);
    front.prepare_resolutions(prepare_screen(state, ports.system));
    return StartupEnd::WindowOpens;
}

}  // namespace varnhold

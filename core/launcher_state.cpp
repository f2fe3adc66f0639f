#include "core/launcher_state.h"

#include "core/game_folder.h"
#include "core/shader_archives.h"

namespace varnhold {

std::wstring GetRoamingUserAppDataPath(System& system) { return system.roaming_app_data(); }

std::wstring settings_file_path(System& system) {
    return GetRoamingUserAppDataPath(system) + L"\\Varnhold\\settings.ini";
}

namespace {
void impostalingua(LauncherState& state, Ports& ports, FrontEnd& front) {
    reread(ports.files, state.SettingsFile, state.Settings);
    front.apply_texts(main_texts(language_of(state.Settings)));
}
}  // namespace

StartupEnd run_startup(LauncherState& state, Ports& ports, FrontEnd& front) {
    state.SettingsDir = GetRoamingUserAppDataPath(ports.system) + L"\\Varnhold";
    state.SettingsFile = state.SettingsDir + L"\\settings.ini";
    TrovaDirectory(state, ports);
    cercasalvataggio(state, ports);
    if (state.Settings.LanguageLength == 0) front.show_language_dialog();  // lingua
    impostalingua(state, ports, front);
    if (impostacartella(state, ports) == FolderOutcome::Cancelled) return StartupEnd::ProcessEnded;
    shaders(state.GameDir, ports.files);
    front.prepare_resolutions(prepare_screen(state, ports.system));
    return StartupEnd::WindowOpens;
}

}  // namespace varnhold

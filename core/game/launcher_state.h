#pragma once
// Everything the launcher knows for the life of the process, and the start-up sequence.
#include <cstdint>
#include <string>

#include "core/language.h"
#include "core/ports.h"
#include "core/game/resolution.h"
#include "core/game/settings_file.h"

namespace varnhold {

struct LauncherState {
    std::wstring settings_folder;
    std::wstring settings_file;
    std::wstring game_folder;
    SettingsRecord settings;
    std::wstring resolution_fragment;
    std::int32_t screen_width = 0;
    std::int32_t screen_height = 0;
};

// The roaming application-data folder, or empty when the shell cannot tell.
std::wstring roaming_app_data_folder(System& system);
// The settings file as the language dialog computes it for itself.
std::wstring settings_file_path(System& system);

// What the start-up sequence asks of the main window.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void show_language_dialog() = 0;
    // The window's texts in `lang`; English gives the designed texts.
    virtual void apply_language(Lang lang) = 0;
    virtual void prepare_resolutions(const ScreenChoices& choices) = 0;
};

enum class StartupEnd { WindowOpens, ProcessEnded };

// Runs the eight start-up steps in order. A LauncherError abandons the remaining steps and
// propagates: the caller shows it and still opens the window with what was prepared.
StartupEnd run_startup(LauncherState& state, Ports& ports, FrontEnd& front);

}  // namespace varnhold

#include "core/launch.h"

#include "core/errors.h"
#include "core/language.h"
#include "core/launcher_state.h"
#include "core/settings_file.h"

namespace varnhold {

const std::array<LaunchTarget, 6> kLaunchTargets = {{
    {Tile::Image10, L"bf2.exe", L"", {CopyRoutine::shaderbf2}},
    {Tile::Image11, L"bf2.exe", L" +modPath mods/xpack +ignoreAsserts 1 ",
     {CopyRoutine::shaderbf2}},
    {Tile::Image9, L"pr.exe", L" +modPath mods/pr +restart 1",
     {CopyRoutine::eseguibilepr, CopyRoutine::shaderpr}},
    {Tile::Image8, L"fh2.exe", L" +restart 1", {CopyRoutine::shaderfh2}},
    {Tile::Image19, L"bf2.exe", L" +modPath mods/opk2 +fullscreen 1 ",
     {CopyRoutine::shaderopk2}},
    {Tile::Image25, L"bf2.exe", L" +modPath mods/sandbox +fullscreen 1 ",
     {CopyRoutine::shaderbf2}},
}};

const LaunchTarget& launch_target(Tile tile) {
    for (const auto& t : kLaunchTargets)
        if (t.tile == tile) return t;
    return kLaunchTargets[0];
}

void parametri(LauncherState& state, const LaunchOptions& o) {
    state.OptionArgs += o.CheckBox1 ? L" +fullscreen 0" : L" +fullscreen 1";
    if (o.CheckBox2) state.OptionArgs += L" +restart 1";
    if (o.CheckBox3) state.OptionArgs += L" +multi 1";
    if (o.CheckBox4) state.OptionArgs += L" +playNow 1";
    if (o.CheckBox5) state.OptionArgs += L" +port " + o.Edit1;
    state.OptionArgs += L"'";
}

std::wstring launch_arguments(const LaunchTarget& target, const LauncherState& state) {
    return std::wstring(target.prefix) + state.ResolutionArgs + state.OptionArgs;
}

namespace {

// The stored language, for a box shown after a start-up that stopped before reading the
// settings file (the registry step comes first). A file that cannot be read leaves English.
Lang stored_language(const LauncherState& state, FileSystem& files) {
    if (state.Settings.LanguageLength != 0 || state.SettingsFile.empty())
        return language_of(state.Settings);
    try {
        if (!files.file_exists(state.SettingsFile)) return Lang::English;
        TSettingsRecord stored;
        reread(files, state.SettingsFile, stored);
        return language_of(stored);
    } catch (const LauncherError&) {
        return Lang::English;
    }
}

}  // namespace

int launch(LauncherState& state, Tile tile, const LaunchOptions& options, Ports& ports) {
    const LaunchTarget& target = launch_target(tile);
    const std::wstring& dir = state.GameDir;
    const Lang lang = language_of(state.Settings);
    // Only a start-up that stopped early leaves the folder unknown. Every path would then
    // lead to the root of the current drive, whose bf2.exe may be any program at all.
    if (dir.empty()) {
        ports.dialogs.message_box(no_game_folder_text(stored_language(state, ports.files)), MessageKind::Error);
        return kNotLaunched;
    }
    for (const CopyRoutine routine : target.copies) {
        // A missing source is normal (no backup yet, a modification without its own
        // archive); only the causes a player can mend are told, and the launch goes on.
        const CopyResult result = run_copy(routine, dir, ports.files);
        const CopyPaths p = copy_paths(routine, dir);
        const std::wstring warning = copy_failed_text(lang, result, p.from, p.to);
        if (!warning.empty()) ports.dialogs.message_box(warning, MessageKind::Warning);
    }
    parametri(state, options);
    // Started by its full path so that no other program of that name on the search path
    // can stand in for it; the game still gets the same arguments and working folder.
    const std::wstring program = dir + L"\\" + target.file;
    const ShellResult r = ports.system.shell_open(program, launch_arguments(target, state), dir);
    int code = 0;
    if (!r.started) {
        ports.dialogs.message_box(
            start_refused_text(lang, target.file, dir, ports.system.error_text(r.error)),
            MessageKind::Error);
        code = 1;
    }
    ports.system.exit_process(code);
    return code;
}

}  // namespace varnhold

#include "core/game/launch.h"

#include <utility>

#include "core/errors.h"
#include "core/language.h"
#include "core/game/launcher_state.h"
#include "core/game/settings_file.h"
#include "core/wipe.h"

namespace varnhold {

namespace {

// What tells the game to run the modification in mods\`folder`.
std::wstring mod_path(const std::wstring& folder) { return L" +modPath mods/" + folder; }

// A tile's row: its program, its folder's +modPath where the game must be told it, then `rest`.
LaunchRow tile_row(Target target, bool names_folder, const wchar_t* rest, std::vector<GameCopy> copies) {
    const Tile& tile = tile_of(target);
    return {target, tile.program, (names_folder ? mod_path(tile.folder) : std::wstring()) + rest, std::move(copies)};
}

}  // namespace

const std::array<LaunchRow, 6> kLaunchTable = {{
    tile_row(Target::StockGame, false, L"", {GameCopy::RestoreStockShaders}),
    tile_row(Target::SpecialForces, true, L" +ignoreAsserts 1 ", {GameCopy::RestoreStockShaders}),
    tile_row(Target::ProjectReality, true, L" +restart 1",
             {GameCopy::ProjectRealityProgram, GameCopy::ProjectRealityShaders}),
    tile_row(Target::ForgottenHope2, false, L" +restart 1", {GameCopy::ForgottenHope2Shaders}),
    tile_row(Target::Peacekeeper2, true, L" +fullscreen 1 ", {GameCopy::Peacekeeper2Shaders}),
    tile_row(Target::Sandbox, true, L" +fullscreen 1 ", {GameCopy::RestoreStockShaders}),
}};

const LaunchRow& launch_row(Target target) {
    for (const auto& row : kLaunchTable)
        if (row.target == target) return row;
    return kLaunchTable[0];
}

LaunchRow other_mod_row(const std::wstring& name) {
    LaunchRow row = launch_row(Target::SpecialForces);
    row.prefix = mod_path(name) + L" +ignoreAsserts 1 ";
    return row;
}

std::wstring option_fragment(const LaunchOptions& o) {
    std::wstring fragment = o.windowed ? L" +fullscreen 0" : L" +fullscreen 1";
    if (o.skip_intro) fragment += L" +restart 1";
    if (o.multi_instance) fragment += L" +multi 1";
    if (o.play_now) fragment += L" +playNow 1";
    if (o.join) fragment += *o.join;
    else if (o.use_port) fragment += L" +port " + o.port;
    // The game receives this apostrophe as the end of its arguments (the resolution
    // fragment opens with one): it is part of what the game expects, kept exactly.
    fragment += L"'";
    return fragment;
}

std::wstring launch_arguments(const LaunchRow& row, const LauncherState& state, const LaunchOptions& options) {
    return row.prefix + state.resolution_fragment + option_fragment(options);
}

namespace {

// The stored language, for a box shown after a start-up that stopped before reading the
// settings file (the registry step comes first). A file that cannot be read leaves English.
Lang stored_language(const LauncherState& state, FileSystem& files) {
    if (state.settings.language_length != 0 || state.settings_file.empty())
        return language_of(state.settings);
    try {
        if (!files.file_exists(state.settings_file)) return Lang::English;
        SettingsRecord stored;
        read_settings(files, state.settings_file, stored);
        return language_of(stored);
    } catch (const LauncherError&) {
        return Lang::English;
    }
}

}  // namespace

int launch(LauncherState& state, Target target, const LaunchOptions& options, Ports& ports) {
    return launch(state, launch_row(target), options, ports);
}

PreparedLaunch::~PreparedLaunch() { wipe(arguments); }

std::optional<PreparedLaunch> prepare_launch(LauncherState& state, const LaunchRow& row, const LaunchOptions& options,
                                             Ports& ports) {
    const std::wstring& dir = state.game_folder;
    const Lang lang = language_of(state.settings);
    // Only a start-up that stopped early leaves the folder unknown. Every path would then
    // lead to the root of the current drive, whose bf2.exe may be any program at all.
    if (dir.empty()) {
        ports.dialogs.message_box(no_game_folder_text(stored_language(state, ports.files)), MessageKind::Error);
        return std::nullopt;
    }
    for (const GameCopy copy : row.copies) {
        // A missing source is normal (no backup yet, a modification without its own
        // archive); only the causes a player can mend are told, and the launch goes on.
        const CopyResult result = make_copy(copy, dir, ports.files);
        const CopyPaths p = copy_paths(copy, dir);
        const std::wstring warning = copy_failed_text(lang, result, p.from, p.to);
        if (!warning.empty()) ports.dialogs.message_box(warning, MessageKind::Warning);
    }
    // Started by its full path so that no other program of that name on the search path
    // can stand in for it; the game still gets the same arguments and working folder.
    PreparedLaunch prepared;
    prepared.program = dir + L"\\" + row.program;
    prepared.arguments = launch_arguments(row, state, options);
    prepared.folder = dir;
    return prepared;
}

ShellResult start_prepared(const PreparedLaunch& prepared, const LauncherState& state, Ports& ports) {
    const ShellResult r = ports.system.shell_open(prepared.program, prepared.arguments, prepared.folder);
    if (!r.started) {
        const std::size_t slash = prepared.program.find_last_of(L'\\');
        const std::wstring name = slash == std::wstring::npos ? prepared.program : prepared.program.substr(slash + 1);
        ports.dialogs.message_box(start_refused_text(language_of(state.settings), name, prepared.folder,
                                                     ports.system.error_text(r.error)),
                                  MessageKind::Error);
    }
    return r;
}

int launch(LauncherState& state, const LaunchRow& row, const LaunchOptions& options, Ports& ports) {
    const std::optional<PreparedLaunch> prepared = prepare_launch(state, row, options, ports);
    if (!prepared) return kNotLaunched;
    const int code = start_prepared(*prepared, state, ports).started ? 0 : 1;
    ports.system.exit_process(code);
    return code;
}

}  // namespace varnhold

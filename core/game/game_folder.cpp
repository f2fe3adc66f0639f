#include "core/game/game_folder.h"

#include "core/errors.h"
#include "core/language.h"
#include "core/game/launcher_state.h"
#include "core/windows_path.h"

namespace varnhold {

const wchar_t kGameRegistryKey[] = L"SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2";
const wchar_t kGameRegistryValue[] = L"InstallDir";

void find_game_folder(LauncherState& state, Ports& ports) {
    const RegistryRead r = ports.registry.read_machine_string(kGameRegistryKey, kGameRegistryValue);
    if (r.kind == RegistryRead::Kind::WrongType)
        throw RegistryTypeError(kGameRegistryKey, kGameRegistryValue, r.type);
    // A folder not named in full would be taken relative to whatever folder Varnhold was
    // started in: as good as none, so the player is asked.
    state.game_folder =
        r.kind == RegistryRead::Kind::String && is_absolute_folder(r.text) ? r.text : std::wstring();
    if (!state.game_folder.empty()) {
        // Read first so that the stored language survives the rewrite.
        if (ports.files.file_exists(state.settings_file))
            read_settings(ports.files, state.settings_file, state.settings);
        set_path(state.settings, state.game_folder, ports.ansi);
        save_settings(ports.files, state.settings_folder, state.settings_file, state.settings);
    }
}

void load_settings(LauncherState& state, Ports& ports) {
    const std::wstring registry_dir = state.game_folder;
    if (!load_or_create(ports.files, state.settings_folder, state.settings_file, state.settings)) return;
    SettingsRecord as_stored;
    if (!registry_dir.empty()) set_path(as_stored, registry_dir, ports.ansi);
    if (!registry_dir.empty() && as_stored.path_bytes() == state.settings.path_bytes())
        state.game_folder = registry_dir;  // the record may hold only a cut or replaced copy
    else
        state.game_folder = get_path(state.settings, ports.ansi);
    // Left as stored, but unused: the player is asked, as for a missing one.
    if (!is_absolute_folder(state.game_folder)) state.game_folder.clear();
}

FolderOutcome ask_for_game_folder(LauncherState& state, Ports& ports) {
    if (!state.game_folder.empty()) return FolderOutcome::AlreadyKnown;
    const Lang lang = language_of(state.settings);
    ports.dialogs.message_box(text(TextId::NotInstalled, lang), MessageKind::Warning);
    const auto chosen = ports.dialogs.browse_for_folder(text(TextId::SelectFolder, lang));
    if (!chosen) {
        ports.dialogs.message_box(text(TextId::FolderNotChosen, lang), MessageKind::Error);
        ports.system.exit_process(0);
        return FolderOutcome::Cancelled;
    }
    state.game_folder = *chosen;
    SettingsRecord stored = state.settings;
    const PathStore fit = set_path(stored, state.game_folder, ports.ansi);
    if (!fit.exact) {
        // Cut or with characters replaced, the stored text would name another folder or
        // none, and, not being empty, it would keep every later start from asking again.
        // Stored as nothing, the next start asks.
        ports.dialogs.message_box(
            folder_not_stored_text(lang, fit.replaced ? FolderNotStored::Characters : FolderNotStored::TooLong,
                                   state.game_folder),
            MessageKind::Warning);
        return FolderOutcome::Chosen;
    }
    state.settings = stored;
    store_folder(ports.files, state.settings_file, state.settings);
    return FolderOutcome::Chosen;
}

}  // namespace varnhold

#include "core/game_folder.h"

#include "core/errors.h"
#include "core/language.h"
#include "core/launcher_state.h"

namespace varnhold {

const wchar_t kGameRegistryKey[] = L"SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2";
const wchar_t kGameRegistryValue[] = L"InstallDir";

void TrovaDirectory(LauncherState& state, Ports& ports) {
    const RegistryRead r = ports.registry.read_machine_string(kGameRegistryKey, kGameRegistryValue);
    if (r.kind == RegistryRead::Kind::WrongType)
        throw RegistryTypeError(kGameRegistryKey, kGameRegistryValue, r.type);
    state.GameDir = r.kind == RegistryRead::Kind::String ? r.text : std::wstring();
    if (!state.GameDir.empty()) {
        // Read first so that the stored language survives the rewrite.
        if (ports.files.file_exists(state.SettingsFile))
            reread(ports.files, state.SettingsFile, state.Settings);
        set_path(state.Settings, state.GameDir, ports.ansi);
        salva(ports.files, state.SettingsDir, state.SettingsFile, state.Settings);
    }
}

void cercasalvataggio(LauncherState& state, Ports& ports) {
    const std::wstring registry_dir = state.GameDir;
    if (!load_or_create(ports.files, state.SettingsDir, state.SettingsFile, state.Settings)) return;
    TSettingsRecord as_stored;
    if (!registry_dir.empty()) set_path(as_stored, registry_dir, ports.ansi);
    if (!registry_dir.empty() && as_stored.path_bytes() == state.Settings.path_bytes())
        state.GameDir = registry_dir;  // the record may hold only a cut or replaced copy
    else
        state.GameDir = get_path(state.Settings, ports.ansi);
}

FolderOutcome impostacartella(LauncherState& state, Ports& ports) {
    if (!state.GameDir.empty()) return FolderOutcome::AlreadyKnown;
    const Lang lang = language_of(state.Settings);
    const FolderTexts texts = folder_texts(lang);
    ports.dialogs.message_box(texts.not_installed, MessageKind::Warning);
    const auto chosen = ports.dialogs.browse_for_folder(texts.select_folder);
    if (!chosen) {
        ports.dialogs.message_box(texts.closing, MessageKind::Error);
        ports.system.exit_process(0);
        return FolderOutcome::Cancelled;
    }
    state.GameDir = *chosen;
    TSettingsRecord stored = state.Settings;
    const PathStore fit = set_path(stored, state.GameDir, ports.ansi);
    if (!fit.exact) {
        // Cut or with characters replaced, the stored text would name another folder or
        // none, and, not being empty, it would keep every later start from asking again.
        // Stored as nothing, the next start asks.
        ports.dialogs.message_box(
            folder_not_stored_text(lang, fit.replaced ? FolderNotStored::Characters : FolderNotStored::TooLong,
                                   state.GameDir),
            MessageKind::Warning);
        return FolderOutcome::Chosen;
    }
    state.Settings = stored;
    store_folder(ports.files, state.SettingsFile, state.Settings);
    return FolderOutcome::Chosen;
}

}  // namespace varnhold

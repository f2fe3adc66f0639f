#include "core/servers/server_export.h"

#include "core/errors.h"
#include "core/game/game_folder.h"
#include "core/game/launcher_state.h"
#include "core/game/settings_file.h"
#include "core/windows_path.h"

#ifndef VARNHOLD_VERSION_TEXT
#error "the build names the version: VARNHOLD_VERSION_TEXT"
#endif

namespace varnhold {

namespace {

// A settings file is one 104-byte record; anything much larger is not ours.
constexpr std::size_t kSettingsFileLimit = 64 * 1024;

// The game folder the settings file names, read without opening it for writing: a script
// must not hold the player's settings file against a Varnhold starting at the same time.
std::wstring stored_game_folder(Ports& ports, const std::wstring& settings_folder) {
    const auto bytes = ports.files.read_small_file(settings_folder + L"\\settings.ini", kSettingsFileLimit);
    if (!bytes || bytes->size() < SettingsRecord::kSize) return L"";
    const SettingsRecord record = SettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()));
    const std::wstring folder = get_path(record, ports.ansi);
    return is_absolute_folder(folder) ? folder : std::wstring();
}

}  // namespace

std::string varnhold_user_agent() { return std::string("Varnhold/") + VARNHOLD_VERSION_TEXT; }

RefreshPlace quiet_refresh_place(Ports& ports) {
    RefreshPlace place;
    const std::wstring roaming = roaming_app_data_folder(ports.system);
    if (is_absolute_folder(roaming)) place.settings_folder = roaming + L"\\Varnhold";
    const RegistryRead entry = ports.registry.read_machine_string(kGameRegistryKey, kGameRegistryValue);
    if (entry.kind == RegistryRead::Kind::String && is_absolute_folder(entry.text)) {
        place.game_folder = entry.text;
        return place;
    }
    if (!place.settings_folder.empty()) place.game_folder = stored_game_folder(ports, place.settings_folder);
    return place;
}

RefreshSettings export_settings(const ServerExportRequest& request) {
    RefreshSettings settings;
    if (request.list_url) settings.list_url = *request.list_url;
    if (request.masters) settings.masters = *request.masters;
    settings.user_agent = varnhold_user_agent();
    settings.only = request.only;
    return settings;
}

bool write_export_file(FileSystem& files, const std::wstring& file, const std::string& json) {
    const std::wstring temporary = temporary_copy_path(file);
    try {
        auto out = files.create(temporary);
        const bool whole = out->write(json.data(), json.size()) == json.size();
        if (whole) out->flush();
        out->close();
        if (!whole) {
            files.delete_file(temporary);
            return false;
        }
        files.replace_file(temporary, file);
        return true;
    } catch (const SettingsIoError&) {
        files.delete_file(temporary);
        return false;
    }
}

int export_servers(const ServerExportRequest& request, Ports& ports, NetworkPorts& network, const CancelFlag& cancel) {
    RefreshPlace place = quiet_refresh_place(ports);
    RefreshSettings settings = export_settings(request);
    // A modification's rows are told installed or not by the game folder; the filter is
    // the player's name for it whichever it is.
    if (settings.only && settings.only->kind == RowTarget::Kind::OtherMod && !place.game_folder.empty())
        settings.only->installed = ports.files.folder_exists(place.game_folder + L"\\mods\\" + settings.only->mod);
    const RefreshResult result = refresh_servers(settings, place, network, ports.files, cancel);
    if (!write_export_file(ports.files, request.file, servers_json(result))) return kExitExportNotWritten;
    return result.any_source_answered ? kExitSomeSourceAnswered : kExitNoSourceAnswered;
}

}  // namespace varnhold

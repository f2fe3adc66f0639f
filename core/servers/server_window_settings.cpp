#include "core/servers/server_window_settings.h"

#include <array>

#include "core/game/tiles.h"
#include "core/servers/server_files.h"
#include "core/text.h"

namespace varnhold {

namespace {

struct ColumnName {
    ServerColumn column;
    const char* name;
};
constexpr std::array<ColumnName, kServerColumnCount> kColumnNames = {{
    {ServerColumn::Lock, "lock"},
    {ServerColumn::Name, "name"},
    {ServerColumn::Map, "map"},
    {ServerColumn::Mode, "mode"},
    {ServerColumn::Players, "players"},
    {ServerColumn::Ping, "ping"},
    {ServerColumn::Mod, "mod"},
    {ServerColumn::Provider, "provider"},
}};

struct TabName {
    ServerTab tab;
    const char* name;
};
constexpr std::array<TabName, 4> kTabNames = {{
    {ServerTab::All, "all"},
    {ServerTab::Favourites, "favourites"},
    {ServerTab::History, "history"},
    {ServerTab::Friends, "friends"},
}};

constexpr const char* kAllTargets = "all";

std::string ascii_of(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

std::optional<bool> read_flag(const std::string& value) {
    if (value == "1") return true;
    if (value == "0") return false;
    return std::nullopt;
}

// A side in pixels: decimal digits only, within the sides a window can have.
int read_side(const std::string& value) {
    const std::optional<unsigned long> digits = decimal_number(value, 5);
    const int side = digits ? static_cast<int>(*digits) : 0;
    return side >= kMinServerWindowSide && side <= kMaxServerWindowSide ? side : 0;
}

int read_share(const std::string& value) {
    const std::optional<unsigned long> digits = decimal_number(value, 3);
    const int share = digits ? static_cast<int>(*digits) : 0;
    return share >= kMinDetailsShare && share <= kMaxDetailsShare ? share : 0;
}

void read_line(const std::string& key, const std::string& value, ServerWindowSettings& settings) {
    ServerFilters& filters = settings.filters;
    if (key == "sort") {
        for (const ColumnName& column : kColumnNames)
            if (value == column.name) settings.sort.column = column.column;
    } else if (key == "descending") {
        if (auto flag = read_flag(value)) settings.sort.descending = *flag;
    } else if (key == "hide_empty") {
        if (auto flag = read_flag(value)) filters.hide_empty = *flag;
    } else if (key == "hide_full") {
        if (auto flag = read_flag(value)) filters.hide_full = *flag;
    } else if (key == "hide_password") {
        if (auto flag = read_flag(value)) filters.hide_password = *flag;
    } else if (key == "not_installed") {
        if (auto flag = read_flag(value)) filters.show_not_installed = *flag;
    } else if (key == "target") {
        if (value == kAllTargets) filters.target.reset();
        for (const Tile& target : kTiles)
            if (value == ascii_of(target.name)) filters.target = target.target;
    } else if (key == "tab") {
        for (const TabName& tab : kTabNames)
            if (value == tab.name) filters.tab = tab.tab;
    } else if (key == "width") {
        settings.width = read_side(value);
    } else if (key == "height") {
        settings.height = read_side(value);
    } else if (key == "details") {
        settings.details_share = read_share(value);
    }
}

}  // namespace

std::string server_window_settings_text(const ServerWindowSettings& settings) {
    const ServerFilters& filters = settings.filters;
    const auto flag = [](bool on) { return on ? std::string("1") : std::string("0"); };
    std::string text = "# The server window's choices, one key=value a line\r\n";
    for (const ColumnName& column : kColumnNames)
        if (column.column == settings.sort.column) text += std::string("sort=") + column.name + "\r\n";
    text += "descending=" + flag(settings.sort.descending) + "\r\n";
    text += "hide_empty=" + flag(filters.hide_empty) + "\r\n";
    text += "hide_full=" + flag(filters.hide_full) + "\r\n";
    text += "hide_password=" + flag(filters.hide_password) + "\r\n";
    text += "not_installed=" + flag(filters.show_not_installed) + "\r\n";
    std::string target = kAllTargets;
    for (const Tile& known : kTiles)
        if (filters.target && known.target == *filters.target) target = ascii_of(known.name);
    text += "target=" + target + "\r\n";
    for (const TabName& tab : kTabNames)
        if (tab.tab == filters.tab) text += std::string("tab=") + tab.name + "\r\n";
    const auto side = [](int value) {
        return value >= kMinServerWindowSide && value <= kMaxServerWindowSide ? value : 0;
    };
    if (side(settings.width) && side(settings.height)) {
        text += "width=" + std::to_string(settings.width) + "\r\n";
        text += "height=" + std::to_string(settings.height) + "\r\n";
    }
    if (settings.details_share >= kMinDetailsShare && settings.details_share <= kMaxDetailsShare)
        text += "details=" + std::to_string(settings.details_share) + "\r\n";
    return text;
}

ServerWindowSettings read_server_window_settings_text(const std::string& text) {
    ServerWindowSettings settings;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        read_line(line.substr(0, equals), line.substr(equals + 1), settings);
    }
    // One side without the other is no size.
    if (!settings.width || !settings.height) settings.width = settings.height = 0;
    return settings;
}

ServerWindowSettings read_server_window_settings(FileSystem& files, const std::wstring& settings_folder) {
    if (settings_folder.empty()) return ServerWindowSettings{};
    const auto bytes = files.read_small_file(settings_folder + L"\\" + kServerWindowFile, kMaxServerWindowFile);
    if (!bytes) return ServerWindowSettings{};
    return read_server_window_settings_text(*bytes);
}

bool write_server_window_settings(FileSystem& files, const std::wstring& settings_folder,
                                  const ServerWindowSettings& settings) {
    if (settings_folder.empty()) return false;
    return write_whole_file(files, settings_folder, settings_folder + L"\\" + kServerWindowFile,
                            server_window_settings_text(settings));
}

}  // namespace varnhold

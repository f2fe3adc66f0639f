#include "core/servers/server_files.h"

#include <algorithm>

#include "core/errors.h"
#include "core/servers/json_writer.h"
#include "core/servers/server_list_api.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "core/text.h"
#include "core/windows_path.h"

namespace varnhold {

namespace {

// The cache may hold every row of a refresh, each row's texts at their longest: up to about
// 5 MiB, which the list's own body cap covers.
constexpr std::size_t kMaxCacheFile = kMaxListBody;

std::wstring in_folder(const std::wstring& folder, const wchar_t* name) { return folder + L"\\" + name; }

std::vector<ServerAddress> read_address_file(FileSystem& files, const std::wstring& path, std::size_t max_entries) {
    const auto bytes = files.read_small_file(path, kMaxServerFile);
    if (!bytes) return {};
    return read_server_addresses(*bytes, max_entries);
}

std::string address_line(const ServerAddress& address) {
    return utf8_from_text(address.host) + ":" + std::to_string(address.port);
}

bool same_address(const ServerAddress& a, const ServerAddress& b) {
    return a.port == b.port && equal_ignoring_case(a.host, b.host);
}

bool names(const std::string& line, const ServerAddress& server) {
    const auto address = address_of_line(line);
    return address && same_address(*address, server);
}

}  // namespace

std::optional<ServerAddress> address_of_line(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return std::nullopt;
    const std::size_t last = line.find_last_not_of(" \t\r");
    // The address rule knows ASCII only; anything else is refused by it, never cut.
    return read_server_address(text_from_utf8(line.substr(first, last - first + 1))).address;
}

std::optional<std::vector<std::string>> read_lines_for_change(FileSystem& files, const std::wstring& path,
                                                              std::size_t limit) {
    const auto bytes = files.read_small_file(path, limit);
    if (!bytes) {
        // Missing is a file of no lines; one that is there but would not be read is not.
        if (files.file_exists(path)) return std::nullopt;
        return std::vector<std::string>{};
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes->size()) {
        std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::size_t after_opening_comments(const std::vector<std::string>& lines) {
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t first = lines[at].find_first_not_of(" \t");
        if (first != std::string::npos && lines[at][first] != '#') break;
        ++at;
    }
    return at;
}

FileChangeProblem write_lines(FileSystem& files, const std::wstring& folder, const std::wstring& path,
                              const std::vector<std::string>& lines, std::size_t limit) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    // A file its own reader would refuse would lose every line at the next reading.
    if (bytes.size() > limit) return FileChangeProblem::Full;
    return write_whole_file(files, folder, path, bytes) ? FileChangeProblem::None : FileChangeProblem::NotWritten;
}


std::vector<ServerAddress> read_server_addresses(const std::string& bytes, std::size_t max_entries) {
    std::vector<ServerAddress> out;
    std::size_t start = 0;
    while (start < bytes.size() && out.size() < max_entries) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const auto address = address_of_line(bytes.substr(start, end - start));
        start = end + 1;
        if (!address) continue;
        bool seen = false;
        for (const ServerAddress& earlier : out) seen = seen || same_address(earlier, *address);
        if (!seen) out.push_back(*address);
    }
    return out;
}

std::vector<ServerAddress> read_favourites(FileSystem& files, const std::wstring& settings_folder) {
    return read_address_file(files, in_folder(settings_folder, kFavouritesFile), kMaxFavourites);
}

std::vector<ServerAddress> read_history(FileSystem& files, const std::wstring& settings_folder) {
    return read_address_file(files, in_folder(settings_folder, kHistoryFile), kMaxHistory);
}

bool write_whole_file(FileSystem& files, const std::wstring& folder, const std::wstring& path,
                      const std::string& bytes) {
    const std::wstring temporary = temporary_copy_path(path);
    try {
        files.create_folder(folder);
        auto file = files.create(temporary);
        const std::size_t put = file->write(bytes.data(), bytes.size());
        if (put != bytes.size()) throw SettingsIoError(SettingsIoError::kShortWrite, path, L"write", L"short write");
        file->flush();
        file->close();
        files.replace_file(temporary, path);
        return true;
    } catch (const SettingsIoError&) {
        files.delete_file(temporary);
        return false;
    }
}

namespace {
constexpr const char* kFavouritesHeading = "# Favourite servers, one HOST:PORT a line";
constexpr const char* kHistoryHeading = "# Servers joined, newest first";

std::string address_lines(const std::vector<ServerAddress>& addresses) {
    std::string out;
    for (const ServerAddress& address : addresses) out += address_line(address) + "\r\n";
    return out;
}
}  // namespace

bool write_favourites(FileSystem& files, const std::wstring& settings_folder,
                      const std::vector<ServerAddress>& favourites) {
    std::vector<ServerAddress> kept(favourites.begin(),
                                    favourites.begin() + std::min(favourites.size(), kMaxFavourites));
    return write_whole_file(files, settings_folder, in_folder(settings_folder, kFavouritesFile),
                            std::string(kFavouritesHeading) + "\r\n" + address_lines(kept));
}

bool is_favourite(const std::vector<ServerAddress>& favourites, const ServerAddress& server) {
    for (const ServerAddress& favourite : favourites)
        if (same_address(favourite, server)) return true;
    return false;
}

std::optional<std::vector<ServerAddress>> toggle_favourite(FileSystem& files, const std::wstring& settings_folder,
                                                           const ServerAddress& server, FileChangeProblem* problem) {
    const auto refuse = [problem](FileChangeProblem why) {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (problem) *problem = FileChangeProblem::None;
    if (!host_problem(server.host).empty() || server.port == 0) return refuse(FileChangeProblem::Refused);
    const std::wstring path = in_folder(settings_folder, kFavouritesFile);
    auto lines = read_lines_for_change(files, path, kMaxServerFile);
    if (!lines) return refuse(FileChangeProblem::Unreadable);
    // Only the lines naming this server change; the player's comments and any line Varnhold
    // does not read stay as they were.
    const std::size_t before = lines->size();
    std::size_t listed = 0;
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [&](const std::string& line) {
                                    if (names(line, server)) return true;
                                    if (address_of_line(line)) ++listed;
                                    return false;
                                }),
                 lines->end());
    if (lines->size() == before) {
        // A full list keeps its oldest stars: the new one is refused rather than one lost.
        if (listed >= kMaxFavourites) return refuse(FileChangeProblem::Full);
        if (lines->empty()) lines->push_back(kFavouritesHeading);
        lines->push_back(address_line(server));
    }
    const FileChangeProblem written = write_lines(files, settings_folder, path, *lines, kMaxServerFile);
    if (written != FileChangeProblem::None) return refuse(written);
    std::string bytes;
    for (const std::string& line : *lines) bytes += line + "\n";
    return read_server_addresses(bytes, kMaxFavourites);
}

bool add_to_history(FileSystem& files, const std::wstring& settings_folder, const ServerAddress& server) {
    if (!host_problem(server.host).empty() || server.port == 0) return false;
    const std::wstring path = in_folder(settings_folder, kHistoryFile);
    auto lines = read_lines_for_change(files, path, kMaxServerFile);
    // A history that would not be read is left alone: the join goes on without it.
    if (!lines) return false;
    if (lines->empty()) lines->push_back(kHistoryHeading);
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [&](const std::string& line) { return names(line, server); }),
                 lines->end());
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(after_opening_comments(*lines)), address_line(server));
    // The history keeps its newest joins: only the oldest addresses fall off its end.
    std::size_t kept = 0;
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [&](const std::string& line) {
                                    return address_of_line(line) && ++kept > kMaxHistory;
                                }),
                 lines->end());
    return write_lines(files, settings_folder, path, *lines, kMaxServerFile) == FileChangeProblem::None;
}

std::string server_cache_json(const std::vector<ServerRow>& rows) {
    JsonWriter out;
    out.start_object();
    out.key("servers");
    out.start_array();
    for (const ServerRow& row : rows) {
        // A row without a game port could not be found again by its address.
        if (!row.port) continue;
        out.start_object();
        out.key("ip");
        out.string(dotted_ipv4(row.ip));
        out.key("port");
        out.integer(row.port);
        out.key("queryPort");
        out.integer(row.query_port);
        out.key("name");
        out.string(utf8_from_text(row.name));
        out.key("mapName");
        out.string(utf8_from_text(row.map));
        out.key("mapSize");
        out.integer(row.map_size);
        out.key("gameType");
        out.string(utf8_from_text(row.game_type));
        out.key("gameVariant");
        out.string(utf8_from_text(row.variant));
        out.key("humans");
        out.integer(row.humans);
        out.key("bots");
        out.integer(row.bots);
        out.key("numPlayers");
        out.integer(row.humans + row.bots);
        out.key("maxPlayers");
        out.integer(row.max_players);
        out.key("reservedSlots");
        out.integer(row.reserved);
        out.key("password");
        out.boolean(row.password);
        out.key("ranked");
        out.boolean(row.ranked);
        out.end_object();
    }
    out.end_array();
    out.key("hasMore");
    out.boolean(false);
    out.end_object();
    return out.text();
}

std::vector<ServerRow> read_server_cache(FileSystem& files, const std::wstring& settings_folder,
                                         std::string* problem) {
    const auto bytes = files.read_small_file(in_folder(settings_folder, kServerCacheFile), kMaxCacheFile);
    if (!bytes) {
        if (problem) *problem = "There is no last good list, or it could not be read.";
        return {};
    }
    ListPage page = read_list_page(*bytes, kMaxServerRows);
    if (!page.read) {
        if (problem) *problem = page.error;
        return {};
    }
    for (ServerRow& row : page.rows) row.sources = kFromCache;
    return std::move(page.rows);
}

bool write_server_cache(FileSystem& files, const std::wstring& settings_folder, const std::vector<ServerRow>& rows) {
    return write_whole_file(files, settings_folder, in_folder(settings_folder, kServerCacheFile),
                            server_cache_json(rows));
}

}  // namespace varnhold

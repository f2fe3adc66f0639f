#pragma once
// The player's own server files in the settings folder: favourites, the history of joins,
// and the last good list. Each is read with a cap and written whole, beside its place and
// renamed into it, so that a crash or a full disk never leaves half a file. The 104-byte
// settings record is none of them.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/server_link.h"
#include "core/server_list.h"

namespace varnhold {

constexpr const wchar_t* kFavouritesFile = L"favourites.txt";
constexpr const wchar_t* kHistoryFile = L"history.txt";
constexpr const wchar_t* kServerCacheFile = L"servers-cache.json";

constexpr std::size_t kMaxServerFile = 64 * 1024;  // favourites and history, bytes
constexpr std::size_t kMaxFavourites = 500;
constexpr std::size_t kMaxHistory = 20;

// One "HOST:PORT" a line; empty lines and lines starting with '#' are skipped, and so is a
// line whose address a link would refuse. Missing, unreadable or oversized: no entries.
std::vector<ServerAddress> read_server_addresses(const std::string& bytes, std::size_t max_entries);
std::vector<ServerAddress> read_favourites(FileSystem& files, const std::wstring& settings_folder);
std::vector<ServerAddress> read_history(FileSystem& files, const std::wstring& settings_folder);

// Writes the file whole. False when it could not be written; the old file is then as it was.
bool write_favourites(FileSystem& files, const std::wstring& settings_folder,
                      const std::vector<ServerAddress>& favourites);

// Whether `server` is among `favourites`: the same port and the same host, letters in any case.
bool is_favourite(const std::vector<ServerAddress>& favourites, const ServerAddress& server);
// The star: adds the server to the favourites, or takes it out when it is there. The
// favourites as written; nullopt when the file could not be written (it is then as it was)
// or holds kMaxFavourites already and the server is not among them.
std::optional<std::vector<ServerAddress>> toggle_favourite(FileSystem& files, const std::wstring& settings_folder,
                                                           const ServerAddress& server);

// Puts the server first in the history, once, keeping the newest kMaxHistory. For every
// join path; false when the history could not be written (the join goes on regardless).
bool add_to_history(FileSystem& files, const std::wstring& settings_folder, const ServerAddress& server);

// The last good list: rows in the list API's own page shape, read back by the same reader.
std::string server_cache_json(const std::vector<ServerRow>& rows);
std::vector<ServerRow> read_server_cache(FileSystem& files, const std::wstring& settings_folder,
                                         std::string* problem);
bool write_server_cache(FileSystem& files, const std::wstring& settings_folder, const std::vector<ServerRow>& rows);

// Writes `bytes` to `path` through a temporary file beside it and a rename; false on any
// failure, with the temporary file removed.
bool write_whole_file(FileSystem& files, const std::wstring& folder, const std::wstring& path,
                      const std::string& bytes);

}  // namespace varnhold

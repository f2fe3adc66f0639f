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
#include "core/join/server_link.h"
#include "core/servers/server_row.h"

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

// Why a change to one of the player's files was not made. The file is then as it was.
enum class FileChangeProblem {
    None,
    Refused,     // an address a link would refuse, or a password the game's command line would
    Unreadable,  // the file is there but would not be read whole: open elsewhere, or over its cap
    Full,        // the file holds as many entries as Varnhold keeps
    NotWritten,
};

// The address a line of the player's files names; none for a comment, a blank line or a
// line the address rule refuses.
std::optional<ServerAddress> address_of_line(const std::string& line);

// A file the player may edit, read to be changed and written back: its lines as they were
// (without their line ends), none for a missing file, nullopt when it is there but would not
// be read whole. Such a file is never written over: what it holds is not known.
std::optional<std::vector<std::string>> read_lines_for_change(FileSystem& files, const std::wstring& path,
                                                              std::size_t limit);
// Where a new line goes at the top of `lines`: after the comments and blank lines it opens with.
std::size_t after_opening_comments(const std::vector<std::string>& lines);
// The lines written whole, each ended by CR LF (see write_whole_file); Full, and nothing
// written, when they would make a file over `limit` bytes, which its reader would refuse.
FileChangeProblem write_lines(FileSystem& files, const std::wstring& folder, const std::wstring& path,
                              const std::vector<std::string>& lines, std::size_t limit);

// Writes the file whole. False when it could not be written; the old file is then as it was.
bool write_favourites(FileSystem& files, const std::wstring& settings_folder,
                      const std::vector<ServerAddress>& favourites);

// Whether `server` is among `favourites`: the same port and the same host, letters in any case.
bool is_favourite(const std::vector<ServerAddress>& favourites, const ServerAddress& server);
// The star: adds the server to the favourites, or takes it out when it is there; every other
// line of the file stays as it was. The favourites as written; nullopt, with `problem` set,
// when nothing was changed.
std::optional<std::vector<ServerAddress>> toggle_favourite(FileSystem& files, const std::wstring& settings_folder,
                                                           const ServerAddress& server,
                                                           FileChangeProblem* problem = nullptr);

// Puts the server first in the history, once, keeping the newest kMaxHistory addresses and
// every other line. For every join path; false when the history was left as it was (it could
// not be read or written: the join goes on regardless).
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

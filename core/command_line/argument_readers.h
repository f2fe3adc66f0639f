#pragma once
// What the command line reader's two files share: the reading so far, the texts of what is
// valid, the refusals, and the readers of the arguments' values that the table of arguments
// names. The table, the order the arguments are read in and the usage are command_line.cpp;
// the readers are argument_readers.cpp, apart so that each file stays one thing to read.
// Nothing outside these two files includes it.
#include <optional>
#include <string>

#include "core/command_line/command_line.h"

namespace varnhold::command_line_reader {

struct Reading {
    int screen_width = 0;
    int screen_height = 0;
    CommandLineRequest request;
    std::optional<ServerAddress> server;
    std::wstring password;
    bool no_masters = false;
    // The watch of a full server: --when-free and the options that go with it.
    bool when_free = false;
    std::optional<int> verify_seconds;
    bool reserved_slot = false;
    bool alert_only = false;
};

inline constexpr wchar_t kValidHost[] =
    L"HOST is a dotted IPv4 address or a DNS name (letters, digits, hyphens and dots, at most 253 characters); "
    L"PORT is 1 to 65535, 16567 when left out.";
inline constexpr wchar_t kValidPassword[] =
    L"A server password is 1 to 64 characters of printable ASCII without spaces, quotes, apostrophes or '+'.";
inline constexpr wchar_t kValidModName[] =
    L"NAME is bf2 (the same as none), xpack, pr, fh2, opk2, sandbox, or a modification installed in the game "
    L"folder's mods folder: 1 to 32 letters, digits, '_' or '-', and no device name such as CON, NUL or COM1.";
inline constexpr wchar_t kValidPort[] = L"A port number is 1 to 5 digits (0 to 9), such as 16567.";
inline constexpr wchar_t kValidFile[] = L"FILE names the file to write, such as servers.json or C:\\Lists\\servers.json.";
inline constexpr wchar_t kValidListUrl[] =
    L"URL starts with http:// or https://, then a HOST as for a server and an optional :PORT and path, in printable "
    L"ASCII without spaces, '?', '#' or '@', at most 512 characters.";
inline constexpr wchar_t kValidMaster[] =
    L"HOST is a dotted IPv4 address or a DNS name (letters, digits, hyphens and dots, at most 253 characters); "
    L"PORT is 1 to 65535, 28910 when left out. --master none, alone, asks no master server; at most 16 masters.";
inline constexpr wchar_t kValidSeconds[] = L"N is a whole number of seconds, 1 to 3600.";
inline constexpr wchar_t kValidWatch[] =
    L"--when-free goes with --play TARGET --join HOST[:PORT], or after a bf2:// link; --verify-seconds N, "
    L"--reserved-slot and --alert-only go with --when-free.";

// The refusals (command_line.cpp): `problem`, what is valid, and the usage.
CommandLineRequest invalid(const std::wstring& problem, const std::wstring& valid);
CommandLineRequest invalid_link(const std::wstring& problem, const std::wstring& link);

// What a refusal lists as valid (command_line.cpp).
std::wstring valid_targets(int = 0, int = 0);
std::wstring valid_resolutions(int width, int height);
std::wstring valid_server_targets(int = 0, int = 0);
// Every argument's name, which needs the table.
std::wstring valid_options(int = 0, int = 0);

// The readers the table names, each a Reader (argument_readers.cpp).
std::optional<CommandLineRequest> read_help(Reading& r, const std::wstring&);
std::optional<CommandLineRequest> read_link(Reading& r, const std::wstring& link);
std::optional<CommandLineRequest> refuse_password_like(Reading&, const std::wstring&);
std::optional<CommandLineRequest> read_play_target(Reading& r, const std::wstring& name);
std::optional<CommandLineRequest> read_resolution(Reading& r, const std::wstring& caption);
std::optional<CommandLineRequest> read_port(Reading& r, const std::wstring& port);
std::optional<CommandLineRequest> read_join(Reading& r, const std::wstring& server);
std::optional<CommandLineRequest> read_password(Reading& r, const std::wstring& password);
std::optional<CommandLineRequest> read_verify_seconds(Reading& r, const std::wstring& seconds);
std::optional<CommandLineRequest> read_server_target(Reading& r, const std::wstring& name);
std::optional<CommandLineRequest> read_export_file(Reading& r, const std::wstring& file);
std::optional<CommandLineRequest> read_list_url(Reading& r, const std::wstring& url);
std::optional<CommandLineRequest> read_master(Reading& r, const std::wstring& value);

template <bool LaunchOptions::*choice>
std::optional<CommandLineRequest> turn_on(Reading& r, const std::wstring&) {
    r.request.options.*choice = true;
    return std::nullopt;
}

template <bool Reading::*choice>
std::optional<CommandLineRequest> turn_on_watch(Reading& r, const std::wstring&) {
    r.*choice = true;
    return std::nullopt;
}

// The watch's options' rules once all is read, and the watch they make of the request
// (argument_readers.cpp).
std::optional<CommandLineRequest> check_watch(const Reading& r, bool has_server);
void finish_watch(const Reading& r, CommandLineRequest& request);

}  // namespace varnhold::command_line_reader

#pragma once
// Server passwords the player asked to have remembered: kept in the settings folder, each
// protected by the system for the current Windows user (so no other user, and no other
// machine, can read them) and never written in the clear. The file holds one line per
// server, "HOST:PORT HEX", HEX being the protected bytes; it is read with a cap and written
// whole, so a crash never leaves half of it.
#include <cstddef>
#include <optional>
#include <string>

#include "core/ports.h"
#include "core/servers/server_files.h"
#include "core/join/server_link.h"

namespace varnhold {

constexpr const wchar_t* kServerPasswordsFile = L"server-passwords.dat";
constexpr std::size_t kMaxServerPasswordsFile = 256 * 1024;
constexpr std::size_t kMaxRememberedPasswords = 200;
// Given to the system with every password: a blob protected for this user by another
// program (the game's own profile password, say) does not unprotect with it, so it can
// never be offered to a server.
constexpr const char* kServerPasswordPurpose = "Varnhold remembered server password, v1";

// The password remembered for `server`; none when there is none, the file is damaged, or
// the system cannot unprotect it here (another user's file, another machine). A blob this
// user protected without Varnhold's purpose is no password of Varnhold's: it is taken out
// of the file, and `dropped_foreign` says so.
std::optional<std::wstring> remembered_password(FileSystem& files, System& system, const std::wstring& settings_folder,
                                                const ServerAddress& server, bool* dropped_foreign = nullptr);

// Remembers `password` for `server`, replacing the one it had and keeping every other line;
// false, with `problem` set, when it was not stored (a password the game's command line
// refuses, no protection, a file that would not be read or written).
bool remember_password(FileSystem& files, System& system, const std::wstring& settings_folder,
                       const ServerAddress& server, const std::wstring& password,
                       FileChangeProblem* problem = nullptr);

// Forgets the server's password, keeping every other line; true when none is stored for it
// afterwards (false also when the file would not be read).
bool forget_password(FileSystem& files, const std::wstring& settings_folder, const ServerAddress& server);

}  // namespace varnhold

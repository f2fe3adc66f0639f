#pragma once
// The player's default profile as the game keeps it, for logging in on a join: under the
// Documents folder, "Battlefield 2\Profiles\Global.con" names the default profile (a number
// of up to four digits, which is the profile's folder), and that folder's "Profile.con"
// holds the online nick and the stored password. The game writes the password as the hex
// digits of a blob protected for the Windows user (DPAPI), whose text ends in a NUL.
//
// These are files of the game's, and so of anyone who can write them: every value is
// checked before it goes near the game's command line.
#include <optional>
#include <string>

#include "core/ports.h"

namespace varnhold {

struct PlayerLogin {
    std::wstring nick;
    std::wstring password;
};

// The default profile's nick and password, when both are there and both pass the game's
// command line intact; nullopt otherwise (the game then asks the player to log in).
std::optional<PlayerLogin> default_profile_login(FileSystem& files, System& system);

// The value a .con file sets with `command` ("LocalProfile.setNick"), the last one when it
// sets it more than once: the rest of the line after the command, without the quotes
// around it. Commands are matched in any case, as the game reads them. Nullopt when the
// file never sets it.
std::optional<std::string> con_value(const std::string& file, const std::string& command);

// Bytes written as hex digits, two a byte, in either case (the game's blobs, and the
// server passwords' file); nullopt for an empty, odd or non-hex text.
std::optional<std::string> hex_bytes(const std::string& hex);

// The profile files' place below the Documents folder.
std::wstring profiles_folder(const std::wstring& documents);

}  // namespace varnhold

/*
 * Keeps one password per server in a text file in the settings folder, protected for the current
 * Windows user and written as hex. Nothing is held between calls: each one reads the file afresh,
 * and a change rewrites it whole from the entries that could be read. The newest entry goes first,
 * which decides both which duplicate counts and which entry falls out when the file is full.
 */
#include "core/server_passwords.h"

#include <vector>

#include "core/player_profile.h"
#include "core/server_files.h"
#include "core/server_text.h"
#include "core/wipe.h"

namespace varnhold {

namespace {

// A protected password of 64 characters takes a few hundred bytes; anything much longer is
// not one of ours.
constexpr std::size_t kMaxProtectedBytes = 4096;

// Holds the password as the system protected it, in raw bytes; hex exists only in the file, and
// the clear text never enters this type.
struct StoredPassword {
    ServerAddress server;
    std::string protected_bytes;
};

std::wstring passwords_path(const std::wstring& settings_folder) {
    return settings_folder + L"\\" + kServerPasswordsFile;
}

// Compares the host as text, ignoring case, and looks no names up: a host name and its numeric
// address are two different servers here.
bool same_server(const ServerAddress& a, const ServerAddress& b) {
    return a.port == b.port && equal_ignoring_case(a.host, b.host);
}

// Two digits a byte, high half first, so the byte 0xAF becomes "af"; read_stored turns it back.
// The unsigned loop variable keeps bytes above 0x7F from indexing below the table.
std::string hex_of(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

// One "HOST:PORT HEX" a line; a line that does not read so is skipped, so one damaged line
// costs only its own server's password.
std::vector<StoredPassword> read_stored(FileSystem& files, const std::wstring& settings_folder) {
    std::vector<StoredPassword> stored;
    const auto bytes = files.read_small_file(passwords_path(settings_folder), kMaxServerPasswordsFile);
    // A file that could not be read counts as no passwords at all, the state before the first one
    // is remembered.
    if (!bytes) return stored;
    std::size_t start = 0;
    while (start < bytes->size() && stored.size() < kMaxRememberedPasswords) {
        std::size_t end = bytes->find('\n', start);
        // A last line without a line break is still read.
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const AddressReading address = read_server_address(text_from_utf8(line.substr(0, space)));
        if (!address.address) continue;
        const std::string hex = line.substr(space + 1);
        // Two hex digits stand for one byte, so 4096 bytes are 8192 digits. Longer text is dropped
        // before it is decoded.
        if (hex.size() > kMaxProtectedBytes * 2) continue;
        auto blob = hex_bytes(hex);
        if (!blob) continue;
        bool seen = false;
        for (const StoredPassword& earlier : stored) seen = seen || same_server(earlier.server, *address.address);
        // The first line for a server wins, in step with remember_password, which writes the
        // newest entry first.
        if (!seen) stored.push_back(StoredPassword{*address.address, std::move(*blob)});
    }
    return stored;
}

// Lines that read_stored skipped are not in `stored`, so a rewrite drops them from the file. With
// nothing stored, only the heading line remains, which the reader passes over as a comment.
bool write_stored(FileSystem& files, const std::wstring& settings_folder, const std::vector<StoredPassword>& stored) {
    std::string text = "# Server passwords, each protected for this Windows user: HOST:PORT PROTECTED-HEX\r\n";
    for (const StoredPassword& entry : stored)
        text += utf8_from_text(entry.server.host) + ":" + std::to_string(entry.server.port) + " " +
                hex_of(entry.protected_bytes) + "\r\n";
    return write_whole_file(files, settings_folder, passwords_path(settings_folder), text);
}

}  // namespace

// Gives nothing when there is no settings folder, no entry for the server, the system cannot
// unprotect it, or the result breaks the password rule. The file is left as it is in all these
// cases.
std::optional<std::wstring> remembered_password(FileSystem& files, System& system, const std::wstring& settings_folder,
                                                const ServerAddress& server) {
    if (settings_folder.empty()) return std::nullopt;
    for (const StoredPassword& entry : read_stored(files, settings_folder)) {
        if (!same_server(entry.server, server)) continue;
        auto clear = system.unprotect_for_user(entry.protected_bytes);
        if (!clear) return std::nullopt;
        std::wstring password(clear->begin(), clear->end());
        // What came back is offered to the game: the same rule as a typed password.
        const bool usable = server_password_problem(password).empty();
        // The narrow copy is wiped whichever way the check went. The wide one is wiped only when
        // refused; otherwise it goes to the caller.
        wipe(*clear);
        if (!usable) {
            wipe(password);
            return std::nullopt;
        }
        return password;
    }
    return std::nullopt;
}

bool remember_password(FileSystem& files, System& system, const std::wstring& settings_folder,
                       const ServerAddress& server, const std::wstring& password) {
    if (settings_folder.empty() || server.port == 0 || !host_problem(server.host).empty()) return false;
    // The rule keeps the password printable ASCII, so each character is its own byte.
    if (!server_password_problem(password).empty()) return false;
    std::string clear(password.begin(), password.end());
    auto protected_bytes = system.protect_for_user(clear);
    // Wiped before the result is looked at, so a failed protection leaves by the same route.
    wipe(clear);
    // The same limit as in reading: a larger entry would be written and then skipped by
    // read_stored, a password reported as kept but never found.
    if (!protected_bytes || protected_bytes->empty() || protected_bytes->size() > kMaxProtectedBytes) return false;

    // The new entry takes the first place and the others follow in their old order. When the file
    // is full and the server is new, the last entry finds no room and is dropped; a server already
    // listed just moves to the front with its new password.
    std::vector<StoredPassword> stored{StoredPassword{server, std::move(*protected_bytes)}};
    for (StoredPassword& earlier : read_stored(files, settings_folder))
        if (!same_server(earlier.server, server) && stored.size() < kMaxRememberedPasswords)
            stored.push_back(std::move(earlier));
    return write_stored(files, settings_folder, stored);
}

// True means that no password for the server is left to forget, so an empty folder or an unknown
// server also succeeds. False comes only from a failed write.
bool forget_password(FileSystem& files, const std::wstring& settings_folder, const ServerAddress& server) {
    if (settings_folder.empty()) return true;
    std::vector<StoredPassword> stored = read_stored(files, settings_folder);
    std::vector<StoredPassword> kept;
    for (StoredPassword& entry : stored)
        if (!same_server(entry.server, server)) kept.push_back(std::move(entry));
    // Equal sizes mean nothing matched, so the file is not rewritten. The comparison still holds
    // after the moves above, which empty the entries of `stored` but do not change their number.
    if (kept.size() == stored.size()) return true;
    return write_stored(files, settings_folder, kept);
}

}  // namespace varnhold

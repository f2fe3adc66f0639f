#include "core/servers/server_passwords.h"

#include <algorithm>
#include <vector>

#include "core/join/player_profile.h"
#include "core/servers/server_files.h"
#include "core/servers/server_text.h"
#include "core/text.h"
#include "core/wipe.h"

namespace varnhold {

namespace {

// A protected password of 64 characters takes a few hundred bytes; anything much longer is
// not one of ours.
constexpr std::size_t kMaxProtectedBytes = 4096;

constexpr const wchar_t* kPasswordDescription = L"Varnhold server password";

struct StoredPassword {
    ServerAddress server;
    std::string protected_bytes;
};

std::wstring passwords_path(const std::wstring& settings_folder) {
    return settings_folder + L"\\" + kServerPasswordsFile;
}

bool same_server(const ServerAddress& a, const ServerAddress& b) {
    return a.port == b.port && equal_ignoring_case(a.host, b.host);
}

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

// The server a line of the file is for, and its protected bytes; none for a line that does
// not read so, which then costs only its own server's password.
std::optional<StoredPassword> stored_of_line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') return std::nullopt;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const AddressReading address = read_server_address(text_from_utf8(line.substr(0, space)));
    if (!address.address) return std::nullopt;
    const std::string hex = line.substr(space + 1);
    if (hex.size() > kMaxProtectedBytes * 2) return std::nullopt;
    auto blob = hex_bytes(hex);
    if (!blob) return std::nullopt;
    return StoredPassword{*address.address, std::move(*blob)};
}

bool names(const std::string& line, const ServerAddress& server) {
    const auto stored = stored_of_line(line);
    return stored && same_server(stored->server, server);
}

std::vector<StoredPassword> read_stored(FileSystem& files, const std::wstring& settings_folder) {
    std::vector<StoredPassword> stored;
    const auto bytes = files.read_small_file(passwords_path(settings_folder), kMaxServerPasswordsFile);
    if (!bytes) return stored;
    std::size_t start = 0;
    while (start < bytes->size() && stored.size() < kMaxRememberedPasswords) {
        std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos) end = bytes->size();
        auto entry = stored_of_line(bytes->substr(start, end - start));
        start = end + 1;
        if (!entry) continue;
        bool seen = false;
        for (const StoredPassword& earlier : stored) seen = seen || same_server(earlier.server, entry->server);
        if (!seen) stored.push_back(std::move(*entry));
    }
    return stored;
}

constexpr const char* kPasswordsHeading =
    "# Server passwords, each protected for this Windows user: HOST:PORT PROTECTED-HEX";

}  // namespace

std::optional<std::wstring> remembered_password(FileSystem& files, System& system, const std::wstring& settings_folder,
                                                const ServerAddress& server, bool* dropped_foreign) {
    if (dropped_foreign) *dropped_foreign = false;
    if (settings_folder.empty()) return std::nullopt;
    for (const StoredPassword& entry : read_stored(files, settings_folder)) {
        if (!same_server(entry.server, server)) continue;
        auto clear = system.unprotect_for_user(entry.protected_bytes, kServerPasswordPurpose);
        if (!clear) {
            // Protected for this user without Varnhold's purpose: not a password Varnhold
            // remembered, so it is dropped, once, rather than offered to the server.
            if (auto foreign = system.unprotect_for_user(entry.protected_bytes, std::string())) {
                wipe(*foreign);
                const bool dropped = forget_password(files, settings_folder, server);
                if (dropped_foreign) *dropped_foreign = dropped;
            }
            return std::nullopt;
        }
        std::wstring password(clear->begin(), clear->end());
        // What came back is offered to the game: the same rule as a typed password.
        const bool usable = server_password_problem(password).empty();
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
                       const ServerAddress& server, const std::wstring& password, FileChangeProblem* problem) {
    const auto refuse = [problem](FileChangeProblem why) {
        if (problem) *problem = why;
        return false;
    };
    if (problem) *problem = FileChangeProblem::None;
    if (settings_folder.empty() || server.port == 0 || !host_problem(server.host).empty())
        return refuse(FileChangeProblem::Refused);
    // The rule keeps the password printable ASCII, so each character is its own byte.
    if (!server_password_problem(password).empty()) return refuse(FileChangeProblem::Refused);
    const std::wstring path = passwords_path(settings_folder);
    auto lines = read_lines_for_change(files, path, kMaxServerPasswordsFile);
    if (!lines) return refuse(FileChangeProblem::Unreadable);
    // Every other server's line stays as it was, damaged or not.
    std::size_t others = 0;
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [&](const std::string& line) {
                                    if (names(line, server)) return true;
                                    if (stored_of_line(line)) ++others;
                                    return false;
                                }),
                 lines->end());
    if (others >= kMaxRememberedPasswords) return refuse(FileChangeProblem::Full);

    std::string clear(password.begin(), password.end());
    auto protected_bytes = system.protect_for_user(clear, kServerPasswordPurpose, kPasswordDescription);
    wipe(clear);
    if (!protected_bytes || protected_bytes->empty() || protected_bytes->size() > kMaxProtectedBytes)
        return refuse(FileChangeProblem::NotWritten);
    if (lines->empty()) lines->push_back(kPasswordsHeading);
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(after_opening_comments(*lines)),
                  utf8_from_text(server.host) + ":" + std::to_string(server.port) + " " + hex_of(*protected_bytes));
    const FileChangeProblem written = write_lines(files, settings_folder, path, *lines, kMaxServerPasswordsFile);
    if (written != FileChangeProblem::None) return refuse(written);
    return true;
}

bool forget_password(FileSystem& files, const std::wstring& settings_folder, const ServerAddress& server) {
    if (settings_folder.empty()) return true;
    const std::wstring path = passwords_path(settings_folder);
    auto lines = read_lines_for_change(files, path, kMaxServerPasswordsFile);
    // A file that would not be read may still hold it.
    if (!lines) return false;
    const std::size_t before = lines->size();
    lines->erase(std::remove_if(lines->begin(), lines->end(), [&](const std::string& line) { return names(line, server); }),
                 lines->end());
    if (lines->size() == before) return true;
    return write_lines(files, settings_folder, path, *lines, kMaxServerPasswordsFile) == FileChangeProblem::None;
}

}  // namespace varnhold

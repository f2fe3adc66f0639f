#include "core/join/player_profile.h"

#include "core/join/server_link.h"
#include "core/text.h"

namespace varnhold {

namespace {

// The commands of the files, as the game writes them.
const char kDefaultProfileCommand[] = "GlobalSettings.setDefaultUser";
const char kNickCommand[] = "LocalProfile.setGamespyNick";
const char kPasswordCommand[] = "LocalProfile.setPassword";

// A profile's files are a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxConFileBytes = 64 * 1024;
constexpr std::size_t kMaxProfileNumberDigits = 4;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The folder of the default profile: its number and nothing else, so that no file can
// point the reading anywhere but into the profiles folder.
std::optional<std::string> profile_folder_name(const std::string& number) {
    if (!decimal_number(number, kMaxProfileNumberDigits)) return std::nullopt;
    return number;
}

// Bytes of printable ASCII only: anything else could not pass anyway, and keeping to ASCII
// makes the conversion exact in every code page.
std::optional<std::wstring> ascii_text(const std::string& bytes) {
    std::wstring text;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return std::nullopt;
        text += static_cast<wchar_t>(byte);
    }
    return text;
}

std::optional<std::wstring> value_for_command_line(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    std::optional<std::wstring> text = ascii_text(*bytes);
    if (!text || !passes_game_command_line(*text, kMaxPasswordLength)) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> hex_bytes(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit_value(hex[i]);
        const int low = hex_digit_value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::optional<std::string> con_value(const std::string& file, const std::string& command) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start <= file.size()) {
        std::size_t end = file.find('\n', start);
        if (end == std::string::npos) end = file.size();
        const std::string line = trimmed(file.substr(start, end - start));
        start = end + 1;
        if (line.size() <= command.size() || !is_space(line[command.size()])) continue;
        if (!starts_ignoring_case(line, command)) continue;
        std::string value = trimmed(line.substr(command.size()));
        if (value.size() >= 2 && value.front() == '"') {
            const std::size_t close = value.find('"', 1);
            if (close != std::string::npos) value = value.substr(1, close - 1);
        }
        found = value;
    }
    return found;
}

std::wstring profiles_folder(const std::wstring& documents) { return documents + L"\\Battlefield 2\\Profiles"; }

std::optional<PlayerLogin> default_profile_login(FileSystem& files, System& system) {
    const std::wstring documents = system.documents_folder();
    if (documents.empty()) return std::nullopt;
    const std::wstring profiles = profiles_folder(documents);
    const std::optional<std::string> global = files.read_small_file(profiles + L"\\Global.con", kMaxConFileBytes);
    if (!global) return std::nullopt;
    const std::optional<std::string> number = con_value(*global, kDefaultProfileCommand);
    const std::optional<std::string> folder = number ? profile_folder_name(*number) : std::nullopt;
    if (!folder) return std::nullopt;
    const std::optional<std::string> profile = files.read_small_file(
        profiles + L"\\" + std::wstring(folder->begin(), folder->end()) + L"\\Profile.con", kMaxConFileBytes);
    if (!profile) return std::nullopt;

    // A profile that never logged in online has an empty nick and no password.
    const std::optional<std::wstring> nick = value_for_command_line(con_value(*profile, kNickCommand));
    if (!nick) return std::nullopt;
    const std::optional<std::string> stored = con_value(*profile, kPasswordCommand);
    const std::optional<std::string> blob = stored ? hex_bytes(*stored) : std::nullopt;
    if (!blob) return std::nullopt;
    std::optional<std::string> plain = system.unprotect_for_user(*blob, std::string());
    if (!plain) return std::nullopt;
    while (!plain->empty() && plain->back() == '\0') plain->pop_back();
    const std::optional<std::wstring> password = value_for_command_line(plain);
    if (!password) return std::nullopt;
    return PlayerLogin{*nick, *password};
}

}  // namespace varnhold

#include "core/servers/server_details.h"

#include "core/text.h"

namespace varnhold {

namespace {

bool is_ascii_letter_or_digit(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// Printable ASCII that a shell or a browser takes as part of one address, never as its end
// or as an argument of its own.
bool is_path_character(wchar_t c) {
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
        case L'"':
        case L'\'':
        case L'<':
        case L'>':
        case L'\\':
        case L'^':
        case L'`':
        case L'{':
        case L'|':
        case L'}': return false;
        default: return true;
    }
}

wchar_t lower_ascii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The length of the scheme "http://" or "https://" at `at`, any case; 0 when none.
std::size_t scheme_at(const std::wstring& text, std::size_t at) {
    for (const wchar_t* scheme : {L"https://", L"http://"}) {
        std::size_t n = 0;
        while (scheme[n] && at + n < text.size() && lower_ascii(text[at + n]) == scheme[n]) ++n;
        if (!scheme[n]) return n;
    }
    return 0;
}

// The address that begins at `at`, or nothing when what follows the scheme is no address.
std::optional<std::wstring> address_at(const std::wstring& text, std::size_t at) {
    const std::size_t scheme = scheme_at(text, at);
    if (!scheme) return std::nullopt;
    std::size_t end = at + scheme;
    while (end < text.size() && is_path_character(text[end])) ++end;
    // An address ends at a space, a quote or an angle bracket; one that runs into anything
    // else (a letter of another script that looks like a Latin one, a backslash) would open
    // another place than the one the text shows.
    if (end < text.size()) {
        const wchar_t after = text[end];
        if (!(after <= 0x20 || after == 0xa0 || after == L'"' || after == L'\'' || after == L'<' || after == L'>'))
            return std::nullopt;
    }
    // The sentence's own marks after an address.
    while (end > at + scheme && (text[end - 1] == L'.' || text[end - 1] == L',' || text[end - 1] == L')' ||
                                 text[end - 1] == L';' || text[end - 1] == L'!' || text[end - 1] == L'?'))
        --end;
    const std::wstring address = text.substr(at, end - at);
    if (address.size() > kMaxWebAddress) return std::nullopt;
    // The host: up to the first '/', '?' or '#'; letters, digits, dots, dashes, one port.
    std::size_t host_end = scheme;
    while (host_end < address.size() && address[host_end] != L'/' && address[host_end] != L'?' &&
           address[host_end] != L'#')
        ++host_end;
    const std::wstring host = address.substr(scheme, host_end - scheme);
    const std::size_t colon = host.find(L':');
    const std::wstring name = host.substr(0, colon);
    if (name.empty() || name.front() == L'.' || name.front() == L'-' || name.back() == L'.' ||
        name.back() == L'-')
        return std::nullopt;
    bool has_letter_or_digit = false;
    for (const wchar_t c : name) {
        if (is_ascii_letter_or_digit(c)) has_letter_or_digit = true;
        else if (c != L'.' && c != L'-') return std::nullopt;
    }
    if (!has_letter_or_digit || name.find(L"..") != std::wstring::npos) return std::nullopt;
    if (colon != std::wstring::npos) {
        const std::wstring port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (const wchar_t c : port)
            if (c < L'0' || c > L'9') return std::nullopt;
    }
    return address;
}

}  // namespace

std::wstring server_details_text(const ServerRow& row, const std::wstring& provider, Lang lang) {
    std::wstring out;
    const auto line = [&](TextId id, const std::wstring& value) {
        if (!out.empty()) out += L"\r\n";
        out += fill(text(id, lang), {value});
    };
    line(TextId::DetailsMap, row.map);
    line(TextId::DetailsMode, row.game_type);
    line(TextId::DetailsMapSize, row.map_size > 0 ? decimal_text(row.map_size) : std::wstring());
    line(TextId::DetailsProvider, provider);
    for (std::size_t i = 0; i < row.teams.size(); ++i) {
        const ServerTeam& team = row.teams[i];
        out += L"\r\n";
        out += fill(text(TextId::DetailsTeam, lang),
                    {team.name.empty() ? decimal_text(static_cast<int>(i) + 1) : team.name, decimal_text(team.score)});
    }
    if (row.players_cut) out += std::wstring(L"\r\n") + text(TextId::DetailsPlayersCut, lang);
    if (!row.description.empty()) out += L"\r\n\r\n" + row.description;
    return out;
}

std::optional<std::wstring> web_address_in(const std::wstring& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        // An address starts a word: "xhttp://" is not one.
        if (at > 0 && is_path_character(text[at - 1])) continue;
        if (auto address = address_at(text, at)) return address;
    }
    return std::nullopt;
}

bool is_openable_web_address(const std::wstring& address) {
    const std::optional<std::wstring> found = address_at(address, 0);
    return found && *found == address;
}

}  // namespace varnhold

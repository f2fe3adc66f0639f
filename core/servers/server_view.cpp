#include "core/servers/server_view.h"

#include <algorithm>
#include <array>

#include "core/servers/server_text.h"
#include "core/text.h"

namespace varnhold {

namespace {

constexpr std::size_t kShownModNameLength = 32;

int compare_numbers(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_texts(const std::wstring& a, const std::wstring& b) {
    const int order = search_folded(a).compare(search_folded(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The wire's name of a game mode and how a player knows it; other modes are shown as sent.
struct ModeName {
    const wchar_t* wire;
    TextId text;
};
constexpr std::array<ModeName, 7> kModeNames = {{
    {L"gpm_cq", TextId::ModeConquest},
    {L"gpm_coop", TextId::ModeCooperative},
    {L"gpm_ctf", TextId::ModeCaptureTheFlag},
    {L"gpm_cnc", TextId::ModeCommandAndControl},
    {L"gpm_insurgency", TextId::ModeInsurgency},
    {L"gpm_skirmish", TextId::ModeSkirmish},
    {L"gpm_vehicles", TextId::ModeVehicleWarfare},
}};

std::wstring mode_text(const std::wstring& game_type, Lang lang) {
    for (const ModeName& mode : kModeNames)
        if (equal_ignoring_case(game_type, mode.wire)) return text(mode.text, lang);
    return clean_shown_text(game_type, kShownModNameLength);
}

std::wstring mod_text(const ServerRow& row) {
    switch (row.target.kind) {
        case RowTarget::Kind::Tile: return target_title(row.target.tile);
        case RowTarget::Kind::OtherMod: return row.target.mod;
        case RowTarget::Kind::None: break;
    }
    return clean_shown_text(row.variant, kShownModNameLength);
}

// A dotted address and port as one number, for finding rows among the tab's addresses
// without making text of every row for every address; none for a host name.
std::optional<std::uint64_t> address_key(const ServerAddress& address) {
    std::string ascii;
    for (wchar_t c : address.host) {
        if (c > 0x7F) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    const auto ip = parse_dotted_ipv4(ascii);
    if (!ip || address.port == 0) return std::nullopt;
    return (static_cast<std::uint64_t>(*ip) << 16) | address.port;
}

std::uint64_t row_key(const ServerRow& row) { return (static_cast<std::uint64_t>(row.ip) << 16) | row.port; }

// The tabs' addresses, sorted for a binary search.
struct TabKeys {
    std::vector<std::uint64_t> favourites;
    std::vector<std::uint64_t> history;
    std::vector<std::uint64_t> friends;
};

std::vector<std::uint64_t> sorted_keys(const std::vector<ServerAddress>& addresses) {
    std::vector<std::uint64_t> keys;
    for (const ServerAddress& address : addresses)
        if (auto key = address_key(address)) keys.push_back(*key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TabKeys tab_keys(const ServerTabs& tabs) {
    return TabKeys{sorted_keys(tabs.favourites), sorted_keys(tabs.history), sorted_keys(tabs.friends)};
}

bool listed(const ServerRow& row, const std::vector<std::uint64_t>& keys) {
    return row.ip != 0 && row.port != 0 && std::binary_search(keys.begin(), keys.end(), row_key(row));
}

bool in_tab(const ServerRow& row, ServerTab tab, const TabKeys& keys) {
    switch (tab) {
        case ServerTab::All: return true;
        // The refresh marks the rows it found through a favourite or the history, which
        // covers addresses given by name; the addresses cover a star set since.
        case ServerTab::Favourites: return (row.sources & kFromFavourite) || listed(row, keys.favourites);
        case ServerTab::History: return (row.sources & kFromHistory) || listed(row, keys.history);
        case ServerTab::Friends: return listed(row, keys.friends);
    }
    return true;
}

bool matches_search(const ServerRow& row, const std::wstring& folded_search) {
    if (folded_search.empty()) return true;
    return search_folded(row.name).find(folded_search) != std::wstring::npos ||
           search_folded(row.map).find(folded_search) != std::wstring::npos;
}

bool passes(const ServerRow& row, const ServerFilters& filters, const std::wstring& folded_search,
            const TabKeys& tabs) {
    if (filters.hide_empty && row.humans <= 0) return false;
    if (filters.hide_full && row_is_full(row)) return false;
    if (filters.hide_password && row.password) return false;
    if (!filters.show_not_installed && row_not_installed(row)) return false;
    if (filters.target &&
        !(row.target.kind == RowTarget::Kind::Tile && row.target.tile == *filters.target))
        return false;
    if (filters.providers != 0 && (row.providers & filters.providers) == 0) return false;
    return in_tab(row, filters.tab, tabs) && matches_search(row, folded_search);
}

int first_provider(const ServerRow& row) {
    for (int bit = 0; bit < 16; ++bit)
        if (row.providers & (1u << bit)) return bit;
    return 16;
}

std::wstring provider_text(const ServerRow& row, const std::vector<std::string>* providers) {
    std::wstring names;
    if (!providers) return names;
    for (std::size_t bit = 0; bit < providers->size() && bit < 16; ++bit) {
        if (!(row.providers & (1u << bit))) continue;
        if (!names.empty()) names += L", ";
        names += clean_shown_text(text_from_utf8((*providers)[bit]), kShownModNameLength);
    }
    return names;
}

// Pings in their order, a missing ping after every measured one whichever the direction.
int compare_pings(const ServerRow& a, const ServerRow& b, bool descending) {
    if (a.ping_ms.has_value() != b.ping_ms.has_value()) return a.ping_ms ? -1 : 1;
    if (!a.ping_ms) return 0;
    const int order = compare_numbers(*a.ping_ms, *b.ping_ms);
    return descending ? -order : order;
}

// The column's order, ascending.
int compare_column(const ServerRow& a, const ServerRow& b, ServerColumn column) {
    switch (column) {
        case ServerColumn::Lock: return compare_numbers(a.password, b.password);
        case ServerColumn::Name: return compare_texts(a.name, b.name);
        case ServerColumn::Map: return compare_texts(a.map, b.map);
        // The shown text's order is the same in both languages for the known modes but one;
        // the wire name keeps it one order whatever the language.
        case ServerColumn::Mode: return compare_texts(a.game_type, b.game_type);
        case ServerColumn::Players: {
            const int humans = compare_numbers(a.humans, b.humans);
            return humans != 0 ? humans : compare_numbers(a.max_players, b.max_players);
        }
        case ServerColumn::Ping: return 0;  // compare_pings, for its blanks
        case ServerColumn::Mod: return compare_texts(mod_text(a), mod_text(b));
        // By the first master that listed it, in the masters' order; rows no master listed last.
        case ServerColumn::Provider: return compare_numbers(first_provider(a), first_provider(b));
    }
    return 0;
}

}  // namespace

ServerSort default_server_sort() { return ServerSort{ServerColumn::Players, true}; }

ServerSort sort_after_click(const ServerSort& current, ServerColumn clicked) {
    if (current.column == clicked) return ServerSort{clicked, !current.descending};
    // Players from the fullest, the rest from the top: A first, the fastest ping first,
    // open servers before locked ones.
    return ServerSort{clicked, clicked == ServerColumn::Players};
}

ServerAddress row_address(const ServerRow& row) {
    ServerAddress address;
    address.host = row.ip == 0 ? std::wstring() : text_from_utf8(dotted_ipv4(row.ip));
    address.port = row.port;
    return address;
}

bool row_has_address(const ServerRow& row, const ServerAddress& address) {
    const auto key = address_key(address);
    return key && row.ip != 0 && row.port != 0 && *key == row_key(row);
}

bool row_is_favourite(const ServerRow& row, const ServerTabs& tabs) {
    return listed(row, sorted_keys(tabs.favourites));
}

bool row_is_full(const ServerRow& row) {
    return static_cast<long long>(row.max_players) - row.reserved - row.humans <= 0;
}

bool row_not_installed(const ServerRow& row) {
    return row.target.kind == RowTarget::Kind::OtherMod && !row.target.installed;
}

std::wstring search_folded(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        const unsigned code = static_cast<unsigned>(c);
        if (code >= L'A' && code <= L'Z') {
            c = static_cast<wchar_t>(code + 32);
        } else if (code >= 0xC0 && code <= 0xDE && code != 0xD7) {  // À..Þ but ×
            c = static_cast<wchar_t>(code + 32);
        } else if (code >= 0x100 && code <= 0x17F) {
            // Latin Extended-A pairs capitals with the small letter after them, except where
            // a lone letter (İ ı ĸ ŉ ſ) shifts the pairing, and Ÿ, whose small letter is ÿ.
            if (code == 0x178) {
                c = 0xFF;
            } else if ((code >= 0x100 && code <= 0x12F) || (code >= 0x132 && code <= 0x137) ||
                       (code >= 0x14A && code <= 0x177)) {
                if (code % 2 == 0) c = static_cast<wchar_t>(code + 1);
            } else if ((code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E)) {
                if (code % 2 == 1) c = static_cast<wchar_t>(code + 1);
            }
        } else if (code >= 0x391 && code <= 0x3A9 && code != 0x3A2) {  // Greek capitals
            c = static_cast<wchar_t>(code + 32);
        } else if (code >= 0x410 && code <= 0x42F) {  // Cyrillic А..Я
            c = static_cast<wchar_t>(code + 32);
        } else if (code >= 0x400 && code <= 0x40F) {  // Cyrillic Ѐ..Џ
            c = static_cast<wchar_t>(code + 80);
        }
    }
    return out;
}

bool row_passes(const ServerRow& row, const ServerFilters& filters, const ServerTabs& tabs) {
    return passes(row, filters, search_folded(filters.search), tab_keys(tabs));
}

std::vector<std::size_t> shown_rows(const std::vector<ServerRow>& rows, const ServerFilters& filters,
                                    const ServerSort& sort, const ServerTabs& tabs) {
    const std::wstring folded_search = search_folded(filters.search);
    const TabKeys keys = tab_keys(tabs);
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (passes(rows[i], filters, folded_search, keys)) shown.push_back(i);

    // Ties fall to the ping, fastest first and blanks last, then to the name, so that a sort
    // by players (the default) puts the nearest of equally full servers first.
    const auto before = [&rows, &sort](std::size_t left, std::size_t right) {
        const ServerRow& a = rows[left];
        const ServerRow& b = rows[right];
        int order = 0;
        if (sort.column == ServerColumn::Ping) {
            order = compare_pings(a, b, sort.descending);
        } else {
            order = compare_column(a, b, sort.column);
            if (sort.descending) order = -order;
            if (order == 0) order = compare_pings(a, b, false);
        }
        if (order == 0) order = compare_texts(a.name, b.name);
        return order < 0;
    };
    std::stable_sort(shown.begin(), shown.end(), before);
    return shown;
}

std::wstring column_title(ServerColumn column, Lang lang) {
    switch (column) {
        case ServerColumn::Lock: return text(TextId::ServerColumnLock, lang);
        case ServerColumn::Name: return text(TextId::ServerColumnName, lang);
        case ServerColumn::Map: return text(TextId::ServerColumnMap, lang);
        case ServerColumn::Mode: return text(TextId::ServerColumnMode, lang);
        case ServerColumn::Players: return text(TextId::ServerColumnPlayers, lang);
        case ServerColumn::Ping: return text(TextId::ServerColumnPing, lang);
        case ServerColumn::Mod: return text(TextId::ServerColumnMod, lang);
        case ServerColumn::Provider: return text(TextId::ServerColumnProvider, lang);
    }
    return L"";
}

std::vector<std::size_t> providers_found(const std::vector<ServerRow>& rows, const std::vector<std::string>& providers) {
    std::uint32_t seen = 0;
    for (const ServerRow& row : rows) seen |= row.providers;
    std::vector<std::size_t> found;
    for (std::size_t bit = 0; bit < providers.size() && bit < 16; ++bit)
        if (seen & (1u << bit)) found.push_back(bit);
    return found;
}

std::vector<std::wstring> sources_asked(const std::vector<std::string>& asking, const std::vector<MasterAddress>& masters,
                                        const std::vector<std::string>& providers, Lang lang) {
    std::vector<std::wstring> shown;
    for (const std::string& source : asking) {
        std::wstring name;
        if (source == "list") {
            name = text(TextId::StatusList, lang);
        } else if (source == "names") {
            name = text(TextId::StatusNames, lang);
        } else if (source == "queries") {
            name = text(TextId::StatusPings, lang);
        } else if (source.rfind("master:", 0) == 0) {
            const std::string host = source.substr(7);
            name = text_from_utf8(host);
            for (std::size_t m = 0; m < masters.size() && m < providers.size(); ++m)
                if (masters[m].host == host) name = text_from_utf8(providers[m]);
        } else {
            continue;
        }
        name = clean_shown_text(name, kShownModNameLength);
        if (!name.empty() && std::find(shown.begin(), shown.end(), name) == shown.end()) shown.push_back(name);
    }
    return shown;
}

std::wstring cell_text(const ServerRow& row, ServerColumn column, Lang lang, const std::vector<std::string>* providers) {
    switch (column) {
        case ServerColumn::Lock: return row.password ? text(TextId::ServerLocked, lang) : L"";
        case ServerColumn::Name:
            // A name that cleaning left empty shows where the server is, never a blank row.
            if (row.name.empty() && row.ip != 0) return text_from_utf8(dotted_ipv4(row.ip) + ":" + std::to_string(row.port));
            return row.name;
        case ServerColumn::Map: return row.map;
        case ServerColumn::Mode: return mode_text(row.game_type, lang);
        case ServerColumn::Players: {
            std::wstring players = decimal_text(row.humans) + L"/" + decimal_text(row.max_players);
            if (row.bots > 0) players += fill(text(TextId::ServerBots, lang), {decimal_text(row.bots)});
            return players;
        }
        case ServerColumn::Ping: return row.ping_ms ? decimal_text(*row.ping_ms) : L"";
        case ServerColumn::Mod: return mod_text(row);
        case ServerColumn::Provider: return provider_text(row, providers);
    }
    return L"";
}

std::wstring file_change_problem_text(TextId lead, FileChangeProblem problem, const std::wstring& path,
                                      std::size_t entries, Lang lang, TextId full) {
    std::wstring why;
    switch (problem) {
        case FileChangeProblem::None:
        case FileChangeProblem::Refused: return L"";
        case FileChangeProblem::Unreadable: why = fill(text(TextId::PlayerFileUnreadable, lang), {path}); break;
        case FileChangeProblem::Full:
            why = fill(text(full, lang), {path, decimal_text(entries)});
            break;
        case FileChangeProblem::NotWritten: why = fill(text(TextId::PlayerFileNotWritten, lang), {path}); break;
    }
    return std::wstring(text(lead, lang)) + L" " + why;
}

std::wstring status_line(const ServerStatus& status, Lang lang) {
    const std::wstring kAnswered = L" " + std::wstring(text(TextId::StatusAnswered, lang));
    const std::wstring kFailed = L" " + std::wstring(text(TextId::StatusFailed, lang));
    const std::wstring kBetween = L" \u00b7 ";
    std::wstring line =
        fill(text(TextId::StatusServers, lang), {decimal_text(status.shown), decimal_text(status.found)});

    std::wstring sources;
    const auto add = [&sources](const std::wstring& part) {
        if (!sources.empty()) sources += L"  ";
        sources += part;
    };
    int masters = 0;
    int masters_answered = 0;
    for (const SourceOutcome& source : status.sources) {
        if (source.name.rfind("master:", 0) == 0) {
            ++masters;
            if (source.ok) ++masters_answered;
        }
    }
    for (const SourceOutcome& source : status.sources) {
        if (source.name == "list") add(text(TextId::StatusList, lang) + (source.ok ? kAnswered : kFailed));
    }
    if (masters > 0)
        add(text(TextId::StatusMasters, lang) + std::wstring(L" ") + decimal_text(masters_answered) + L"/" +
            decimal_text(masters) + (masters_answered > 0 ? kAnswered : kFailed));
    for (const SourceOutcome& source : status.sources) {
        if (source.name == "queries")
            add(text(TextId::StatusPings, lang) + std::wstring(L" ") + decimal_text(source.servers) +
                (source.ok ? kAnswered : kFailed));
    }
    if (!sources.empty()) line += kBetween + sources;
    if (status.from_cache) line += kBetween + text(TextId::StatusCached, lang);
    if (status.refreshing) {
        line += kBetween + text(TextId::StatusRefreshing, lang);
        if (!status.asking.empty()) {
            std::wstring names;
            for (const std::wstring& name : status.asking) names += (names.empty() ? L"" : L", ") + name;
            line += L" " + fill(text(TextId::StatusAsking, lang), {names});
        }
    } else if (status.refreshed) {
        const auto two_digits = [](int n) {
            n = std::clamp(n, 0, 99);
            return std::wstring(1, static_cast<wchar_t>(L'0' + n / 10)) + static_cast<wchar_t>(L'0' + n % 10);
        };
        line += kBetween + fill(text(TextId::StatusRefreshed, lang),
                                {two_digits(status.refreshed->hour) + L":" + two_digits(status.refreshed->minute)});
    }
    if (status.foreign_password_dropped) line += kBetween + text(TextId::StatusForeignPasswordDropped, lang);
    return line;
}

std::wstring join_problem(const ServerRow& row, Lang lang) {
    if (row.ip == 0 || row.port == 0) return text(TextId::JoinNoAddress, lang);
    switch (row.target.kind) {
        case RowTarget::Kind::Tile: return L"";
        case RowTarget::Kind::OtherMod:
            if (row.target.installed) return L"";
            return fill(text(TextId::JoinNotInstalled, lang), {row.target.mod});
        case RowTarget::Kind::None: break;
    }
    if (row.variant.empty()) return text(TextId::JoinNoModName, lang);
    // A good name without a target: the refresh did not know the game folder to look in.
    if (mod_name_problem(row.variant).empty()) return fill(text(TextId::JoinGameFolderUnknown, lang), {row.variant});
    return fill(text(TextId::JoinBadModName, lang), {shown_value(row.variant, kShownModNameLength)});
}

std::wstring password_refusal(const std::wstring& password, Lang lang) {
    // The rule is the link's and --password's; only its sentence is the window's language.
    if (server_password_problem(password).empty()) return L"";
    if (password.empty()) return text(TextId::PasswordEmpty, lang);
    if (password.size() > kMaxPasswordLength)
        return fill(text(TextId::PasswordTooLong, lang), {decimal_text(kMaxPasswordLength)});
    return text(TextId::PasswordCharacters, lang);
}

}  // namespace varnhold

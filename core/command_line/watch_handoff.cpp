#include "core/command_line/watch_handoff.h"

#include <algorithm>

#include "core/game/resolution.h"
#include "core/join/server_link.h"
#include "core/servers/server_list_api.h"
#include "core/servers/server_text.h"
#include "core/text.h"
#include "core/wipe.h"

namespace varnhold {

HandedJoin::~HandedJoin() {
    if (request.join) wipe(request.join->password);
}

namespace {

constexpr char kFirstLine[] = "varnhold-watch-handoff 1";
constexpr std::size_t kMaxLine = 4096;
// Days of watching, in ms: a count past it is no watch this program ran.
constexpr unsigned long kMaxWatchedForMs = 999999999;

// "prefix" "key" "value", the value escaped.
void line(std::string& out, const char* prefix, const char* key, const std::string& value) {
    out += prefix;
    out += key;
    out += ' ';
    out += percent_encoded(value);
    out += '\n';
}

void line(std::string& out, const char* prefix, const char* key, const std::wstring& value) {
    line(out, prefix, key, utf8_from_text(value));
}

void write_launch(std::string& out, const char* prefix, const LaunchOptions& options, const std::wstring& fragment) {
    std::string flags = "-";
    if (options.windowed) flags += 'w';
    if (options.skip_intro) flags += 'i';
    if (options.multi_instance) flags += 'm';
    if (options.play_now) flags += 'n';
    line(out, prefix, "options", flags);
    if (options.use_port) line(out, prefix, "port", options.port);
    line(out, prefix, "resolution", fragment);
}

void write_target(std::string& out, const char* prefix, const RowTarget& target) {
    if (target.kind == RowTarget::Kind::Tile) line(out, prefix, "tile", std::wstring(tile_of(target.tile).name));
    else if (target.kind == RowTarget::Kind::OtherMod) line(out, prefix, "mod", target.mod);
}

}  // namespace

std::string write_handoff(const WatchHandoff& h) {
    std::string out = kFirstLine;
    out += '\n';
    const WatchSettings& s = h.settings;
    line(out, "", "watched-ms", decimal_text(std::min<std::uint64_t>(h.watched_for_ms, kMaxWatchedForMs)));
    line(out, "", "verify", decimal_text(s.verify_seconds));
    line(out, "", "reserved", decimal_text(s.holds_reserved_slot ? 1 : 0));
    line(out, "", "alert", decimal_text(s.alert_only ? 1 : 0));
    if (!h.friend_name.empty()) line(out, "", "friend", h.friend_name);
    if (h.follow) {
        line(out, "follow-", "friend", friend_line(h.follow->watched));
        if (h.follow->list_url) line(out, "follow-", "list-url", *h.follow->list_url);
        write_target(out, "follow-", h.follow->only);
        write_launch(out, "follow-", h.follow->options, h.follow->resolution_fragment);
    }
    if (h.servers.list_url) line(out, "", "list-url", *h.servers.list_url);
    if (h.servers.masters) {
        if (h.servers.masters->empty()) line(out, "", "masters", std::string("none"));
        for (const MasterAddress& m : *h.servers.masters)
            line(out, "", "master", text_from_utf8(m.host) + L":" + decimal_text(m.port));
    }
    if (h.servers.only) write_target(out, "only-", *h.servers.only);
    for (const HandedJoin& j : h.joins) {
        out += "join\n";
        const CommandLineRequest& r = j.request;
        RowTarget target;
        target.kind = r.other_mod.empty() ? RowTarget::Kind::Tile : RowTarget::Kind::OtherMod;
        target.tile = r.target;
        target.mod = r.other_mod;
        write_target(out, "", target);
        if (r.join) {
            line(out, "", "server", r.join->server.host + L":" + decimal_text(r.join->server.port));
            if (!r.join->password.empty()) {
                std::string password = utf8_from_text(r.join->password);
                line(out, "", "password", password);
                wipe(password);
            }
        }
        write_launch(out, "", r.options, r.resolution_fragment);
        line(out, "", "query", text_from_utf8(dotted_ipv4(j.server.query.ip)) + L":" + decimal_text(j.server.query.port));
        if (!j.server.name.empty()) line(out, "", "name", j.server.name);
    }
    out += "end\n";
    return out;
}

namespace {

enum class Key {
    WatchedMs, Verify, Reserved, Alert, Friend, FollowFriend, FollowListUrl, FollowTile, FollowMod, FollowOptions,
    FollowPort, FollowResolution, ListUrl, Masters, Master, OnlyTile, OnlyMod,
    // A join's own, after its "join" line.
    Tile, Mod, Server, Password, Options, Port, Resolution, Query, Name,
};

struct KeyName {
    const char* name;
    Key key;
};
constexpr KeyName kKeys[] = {
    {"watched-ms", Key::WatchedMs}, {"verify", Key::Verify}, {"reserved", Key::Reserved}, {"alert", Key::Alert},
    {"friend", Key::Friend}, {"follow-friend", Key::FollowFriend}, {"follow-list-url", Key::FollowListUrl},
    {"follow-tile", Key::FollowTile}, {"follow-mod", Key::FollowMod}, {"follow-options", Key::FollowOptions},
    {"follow-port", Key::FollowPort}, {"follow-resolution", Key::FollowResolution}, {"list-url", Key::ListUrl},
    {"masters", Key::Masters}, {"master", Key::Master}, {"only-tile", Key::OnlyTile}, {"only-mod", Key::OnlyMod},
    {"tile", Key::Tile}, {"mod", Key::Mod}, {"server", Key::Server}, {"password", Key::Password},
    {"options", Key::Options}, {"port", Key::Port}, {"resolution", Key::Resolution}, {"query", Key::Query},
    {"name", Key::Name},
};

bool bit(std::uint64_t set, Key key) { return (set >> static_cast<int>(key)) & 1; }

// One reading under way: each field checked as it comes, the first refusal kept. Every field
// may come once.
class Reader {
public:
    Reader(int width, int height) : width_(width), height_(height) {}

    bool take(const std::string& key_name, const std::string& value);
    bool begin_join() {
        if (!join_has_target()) return false;
        handoff.joins.emplace_back();
        seen_in_join_ = 0;
        return true;
    }
    bool finish();

    WatchHandoff handoff;
    const char* problem = nullptr;

private:
    bool refuse(const char* why) {
        if (!problem) problem = why;
        return false;
    }
    bool read_target(Key key, const std::string& value, RowTarget& target);
    bool read_launch(Key key, const std::string& value, LaunchOptions& options, std::wstring& fragment);
    bool resolution_offered(const std::wstring& fragment) const;
    // The join read last names its target (none begun yet: nothing to name).
    bool join_has_target() {
        return handoff.joins.empty() || bit(seen_in_join_, Key::Tile) || bit(seen_in_join_, Key::Mod) ||
               refuse("a join without its target");
    }

    int width_;
    int height_;
    std::uint64_t seen_ = 0;          // the keys given outside the joins, a bit each
    std::uint64_t seen_in_join_ = 0;  // and in the join being read
};

// Text as the rows and friends.txt keep it: UTF-8, already cleaned and cut as they clean and
// cut what they show.
std::optional<std::wstring> shown_text(const std::string& value) {
    std::wstring text = text_from_utf8(value);
    if (text.empty() || utf8_from_text(text) != value || clean_shown_text(text) != text) return std::nullopt;
    return text;
}

bool Reader::read_target(Key key, const std::string& value, RowTarget& target) {
    const std::wstring name = text_from_utf8(value);
    if (key == Key::Tile || key == Key::FollowTile || key == Key::OnlyTile) {
        const Tile* tile = tile_named(name);
        if (!tile) return refuse("no such target");
        target.kind = RowTarget::Kind::Tile;
        target.tile = tile->target;
        return true;
    }
    if (!mod_name_problem(name).empty() || utf8_from_text(name) != value) return refuse("no modification's name");
    target.kind = RowTarget::Kind::OtherMod;
    target.mod = name;
    return true;
}

bool Reader::resolution_offered(const std::wstring& fragment) const {
    if (fragment == window_startup_fragment(width_, height_) || fragment == startup_default_fragment(width_, height_))
        return true;
    for (const ResolutionChoice& choice : offered_resolutions(width_, height_))
        if (choice.fragment == fragment) return true;
    return false;
}

bool Reader::read_launch(Key key, const std::string& value, LaunchOptions& options, std::wstring& fragment) {
    if (key == Key::Options || key == Key::FollowOptions) {
        // "-" and the letters of the options on, each once.
        if (value.empty() || value[0] != '-') return refuse("options that do not read");
        for (std::size_t i = 1; i < value.size(); ++i) {
            const char flag = value[i];
            bool* option = flag == 'w'   ? &options.windowed
                           : flag == 'i' ? &options.skip_intro
                           : flag == 'm' ? &options.multi_instance
                           : flag == 'n' ? &options.play_now
                                         : nullptr;
            if (!option || *option) return refuse("options that do not read");
            *option = true;
        }
        return true;
    }
    if (key == Key::Port || key == Key::FollowPort) {
        if (!decimal_number(value, 5)) return refuse("no port number");
        options.use_port = true;
        options.port = text_from_utf8(value);
        return true;
    }
    // The resolution: one of the fragments the window holds on this screen, or none at all
    // (the server window opened alone holds none).
    fragment = text_from_utf8(value);
    return fragment.empty() || resolution_offered(fragment) || refuse("a resolution this screen does not offer");
}

bool Reader::take(const std::string& key_name, const std::string& value) {
    const KeyName* named = nullptr;
    for (const KeyName& k : kKeys)
        if (key_name == k.name) named = &k;
    if (!named) return refuse("an unknown line");
    const Key key = named->key;
    const bool join_key = key >= Key::Tile;
    if (join_key != !handoff.joins.empty()) return refuse("a line out of its place");
    std::uint64_t& seen = join_key ? seen_in_join_ : seen_;
    if (bit(seen, key)) return refuse("a line given twice");
    seen |= std::uint64_t{1} << static_cast<int>(key);

    WatchHandoff& h = handoff;
    if (join_key) {
        HandedJoin& j = h.joins.back();
        CommandLineRequest& r = j.request;
        switch (key) {
            case Key::Tile:
            case Key::Mod: {
                if (bit(seen_in_join_, key == Key::Tile ? Key::Mod : Key::Tile)) return refuse("a second target");
                RowTarget target;
                if (!read_target(key, value, target)) return false;
                if (target.kind == RowTarget::Kind::Tile) r.target = target.tile;
                else r.other_mod = target.mod;
                return true;
            }
            case Key::Server: {
                const AddressReading address = read_server_address(text_from_utf8(value));
                if (!address.address) return refuse("no server address");
                r.join = ServerJoin{*address.address, L""};
                return true;
            }
            case Key::Password: {
                std::wstring password = text_from_utf8(value);
                const bool good = r.join && server_password_problem(password).empty();
                if (good) r.join->password = password;
                wipe(password);
                return good || refuse("a password the rule refuses, or one without its server");
            }
            case Key::Query: {
                const std::size_t colon = value.find(':');
                const auto ip = parse_dotted_ipv4(value.substr(0, colon));
                const auto port = colon == std::string::npos ? std::nullopt
                                                             : port_number(text_from_utf8(value.substr(colon + 1)));
                if (!ip || !*ip || !port) return refuse("no query address");
                j.server.query = Endpoint{*ip, *port};
                return true;
            }
            case Key::Name: {
                const std::optional<std::wstring> name = shown_text(value);
                if (!name) return refuse("a server's name that does not read");
                j.server.name = *name;
                return true;
            }
            default: return read_launch(key, value, r.options, r.resolution_fragment);
        }
    }
    if (key >= Key::FollowListUrl && key <= Key::FollowResolution && !h.follow)
        return refuse("a follow's line without its friend");
    switch (key) {
        case Key::WatchedMs: {
            const std::optional<unsigned long> ms = decimal_number(value, 9);
            if (!ms) return refuse("no watched time");
            h.watched_for_ms = *ms;
            return true;
        }
        case Key::Verify: {
            const std::optional<unsigned long> n = decimal_number(value, 4);
            if (!n || *n < 1 || *n > static_cast<unsigned long>(kMaxVerifySeconds)) return refuse("no verify seconds");
            h.settings.verify_seconds = static_cast<int>(*n);
            return true;
        }
        case Key::Reserved:
        case Key::Alert:
            if (value != "0" && value != "1") return refuse("no yes or no");
            (key == Key::Reserved ? h.settings.holds_reserved_slot : h.settings.alert_only) = value == "1";
            return true;
        case Key::Friend: {
            const std::optional<std::wstring> name = shown_text(value);
            if (!name) return refuse("no friend's name");
            h.friend_name = *name;
            return true;
        }
        case Key::FollowFriend: {
            const std::optional<Friend> watched = friend_of_line(value);
            if (!watched || value.find('\n') != std::string::npos) return refuse("no friend to follow");
            h.follow.emplace();
            h.follow->watched = *watched;
            return true;
        }
        case Key::FollowListUrl:
        case Key::ListUrl: {
            std::string base;
            if (!list_url_problem(text_from_utf8(value), &base).empty()) return refuse("no list address");
            (key == Key::ListUrl ? h.servers.list_url : h.follow->list_url) = base;
            return true;
        }
        case Key::FollowTile:
        case Key::FollowMod:
            if (h.follow->only.kind != RowTarget::Kind::None) return refuse("a second target");
            return read_target(key, value, h.follow->only);
        case Key::OnlyTile:
        case Key::OnlyMod: {
            if (h.servers.only) return refuse("a second target");
            RowTarget target;
            if (!read_target(key, value, target)) return false;
            h.servers.only = target;
            return true;
        }
        case Key::Masters:
            // "none" and a master together are a contradiction, as on the command line.
            if (value != "none" || h.servers.masters) return refuse("no masters' word");
            h.servers.masters.emplace();
            return true;
        case Key::Master: {
            if (bit(seen_, Key::Masters)) return refuse("a master beside none");
            const AddressReading address = read_server_address(text_from_utf8(value));
            if (!address.address || value.find(':') == std::string::npos) return refuse("no master's address");
            auto& masters = h.servers.masters;
            if (!masters) masters.emplace();
            if (masters->size() >= 16) return refuse("too many masters");
            masters->push_back(MasterAddress{narrowed_ascii(address.address->host), address.address->port});
            seen_ &= ~(std::uint64_t{1} << static_cast<int>(Key::Master));  // a master may come again
            return true;
        }
        default: return read_launch(key, value, h.follow->options, h.follow->resolution_fragment);
    }
}

bool Reader::finish() {
    WatchHandoff& h = handoff;
    if (h.joins.empty()) return refuse("no join");
    if (!join_has_target()) return false;
    for (std::size_t i = 0; i < h.joins.size(); ++i) {
        HandedJoin& j = h.joins[i];
        if (!j.request.join || j.server.query.port == 0) return refuse("a join without its server or query address");
        for (std::size_t k = 0; k < i; ++k)
            if (h.joins[k].server.query == j.server.query) return refuse("a server given twice");
        j.request.kind = CommandLineRequest::Kind::Play;
        j.request.when_free = h.settings;
    }
    if (h.follow && h.friend_name.empty()) return refuse("a follow without its friend");
    return true;
}

}  // namespace

HandoffReading read_handoff(const std::string& bytes, int screen_width, int screen_height) {
    Reader reader(screen_width, screen_height);
    const char* problem = nullptr;
    bool ended = false;
    std::size_t at = bytes.size() > kMaxHandoffBytes ? bytes.size() : 0;
    if (at) problem = "too long";
    for (bool first = true; at < bytes.size() && !problem; first = false) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            problem = "a line without its end";
            break;
        }
        std::string text = bytes.substr(at, end - at);
        at = end + 1;
        const std::size_t space = text.find(' ');
        if (text.size() > kMaxLine) problem = "a line too long";
        else if (ended) problem = "lines after the end";
        else if (first) problem = text == kFirstLine ? nullptr : "not a handoff of this version";
        else if (text == "end") ended = true;
        else if (text == "join") {
            if (reader.handoff.joins.size() >= kMaxWatchedServers) problem = "more joins than a watch holds";
            else if (!reader.begin_join()) problem = reader.problem;
        } else {
            std::optional<std::string> value =
                space == std::string::npos ? std::nullopt : percent_decoded(text.substr(space + 1));
            if (!value || !reader.take(text.substr(0, space), *value))
                problem = reader.problem ? reader.problem : "a line that does not read";
            if (value) wipe(*value);
        }
        wipe(text);
    }
    if (!problem && !ended) problem = "no end";
    if (!problem && !reader.finish()) problem = reader.problem;
    HandoffReading reading;
    if (problem) reading.problem = problem;
    else reading.handoff = std::move(reader.handoff);
    return reading;
}

}  // namespace varnhold

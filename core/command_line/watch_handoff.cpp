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
// As long as the server list's names and the friends' names a player sees.
constexpr std::size_t kMaxServerName = 256;
constexpr std::size_t kMaxFriendName = 64;
// Days of watching, in ms: a count past it is no watch this program ran.
constexpr unsigned long kMaxWatchedForMs = 999999999;

std::string encoded(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decoded(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = hex_digit(value[i + 1]);
        const int low = hex_digit(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

void line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += encoded(value);
    out += '\n';
}

void line(std::string& out, const char* key, const std::wstring& value) { line(out, key, utf8_from_text(value)); }

std::string flags_of(const LaunchOptions& options) {
    std::string flags;
    if (options.windowed) flags += 'w';
    if (options.skip_intro) flags += 'i';
    if (options.multi_instance) flags += 'm';
    if (options.play_now) flags += 'n';
    return flags.empty() ? "-" : flags;
}

void write_launch(std::string& out, const char* prefix, const LaunchOptions& options, const std::wstring& fragment) {
    const std::string p = prefix;
    line(out, (p + "options").c_str(), flags_of(options));
    if (options.use_port) line(out, (p + "port").c_str(), options.port);
    line(out, (p + "resolution").c_str(), fragment);
}

void write_target(std::string& out, const char* prefix, const RowTarget& target) {
    const std::string p = prefix;
    if (target.kind == RowTarget::Kind::Tile) line(out, (p + "tile").c_str(), std::wstring(tile_of(target.tile).name));
    else if (target.kind == RowTarget::Kind::OtherMod) line(out, (p + "mod").c_str(), target.mod);
}

std::string endpoint_text(const Endpoint& e) { return dotted_ipv4(e.ip) + ":" + std::to_string(e.port); }

}  // namespace

std::string write_handoff(const WatchHandoff& h) {
    std::string out = kFirstLine;
    out += '\n';
    line(out, "watched-ms", std::to_string(std::min<std::uint64_t>(h.watched_for_ms, kMaxWatchedForMs)));
    line(out, "verify", std::to_string(h.settings.verify_seconds));
    line(out, "reserved", std::string(h.settings.holds_reserved_slot ? "1" : "0"));
    line(out, "alert", std::string(h.settings.alert_only ? "1" : "0"));
    if (!h.friend_name.empty()) line(out, "friend", h.friend_name);
    if (h.follow) {
        line(out, "follow-friend", friend_line(h.follow->watched));
        if (h.follow->list_url) line(out, "follow-list-url", *h.follow->list_url);
        write_target(out, "follow-", h.follow->only);
        write_launch(out, "follow-", h.follow->options, h.follow->resolution_fragment);
    }
    if (h.servers.list_url) line(out, "list-url", *h.servers.list_url);
    if (h.servers.masters) {
        if (h.servers.masters->empty()) line(out, "masters", std::string("none"));
        for (const MasterAddress& m : *h.servers.masters) line(out, "master", m.host + ":" + std::to_string(m.port));
    }
    if (h.servers.only) write_target(out, "only-", *h.servers.only);
    for (const HandedJoin& j : h.joins) {
        out += "join\n";
        const CommandLineRequest& r = j.request;
        RowTarget target;
        if (r.other_mod.empty()) {
            target.kind = RowTarget::Kind::Tile;
            target.tile = r.target;
        } else {
            target.kind = RowTarget::Kind::OtherMod;
            target.mod = r.other_mod;
        }
        write_target(out, "", target);
        if (r.join) {
            line(out, "server", r.join->server.host + L":" + decimal_text(r.join->server.port));
            if (!r.join->password.empty()) {
                std::string password = utf8_from_text(r.join->password);
                line(out, "password", password);
                wipe(password);
            }
        }
        write_launch(out, "", r.options, r.resolution_fragment);
        line(out, "query", endpoint_text(j.server.query));
        if (!j.server.name.empty()) line(out, "name", j.server.name);
    }
    out += "end\n";
    return out;
}

namespace {

// One reading under way: the checks of each field, the first refusal kept.
class Reader {
public:
    Reader(int width, int height) : width_(width), height_(height) {}

    bool take(const std::string& key, const std::string& value);
    void begin_join() {
        handoff.joins.emplace_back();
        join_target_read_.push_back(false);
    }
    bool finish();

    WatchHandoff handoff;
    std::string problem;

private:
    bool refuse(const std::string& why) {
        if (problem.empty()) problem = why;
        return false;
    }
    std::optional<std::wstring> text_of(const std::string& value, std::size_t most, const char* what);
    bool read_target(const std::string& kind, const std::string& value, RowTarget& target);
    bool read_launch(const std::string& kind, const std::string& value, LaunchOptions& options, std::wstring& fragment);
    bool resolution_offered(const std::wstring& fragment) const;

    int width_;
    int height_;
    bool follow_target_ = false;
    bool follow_resolution_ = false;
    bool no_masters_ = false;
    std::vector<bool> join_target_read_;  // one for each join begun
};

std::optional<std::wstring> Reader::text_of(const std::string& value, std::size_t most, const char* what) {
    std::wstring text = text_from_utf8(value);
    if (utf8_from_text(text) != value) {
        refuse(std::string(what) + " is not UTF-8");
        return std::nullopt;
    }
    if (text.empty() || text.size() > most) {
        refuse(std::string(what) + " is empty or too long");
        return std::nullopt;
    }
    for (const wchar_t c : text)
        if (c < 0x20 || c == 0x7F) {
            refuse(std::string(what) + " holds a control character");
            return std::nullopt;
        }
    return text;
}

bool Reader::read_target(const std::string& kind, const std::string& value, RowTarget& target) {
    if (target.kind != RowTarget::Kind::None) return refuse("a second target");
    const std::wstring name = text_from_utf8(value);
    if (kind == "tile") {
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

bool Reader::read_launch(const std::string& kind, const std::string& value, LaunchOptions& options,
                         std::wstring& fragment) {
    if (kind == "options") {
        if (value == "-") return true;
        for (const char flag : value) {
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
    if (kind == "port") {
        if (options.use_port || !decimal_number(value, 5)) return refuse("no port number");
        options.use_port = true;
        options.port = text_from_utf8(value);
        return true;
    }
    // The resolution: one of the fragments the window holds on this screen.
    const std::wstring given = text_from_utf8(value);
    if (!fragment.empty() || !resolution_offered(given)) return refuse("a resolution this screen does not offer");
    fragment = given;
    return true;
}

bool is_launch_key(const std::string& key) { return key == "options" || key == "port" || key == "resolution"; }
bool is_target_key(const std::string& key) { return key == "tile" || key == "mod"; }

bool Reader::take(const std::string& key, const std::string& value) {
    WatchHandoff& h = handoff;
    const bool in_join = !h.joins.empty();
    if (in_join) {
        HandedJoin& j = h.joins.back();
        CommandLineRequest& r = j.request;
        if (is_target_key(key)) {
            if (join_target_read_.back()) return refuse("a second target");
            RowTarget target;
            if (!read_target(key, value, target)) return false;
            if (target.kind == RowTarget::Kind::Tile) r.target = target.tile;
            else r.other_mod = target.mod;
            join_target_read_.back() = true;
            return true;
        }
        if (key == "server") {
            if (r.join) return refuse("a second server");
            const AddressReading address = read_server_address(text_from_utf8(value));
            if (!address.address) return refuse("no server address");
            r.join = ServerJoin{*address.address, L""};
            return true;
        }
        if (key == "password") {
            if (!r.join || !r.join->password.empty()) return refuse("a password without its server");
            std::wstring password = text_from_utf8(value);
            if (password.empty() || !server_password_problem(password).empty()) {
                wipe(password);
                return refuse("a password the rule refuses");
            }
            r.join->password = std::move(password);
            return true;
        }
        if (is_launch_key(key)) return read_launch(key, value, r.options, r.resolution_fragment);
        if (key == "query") {
            const std::size_t colon = value.find(':');
            const std::optional<std::uint32_t> ip =
                colon == std::string::npos ? std::nullopt : parse_dotted_ipv4(value.substr(0, colon));
            const std::optional<std::uint16_t> port =
                colon == std::string::npos ? std::nullopt : port_number(text_from_utf8(value.substr(colon + 1)));
            if (!ip || *ip == 0 || !port || j.server.query.port != 0) return refuse("no query address");
            j.server.query = Endpoint{*ip, *port};
            return true;
        }
        if (key == "name") {
            if (!j.server.name.empty()) return refuse("a second name");
            const std::optional<std::wstring> name = text_of(value, kMaxServerName, "a server's name");
            if (!name) return false;
            j.server.name = *name;
            return true;
        }
        return refuse("an unknown line in a join: " + key);
    }
    if (key == "watched-ms") {
        const std::optional<unsigned long> ms = decimal_number(value, 9);
        if (!ms) return refuse("no watched time");
        h.watched_for_ms = *ms;
        return true;
    }
    if (key == "verify") {
        const std::optional<unsigned long> n = decimal_number(value, 4);
        if (!n || *n < 1 || *n > static_cast<unsigned long>(kMaxVerifySeconds)) return refuse("no verify seconds");
        h.settings.verify_seconds = static_cast<int>(*n);
        return true;
    }
    if (key == "reserved" || key == "alert") {
        if (value != "0" && value != "1") return refuse("no yes or no");
        (key == "reserved" ? h.settings.holds_reserved_slot : h.settings.alert_only) = value == "1";
        return true;
    }
    if (key == "friend") {
        const std::optional<std::wstring> name = text_of(value, kMaxFriendName, "a friend's name");
        if (!name || !h.friend_name.empty()) return refuse("no friend's name");
        h.friend_name = *name;
        return true;
    }
    if (key == "follow-friend") {
        const std::optional<Friend> watched = friend_of_line(value);
        if (!watched || h.follow || value.find('\n') != std::string::npos) return refuse("no friend to follow");
        h.follow.emplace();
        h.follow->watched = *watched;
        return true;
    }
    if (key.compare(0, 7, "follow-") == 0) {
        if (!h.follow) return refuse("a follow's line without its friend");
        const std::string rest = key.substr(7);
        if (rest == "list-url") {
            std::string base;
            if (h.follow->list_url || !list_url_problem(text_from_utf8(value), &base).empty())
                return refuse("no list address");
            h.follow->list_url = base;
            return true;
        }
        if (is_target_key(rest)) {
            follow_target_ = true;
            return read_target(rest, value, h.follow->only);
        }
        if (is_launch_key(rest)) {
            if (rest == "resolution") follow_resolution_ = true;
            return read_launch(rest, value, h.follow->options, h.follow->resolution_fragment);
        }
        return refuse("an unknown line of a follow: " + key);
    }
    if (key == "list-url") {
        std::string base;
        if (h.servers.list_url || !list_url_problem(text_from_utf8(value), &base).empty())
            return refuse("no list address");
        h.servers.list_url = base;
        return true;
    }
    if (key == "masters" || key == "master") {
        std::optional<std::vector<MasterAddress>>& masters = h.servers.masters;
        // "none" and a master together are a contradiction, as on the command line.
        if (key == "masters") {
            if (value != "none" || masters) return refuse("no masters' word");
            masters.emplace();
            no_masters_ = true;
            return true;
        }
        if (no_masters_) return refuse("a master beside none");
        const AddressReading address = read_server_address(text_from_utf8(value));
        if (!address.address || value.find(':') == std::string::npos) return refuse("no master's address");
        if (!masters) masters.emplace();
        if (masters->size() >= 16) return refuse("too many masters");
        masters->push_back(MasterAddress{narrowed_ascii(address.address->host), address.address->port});
        return true;
    }
    if (key == "only-tile" || key == "only-mod") {
        if (h.servers.only) return refuse("a second target of the servers");
        RowTarget target;
        if (!read_target(key.substr(5), value, target)) return false;
        h.servers.only = target;
        return true;
    }
    return refuse("an unknown line: " + key);
}

bool Reader::finish() {
    WatchHandoff& h = handoff;
    if (h.joins.empty()) return refuse("no join");
    for (std::size_t i = 0; i < h.joins.size(); ++i) {
        HandedJoin& j = h.joins[i];
        if (!join_target_read_[i]) return refuse("a join without its target");
        if (!j.request.join) return refuse("a join without its server");
        if (j.request.resolution_fragment.empty()) return refuse("a join without its resolution");
        if (j.server.query.port == 0) return refuse("a join without its query address");
        for (std::size_t k = 0; k < i; ++k)
            if (h.joins[k].server.query == j.server.query) return refuse("a server given twice");
        j.request.kind = CommandLineRequest::Kind::Play;
        j.request.when_free = h.settings;
    }
    if (h.follow && (!follow_target_ || !follow_resolution_ || h.friend_name.empty()))
        return refuse("a follow without its target, resolution or friend");
    return true;
}

}  // namespace

HandoffReading read_handoff(const std::string& bytes, int screen_width, int screen_height) {
    HandoffReading reading;
    if (bytes.size() > kMaxHandoffBytes) {
        reading.problem = "too long";
        return reading;
    }
    Reader reader(screen_width, screen_height);
    std::size_t at = 0;
    bool first = true;
    bool ended = false;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            reading.problem = "a line without its end";
            return reading;
        }
        std::string text = bytes.substr(at, end - at);
        at = end + 1;
        if (text.size() > kMaxLine) {
            reading.problem = "a line too long";
            return reading;
        }
        if (ended) {
            reading.problem = "lines after the end";
            return reading;
        }
        if (first) {
            if (text != kFirstLine) {
                reading.problem = "not a handoff of this version";
                return reading;
            }
            first = false;
            continue;
        }
        if (text == "end") {
            ended = true;
            continue;
        }
        if (text == "join") {
            if (reader.handoff.joins.size() >= kMaxWatchedServers) {
                reading.problem = "more joins than a watch holds";
                return reading;
            }
            reader.begin_join();
            continue;
        }
        const std::size_t space = text.find(' ');
        std::optional<std::string> value =
            space == std::string::npos ? std::nullopt : decoded(text.substr(space + 1));
        const bool taken = value && reader.take(text.substr(0, space), *value);
        if (value) wipe(*value);
        wipe(text);
        if (!taken) {
            reading.problem = reader.problem.empty() ? "a line that does not read" : reader.problem;
            return reading;
        }
    }
    if (!ended) {
        reading.problem = "no end";
        return reading;
    }
    if (!reader.finish()) {
        reading.problem = reader.problem;
        return reading;
    }
    reading.handoff = std::move(reader.handoff);
    return reading;
}

}  // namespace varnhold

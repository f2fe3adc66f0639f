// The readers of the command line's arguments' values, which the table of arguments in
// command_line.cpp names: each checks its value and takes it into the reading, or refuses
// it. Apart from the table so that command_line.cpp holds the table, the order the
// arguments are read in and the usage only.
#include "core/command_line/argument_readers.h"

#include <cstdint>

#include "core/game/resolution.h"
#include "core/servers/server_list_api.h"
#include "core/text.h"

namespace varnhold::command_line_reader {

namespace {

constexpr std::size_t kMaxMasters = 16;
constexpr std::uint16_t kDefaultMasterPort = 28910;

}  // namespace

std::optional<CommandLineRequest> read_help(Reading& r, const std::wstring&) {
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Help;
    request.text = command_line_usage(r.screen_width, r.screen_height);
    return request;
}

std::optional<CommandLineRequest> read_link(Reading& r, const std::wstring& link) {
    const LinkReading reading = read_server_link(link);
    if (!reading.link) return invalid_link(reading.problem, link);
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Play;
    request.link = link;
    request.resolution_fragment = window_startup_fragment(r.screen_width, r.screen_height);
    request.join = ServerJoin{reading.link->server, reading.link->password};
    request.target = Target::StockGame;
    if (!reading.link->mod.empty()) {
        // A link names a tile by its modification's folder; any other name is mods\NAME.
        if (const Tile* tile = tile_of_folder(reading.link->mod)) request.target = tile->target;
        else request.other_mod = reading.link->mod;
    }
    return request;
}

std::optional<CommandLineRequest> refuse_password_like(Reading&, const std::wstring&) {
    return invalid(L"Varnhold does not know the argument that starts with --password (not shown, as it may "
                   L"hold the password). Give the password as the argument after --password.",
                   valid_options());
}

std::optional<CommandLineRequest> read_play_target(Reading& r, const std::wstring& name) {
    const Tile* tile = tile_named(name);
    if (!tile) return invalid(quoted_as_is(name) + L" is not a target of --play.", valid_targets());
    r.request.target = tile->target;
    return std::nullopt;
}

std::optional<CommandLineRequest> read_resolution(Reading& r, const std::wstring& caption) {
    for (const ResolutionChoice& choice : offered_resolutions(r.screen_width, r.screen_height))
        if (caption == choice.caption) {
            r.request.resolution_fragment = choice.fragment;
            return std::nullopt;
        }
    return invalid(quoted_as_is(caption) + L" is not a resolution the window offers on this screen.",
                   valid_resolutions(r.screen_width, r.screen_height));
}

// What the edit box takes: 1 to 5 digits, any number they write.
std::optional<CommandLineRequest> read_port(Reading& r, const std::wstring& port) {
    if (!decimal_number(port, 5)) return invalid(quoted_as_is(port) + L" is not a port number.", kValidPort);
    r.request.options.use_port = true;
    r.request.options.port = port;
    return std::nullopt;
}

std::optional<CommandLineRequest> read_join(Reading& r, const std::wstring& server) {
    const AddressReading address = read_server_address(server);
    if (!address.address) return invalid(address.problem, kValidHost);
    r.server = address.address;
    return std::nullopt;
}

std::optional<CommandLineRequest> read_password(Reading& r, const std::wstring& password) {
    const std::wstring problem = server_password_problem(password);
    if (!problem.empty()) return invalid(problem, kValidPassword);
    r.password = password;
    return std::nullopt;
}

std::optional<CommandLineRequest> read_verify_seconds(Reading& r, const std::wstring& seconds) {
    const std::optional<unsigned long> n = decimal_number(seconds, 4);
    if (!n || *n < 1 || *n > static_cast<unsigned long>(kMaxVerifySeconds))
        return invalid(quoted_shown(seconds) + L" is not a number of seconds for --verify-seconds.", kValidSeconds);
    r.verify_seconds = static_cast<int>(*n);
    return std::nullopt;
}

// The watch's options: only with --when-free, which needs a server and never starts a second game.
std::optional<CommandLineRequest> check_watch(const Reading& r, bool has_server) {
    if (!r.when_free) {
        const wchar_t* alone = r.verify_seconds ? L"--verify-seconds"
                               : r.reserved_slot ? L"--reserved-slot"
                               : r.alert_only    ? L"--alert-only"
                                                 : nullptr;
        if (alone) return invalid(std::wstring(alone) + L" is given without --when-free, so there is no watch for it.",
                                  kValidWatch);
        return std::nullopt;
    }
    if (!has_server)
        return invalid(L"--when-free is given without --join HOST, so there is no server to watch.", kValidWatch);
    if (r.request.options.multi_instance)
        return invalid(L"--when-free and --multi are given together: a watch never starts a second game beside a "
                       L"running one.",
                       kValidWatch);
    return std::nullopt;
}

void finish_watch(const Reading& r, CommandLineRequest& request) {
    if (!r.when_free) return;
    WatchSettings settings;
    settings.holds_reserved_slot = r.reserved_slot;
    settings.alert_only = r.alert_only;
    if (r.verify_seconds) settings.verify_seconds = *r.verify_seconds;
    request.when_free = settings;
}

namespace {

// --servers TARGET: one of the six names (in any case, as a link's mod names), or the folder
// name of a modification. A modification named as a tile's folder is that tile.
std::optional<RowTarget> server_target(const std::wstring& name) {
    RowTarget target;
    const Tile* tile = nullptr;
    for (const Tile& named : kTiles)
        if (!tile && equal_ignoring_case(name, named.name)) tile = &named;
    if (!tile) {
        if (!mod_name_problem(name).empty()) return std::nullopt;
        tile = tile_of_folder(name);
    }
    if (tile) {
        target.kind = RowTarget::Kind::Tile;
        target.tile = tile->target;
    } else {
        target.kind = RowTarget::Kind::OtherMod;
        target.mod = name;
    }
    return target;
}

}  // namespace

std::optional<CommandLineRequest> read_server_target(Reading& r, const std::wstring& name) {
    if (name.empty()) return std::nullopt;
    r.request.servers.only = server_target(name);
    if (!r.request.servers.only)
        return invalid(quoted_shown(name) + L" is not a target of --servers.", valid_server_targets());
    return std::nullopt;
}

std::optional<CommandLineRequest> read_export_file(Reading& r, const std::wstring& file) {
    r.request.servers.file = file;
    return std::nullopt;
}

std::optional<CommandLineRequest> read_list_url(Reading& r, const std::wstring& url) {
    std::string base;
    const std::wstring problem = list_url_problem(url, &base);
    if (!problem.empty()) return invalid(problem, kValidListUrl);
    r.request.servers.list_url = base;
    return std::nullopt;
}

std::optional<CommandLineRequest> read_master(Reading& r, const std::wstring& value) {
    std::optional<std::vector<MasterAddress>>& masters = r.request.servers.masters;
    if (!masters) masters.emplace();
    if (value == L"none") r.no_masters = true;
    else {
        const AddressReading address = read_server_address(value);
        if (!address.address) return invalid(address.problem, kValidMaster);
        MasterAddress master;
        master.host = narrowed_ascii(address.address->host);
        master.port = value.find(L':') == std::wstring::npos ? kDefaultMasterPort : address.address->port;
        masters->push_back(master);
    }
    if (r.no_masters && !masters->empty())
        return invalid(L"--master none is given with a master server: give either.", kValidMaster);
    if (masters->size() > kMaxMasters)
        return invalid(L"--master is given more than " + decimal_text(kMaxMasters) + L" times.", kValidMaster);
    return std::nullopt;
}

}  // namespace varnhold::command_line_reader

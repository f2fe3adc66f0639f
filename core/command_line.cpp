#include "core/command_line.h"

#include <set>

#include "core/launcher_state.h"
#include "core/player_profile.h"
#include "core/resolution.h"

namespace varnhold {

const std::array<CommandLineTarget, 6> kCommandLineTargets = {{
    {L"bf2", Target::StockGame},
    {L"sf", Target::SpecialForces},
    {L"pr", Target::ProjectReality},
    {L"fh2", Target::ForgottenHope2},
    {L"opk2", Target::Peacekeeper2},
    {L"sandbox", Target::Sandbox},
}};

namespace {

enum class Option { Play, Resolution, Windowed, NoIntro, Multi, PlayNow, Port, Join, Password, RegisterLinks, UnregisterLinks };

struct OptionName {
    const wchar_t* name;
    Option option;
    bool takes_value;
};
const OptionName kOptions[] = {
    {L"--play", Option::Play, true},         {L"--resolution", Option::Resolution, true},
    {L"--windowed", Option::Windowed, false}, {L"--no-intro", Option::NoIntro, false},
    {L"--multi", Option::Multi, false},       {L"--play-now", Option::PlayNow, false},
    {L"--port", Option::Port, true},          {L"--join", Option::Join, true},
    {L"--password", Option::Password, true},  {L"--register-links", Option::RegisterLinks, false},
    {L"--unregister-links", Option::UnregisterLinks, false},
};

const wchar_t kSynopsis[] =
    L"Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] [--play-now] "
    L"[--port N]\r\n"
    L"Varnhold.exe --play TARGET --join HOST[:PORT] [--password TEXT] [--resolution WxH] [--windowed] "
    L"[--no-intro] [--multi] [--play-now]\r\n"
    L"Varnhold.exe \"bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\"\r\n"
    L"Varnhold.exe --register-links | --unregister-links";

// The link's mod names of the six tiles; any other name is a modification of mods\NAME.
struct LinkMod {
    const wchar_t* name;
    Target target;
};
const LinkMod kLinkMods[] = {
    {L"bf2", Target::StockGame},         {L"xpack", Target::SpecialForces}, {L"pr", Target::ProjectReality},
    {L"fh2", Target::ForgottenHope2},    {L"opk2", Target::Peacekeeper2},   {L"sandbox", Target::Sandbox},
};

const wchar_t kValidHost[] =
    L"HOST is a dotted IPv4 address or a DNS name (letters, digits, hyphens and dots, at most 253 characters); "
    L"PORT is 1 to 65535, 16567 when left out.";
const wchar_t kValidPassword[] =
    L"A server password is 1 to 64 characters of printable ASCII without spaces, quotes, apostrophes or '+'.";
const wchar_t kValidModName[] =
    L"NAME is bf2 (the same as none), xpack, pr, fh2, opk2, sandbox, or a modification installed in the game "
    L"folder's mods folder: 1 to 32 letters, digits, '_' or '-', and no device name such as CON, NUL or COM1.";
const wchar_t kMaskedPassword[] = L"***";

bool is_help(const std::wstring& a) { return a == L"--help" || a == L"/?"; }

const OptionName* find_option(const std::wstring& argument) {
    for (const OptionName& o : kOptions)
        if (argument == o.name) return &o;
    return nullptr;
}

// What the edit box takes: 1 to 5 digits, and only the ASCII ones (the game reads no others).
bool is_port(const std::wstring& text) {
    if (text.empty() || text.size() > 5) return false;
    for (wchar_t ch : text)
        if (ch < L'0' || ch > L'9') return false;
    return true;
}

// The resolution choices the window offers enabled on this screen, by caption, with the
// fragment a click on each one sets.
struct ResolutionChoice {
    std::wstring caption;
    std::wstring fragment;
};
std::vector<ResolutionChoice> offered_resolutions(int width, int height) {
    const ScreenChoices choices = screen_choices(width, height);
    std::vector<ResolutionChoice> offered;
    for (int i = 0; i < kPresetCount; ++i)
        if (choices.item_enabled[static_cast<std::size_t>(i)])
            offered.push_back({kPresets[static_cast<std::size_t>(i)].caption, preset_fragment(i)});
    if (choices.native_offered) offered.push_back({choices.native_caption, native_click_fragment(width, height)});
    return offered;
}

// What the window holds when nothing is clicked.
std::wstring startup_fragment(int width, int height) {
    return screen_choices(width, height).native_offered ? startup_default_fragment(width, height)
                                                        : std::wstring();
}

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring screen_text(int width, int height) {
    return std::to_wstring(width) + L"x" + std::to_wstring(height);
}

std::wstring valid_targets() {
    std::wstring t = L"Valid targets: ";
    for (std::size_t i = 0; i < kCommandLineTargets.size(); ++i)
        t += (i ? L", " : L"") + std::wstring(kCommandLineTargets[i].name);
    return t + L".";
}

std::wstring valid_options() {
    std::wstring t = L"Valid options: ";
    for (const OptionName& o : kOptions) t += std::wstring(o.name) + L", ";
    return t + L"--help, /?.";
}

std::wstring valid_resolutions(int width, int height) {
    std::wstring t = L"Valid resolutions on this screen (" + screen_text(width, height) + L"): ";
    const auto offered = offered_resolutions(width, height);
    for (std::size_t i = 0; i < offered.size(); ++i) t += (i ? L", " : L"") + offered[i].caption;
    return t + L".";
}

const wchar_t kValidPort[] = L"A port number is 1 to 5 digits (0 to 9), such as 16567.";

CommandLineRequest invalid(const std::wstring& problem, const std::wstring& valid) {
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::Invalid;
    r.text = L"Varnhold cannot follow its command line, so it starts nothing.\r\n\r\n" + problem + L"\r\n" +
             valid + L"\r\n\r\nUsage:\r\n" + kSynopsis + L"\r\nVarnhold.exe --help explains each option.";
    return r;
}

std::wstring link_refusal(const std::wstring& problem, const std::wstring& link) {
    return L"Varnhold cannot follow this link, so it starts nothing.\r\n\r\n" + problem + L"\r\n\r\nLink: " +
           masked_link(link) +
           L"\r\n\r\nAccepted: bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT], as the only argument. Other "
           L"fields are ignored.\r\n" +
           kValidHost + L"\r\n" + kValidModName + L"\r\nTEXT: " + kValidPassword;
}

CommandLineRequest invalid_link(const std::wstring& problem, const std::wstring& link) {
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::Invalid;
    r.text = link_refusal(problem, link);
    r.link = link;
    return r;
}

CommandLineRequest read_link(const std::wstring& link, int screen_width, int screen_height) {
    const LinkReading reading = read_server_link(link);
    if (!reading.link) return invalid_link(reading.problem, link);
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Play;
    request.link = link;
    request.resolution_fragment = startup_fragment(screen_width, screen_height);
    request.join = ServerJoin{reading.link->server, reading.link->password};
    request.target = Target::StockGame;
    if (!reading.link->mod.empty()) {
        const LinkMod* known = nullptr;
        for (const LinkMod& m : kLinkMods)
            if (equal_ignoring_case(reading.link->mod, m.name)) known = &m;
        if (known) request.target = known->target;
        else request.other_mod = reading.link->mod;
    }
    return request;
}

CommandLineRequest read_arguments(const std::vector<std::wstring>& arguments, int screen_width,
                                  int screen_height);

// The first program of the game folder that runs: the row's own, then every other program
// the launch table starts from the folder; null when none runs.
const wchar_t* game_program_running(const std::wstring& game_folder, const LaunchRow& row, System& system) {
    if (system.program_running(game_folder + L"\\" + row.program)) return row.program;
    std::set<std::wstring> asked{row.program};
    for (const LaunchRow& other : kLaunchTable) {
        if (!asked.insert(other.program).second) continue;
        if (system.program_running(game_folder + L"\\" + other.program)) return other.program;
    }
    return nullptr;
}

}  // namespace

std::wstring join_fragment(const ServerAddress& server, const std::wstring& password,
                           const std::optional<PlayerLogin>& login) {
    std::wstring fragment = L" +joinServer " + server.host + L" +port " + std::to_wstring(server.port);
    if (login) fragment += L" +playerName " + login->nick + L" +playerPassword " + login->password;
    if (!password.empty()) fragment += L" +password " + password;
    return fragment;
}

std::wstring command_line_usage(int screen_width, int screen_height) {
    std::wstring t = L"Usage:\r\n";
    t += kSynopsis;
    t += L"\r\n\r\nStarts TARGET as a click on its tile does, with the same choices, without "
         L"showing the window.\r\n\r\nTARGET:\r\n";
    for (const CommandLineTarget& target : kCommandLineTargets)
        t += L"  " + std::wstring(target.name) + L"\t" + target_title(target.target) + L"\r\n";
    t += L"\r\nOptions, each standing for a choice of the window:\r\n"
         L"  --resolution WxH\tthe resolution WxH. ";
    t += valid_resolutions(screen_width, screen_height);
    t += L"\r\n"
         L"\t\tWithout it, the resolution the window starts with.\r\n"
         L"  --windowed\t+fullscreen 0 (windowed mode)\r\n"
         L"  --no-intro\t+restart (no intro)\r\n"
         L"  --multi\t\t+multi (multi instance)\r\n"
         L"  --play-now\t+playNow (starts playing immediately)\r\n"
         L"  --port N\t+port with the port number N, 1 to 5 digits\r\n"
         L"\r\nJoining a server (in place of --port):\r\n"
         L"  --join HOST[:PORT]\t+joinServer HOST +port PORT. ";
    t += kValidHost;
    t += L"\r\n  --password TEXT\t+password TEXT, the server's password. ";
    t += kValidPassword;
    t += L"\r\n\tThe default profile of the game logs in when it holds its nick and password.\r\n"
         L"\r\nA link of a web server list, as the only argument:\r\n"
         L"  bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\r\n"
         L"  ";
    t += kValidModName;
    t += L"\r\n  --register-links\tVarnhold opens bf2:// links for this Windows user.\r\n"
         L"  --unregister-links\tit no longer does; a handler it replaced comes back.\r\n"
         L"\r\nVarnhold.exe --help or Varnhold.exe /? shows this text. Without arguments the window opens.";
    return t;
}

CommandLineRequest read_command_line(const std::vector<std::wstring>& arguments, int screen_width,
                                     int screen_height) {
    CommandLineRequest request;
    if (arguments.empty()) return request;
    for (const std::wstring& a : arguments)
        if (is_help(a)) {
            request.kind = CommandLineRequest::Kind::Help;
            request.text = command_line_usage(screen_width, screen_height);
            return request;
        }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The value of --password is a password even where it starts with "bf2:", and is
        // never quoted as a link (read_arguments takes it by the same rule).
        if (arguments[i] == L"--password" && i + 1 < arguments.size() && !find_option(arguments[i + 1])) {
            ++i;
            continue;
        }
        if (!is_server_link(arguments[i])) continue;
        if (arguments.size() == 1) return read_link(arguments[i], screen_width, screen_height);
        return invalid_link(L"A bf2:// link is given with other arguments; it comes alone.", arguments[i]);
    }
    request = read_arguments(arguments, screen_width, screen_height);
    // A refusal never shows the password, wherever in the command line it stood. The search
    // goes on after the mask it has written, which may hold the password itself ("***").
    const std::wstring mask = std::wstring(L"\"") + kMaskedPassword + L"\"";
    for (std::size_t i = 0; request.kind == CommandLineRequest::Kind::Invalid && i + 1 < arguments.size(); ++i) {
        if (arguments[i] != L"--password" || arguments[i + 1].empty()) continue;
        const std::wstring secret = L"\"" + arguments[i + 1] + L"\"";
        for (std::size_t at = request.text.find(secret); at != std::wstring::npos;
             at = request.text.find(secret, at + mask.size())) {
            request.text.replace(at, secret.size(), mask);
        }
    }
    return request;
}

namespace {

CommandLineRequest read_arguments(const std::vector<std::wstring>& arguments, int screen_width,
                                  int screen_height) {
    CommandLineRequest request;

    bool play = false;
    std::wstring first_option;  // for the refusal of options without --play
    std::set<Option> given;
    std::optional<ServerAddress> server;
    std::wstring password;
    request.resolution_fragment = startup_fragment(screen_width, screen_height);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        const OptionName* option = find_option(a);
        if (!option && equal_ignoring_case(a.substr(0, 10), L"--password"))
            return invalid(L"Varnhold does not know the argument that starts with --password (not shown, as it may "
                           L"hold the password). Give the password as the argument after --password.",
                           valid_options());
        if (!option) return invalid(L"Varnhold does not know the argument " + quoted(a) + L".", valid_options());
        if ((option->option == Option::RegisterLinks || option->option == Option::UnregisterLinks) &&
            arguments.size() > 1)
            return invalid(a + L" is given with other arguments; it comes alone.", valid_options());
        if (!given.insert(option->option).second)
            return invalid(a + L" is given more than once.", L"Give each option at most once.");
        std::wstring value;
        if (option->takes_value) {
            // An option in its place means the value was left out. A password may itself start
            // with "--": for it only an option's name does.
            const bool next = i + 1 < arguments.size();
            bool missing = !next || arguments[i + 1].compare(0, 2, L"--") == 0;
            if (option->option == Option::Password && next) missing = find_option(arguments[i + 1]) != nullptr;
            if (option->option == Option::Play && missing)
                return invalid(L"--play needs a target after it.", valid_targets());
            if (option->option == Option::Resolution && missing)
                return invalid(L"--resolution needs a resolution after it.",
                               valid_resolutions(screen_width, screen_height));
            if (option->option == Option::Port && missing)
                return invalid(L"--port needs a port number after it.", kValidPort);
            if (option->option == Option::Join && missing)
                return invalid(L"--join needs the server's address after it.", kValidHost);
            if (option->option == Option::Password && missing)
                return invalid(L"--password needs the server's password after it.", kValidPassword);
            value = arguments[++i];
        }
        if (option->option != Option::Play && first_option.empty()) first_option = a;
        switch (option->option) {
            case Option::Play: {
                const CommandLineTarget* target = nullptr;
                for (const CommandLineTarget& t : kCommandLineTargets)
                    if (value == t.name) target = &t;
                if (!target) return invalid(quoted(value) + L" is not a target of --play.", valid_targets());
                request.target = target->target;
                play = true;
                break;
            }
            case Option::Resolution: {
                const ResolutionChoice* choice = nullptr;
                const auto offered = offered_resolutions(screen_width, screen_height);
                for (const ResolutionChoice& c : offered)
                    if (value == c.caption) choice = &c;
                if (!choice)
                    return invalid(quoted(value) + L" is not a resolution the window offers on this screen.",
                                   valid_resolutions(screen_width, screen_height));
                request.resolution_fragment = choice->fragment;
                break;
            }
            case Option::Windowed: request.options.windowed = true; break;
            case Option::NoIntro: request.options.skip_intro = true; break;
            case Option::Multi: request.options.multi_instance = true; break;
            case Option::PlayNow: request.options.play_now = true; break;
            case Option::Port:
                if (!is_port(value)) return invalid(quoted(value) + L" is not a port number.", kValidPort);
                request.options.use_port = true;
                request.options.port = value;
                break;
            case Option::Join: {
                const AddressReading address = read_server_address(value);
                if (!address.address) return invalid(address.problem, kValidHost);
                server = address.address;
                break;
            }
            case Option::Password: {
                const std::wstring problem = server_password_problem(value);
                if (!problem.empty()) return invalid(problem, kValidPassword);
                password = value;
                break;
            }
            case Option::RegisterLinks:
                request.kind = CommandLineRequest::Kind::RegisterLinks;
                return request;
            case Option::UnregisterLinks:
                request.kind = CommandLineRequest::Kind::UnregisterLinks;
                return request;
        }
    }
    if (!password.empty() && !server)
        return invalid(L"--password is given without --join HOST, so there is no server to give it to.",
                       kValidHost);
    if (server && request.options.use_port)
        return invalid(L"--join and --port are given together: a join's port is the server's, given as --join "
                       L"HOST:PORT.",
                       kValidHost);
    if (!play)
        return invalid(first_option + L" is given without --play TARGET, so there is nothing to start.",
                       valid_targets());
    if (server) request.join = ServerJoin{*server, password};
    request.kind = CommandLineRequest::Kind::Play;
    return request;
}

}  // namespace

int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports) {
    if (state.game_folder.empty()) return kExitStartupFailed;
    state.resolution_fragment = request.resolution_fragment;
    if (!request.join) return launch(state, request.target, request.options, ports);

    const bool other = !request.other_mod.empty();
    const LaunchRow row = other ? other_mod_row(request.other_mod) : launch_row(request.target);
    if (other && !ports.files.folder_exists(state.game_folder + L"\\mods\\" + request.other_mod)) {
        ports.dialogs.message_box(link_refusal(L"The link names the modification " + quoted(request.other_mod) +
                                                   L", which is not installed: the game folder " + state.game_folder +
                                                   L" has no folder mods\\" + request.other_mod + L".",
                                               request.link),
                                  MessageKind::Error);
        return kExitInvalidCommandLine;
    }
    // The game would take no join, and the copies would swap archives under it: under any
    // of the folder's games, since every target copies over the same mods folders.
    if (!request.options.multi_instance) {
        if (const wchar_t* running = game_program_running(state.game_folder, row, ports.system)) {
            ports.dialogs.message_box(L"The game is running already (" + std::wstring(running) + L" in " +
                                          state.game_folder +
                                          L"), and a running game cannot join another server. Varnhold starts "
                                          L"nothing: close the game, then join again.",
                                      MessageKind::Error);
            return kExitGameRunning;
        }
    }
    LaunchOptions options = request.options;
    options.join = join_fragment(request.join->server, request.join->password,
                                 default_profile_login(ports.files, ports.system));
    return launch(state, row, options, ports);
}

}  // namespace varnhold

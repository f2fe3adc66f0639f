#include "core/command_line.h"

#include <cstdint>
#include <set>

#include "core/launcher_state.h"
#include "core/player_profile.h"
#include "core/resolution.h"
#include "core/server_files.h"

namespace varnhold {

// The order here is the order in the usage and in the lists of valid targets. --play compares
// these names exactly, while --servers ignores case, so "BF2" is a target of --servers but not of
// --play.
const std::array<CommandLineTarget, 6> kCommandLineTargets = {{
    {L"bf2", Target::StockGame},
    {L"sf", Target::SpecialForces},
    {L"pr", Target::ProjectReality},
    {L"fh2", Target::ForgottenHope2},
    {L"opk2", Target::Peacekeeper2},
    {L"sandbox", Target::Sandbox},
}};

namespace {

// Tells the rows of kOptions apart in the switch of read_arguments, and is what that function
// remembers to notice an option given twice. A new option needs a value here, a row in the table
// and a case in that switch.
enum class Option {
    Play, Resolution, Windowed, NoIntro, Multi, PlayNow, Port, Join, Password, RegisterLinks, UnregisterLinks,
    Servers, Export, ListUrl, Master
};

// What a command line does; each verb is one of the options, and every other option goes
// with one verb.
enum class Verb { Play, RegisterLinks, UnregisterLinks, Servers };

// Whether the argument after an option belongs to it. Required refuses the command line when no
// value follows; Optional takes the next argument unless that begins with "--"; None leaves the
// next argument to be read as an option of its own.
enum class Value { None, Required, Optional };

// What a refusal about an option lists as valid.
enum class Valid { Nothing, Targets, Resolutions, Port, Host, Password, ServerTargets, File, ListUrl, Master };

// The sections of the usage, in order.
enum class Section { Choices, Join, Links, Servers };

// One option: how the reader takes it and how the usage explains it.
struct OptionRow {
    // Compared exactly, case included, by find_option, and printed as it stands in refusals and in
    // the list of valid options.
    const wchar_t* name;
    Option option;
    Verb verb;         // the verb it is or goes with
    // True where the option is itself what the command line does. The others are remembered by the
    // verb they go with, so that read_arguments can refuse one given beside the wrong verb.
    bool is_verb;
    Value value;
    // Whether a second use is accepted; --master is the one row that sets it, and its uses add up
    // to a list.
    bool repeatable;
    // Null in the rows whose value is not Required, where it is never read.
    const wchar_t* missing;  // the refusal when a required value is left out
    Valid valid;             // listed after a refusal of its value
    Section section;
    // The usage's line after "  ", if it has one; the valid values follow it where
    // `usage_lists_valid`.
    const wchar_t* usage;
    // Makes the usage put valid_text(valid) straight after `usage`, on the same line, which is why
    // such a usage line ends in a space.
    bool usage_lists_valid;
    const wchar_t* usage_more;  // the usage's next line, if any
};
// Rows of one section must stay together: the usage writes a heading whenever the section differs
// from the row before, so a stray row would print its heading twice. A row without a usage line,
// such as --play or --export, appears in the usage through the synopsis or another row's text
// instead.
const OptionRow kOptions[] = {
    {L"--play", Option::Play, Verb::Play, true, Value::Required, false, L"--play needs a target after it.",
     Valid::Targets, Section::Choices, nullptr, false, nullptr},
    {L"--resolution", Option::Resolution, Verb::Play, false, Value::Required, false,
     L"--resolution needs a resolution after it.", Valid::Resolutions, Section::Choices,
     L"--resolution WxH\tthe resolution WxH. ", true, L"\t\tWithout it, the resolution the window starts with."},
    {L"--windowed", Option::Windowed, Verb::Play, false, Value::None, false, nullptr, Valid::Nothing,
     Section::Choices, L"--windowed\t+fullscreen 0 (windowed mode)", false, nullptr},
    {L"--no-intro", Option::NoIntro, Verb::Play, false, Value::None, false, nullptr, Valid::Nothing,
     Section::Choices, L"--no-intro\t+restart (no intro)", false, nullptr},
    {L"--multi", Option::Multi, Verb::Play, false, Value::None, false, nullptr, Valid::Nothing, Section::Choices,
     L"--multi\t\t+multi (multi instance)", false, nullptr},
    {L"--play-now", Option::PlayNow, Verb::Play, false, Value::None, false, nullptr, Valid::Nothing,
     Section::Choices, L"--play-now\t+playNow (starts playing immediately)", false, nullptr},
    {L"--port", Option::Port, Verb::Play, false, Value::Required, false, L"--port needs a port number after it.",
     Valid::Port, Section::Choices, L"--port N\t+port with the port number N, 1 to 5 digits", false, nullptr},
    {L"--join", Option::Join, Verb::Play, false, Value::Required, false,
     L"--join needs the server's address after it.", Valid::Host, Section::Join,
     L"--join HOST[:PORT]\t+joinServer HOST +port PORT. ", true, nullptr},
    {L"--password", Option::Password, Verb::Play, false, Value::Required, false,
     L"--password needs the server's password after it.", Valid::Password, Section::Join,
     L"--password TEXT\t+password TEXT, the server's password. ", true,
     L"\tThe default profile of the game logs in when it holds its nick and password."},
    {L"--register-links", Option::RegisterLinks, Verb::RegisterLinks, true, Value::None, false, nullptr,
     Valid::Nothing, Section::Links, L"--register-links\tVarnhold opens bf2:// links for this Windows user.", false,
     nullptr},
    {L"--unregister-links", Option::UnregisterLinks, Verb::UnregisterLinks, true, Value::None, false, nullptr,
     Valid::Nothing, Section::Links, L"--unregister-links\tit no longer does; a handler it replaced comes back.",
     false, nullptr},
    // The usage box has room for a few lines more: the server list's options share one.
    {L"--servers", Option::Servers, Verb::Servers, true, Value::Optional, false, nullptr, Valid::ServerTargets,
     Section::Servers,
     L"--servers [TARGET]\tthe live servers (only TARGET's: a target above or a modification's folder name) in a "
     L"window, or to FILE as JSON; --list-url and --master replace the list and the masters (--master none: none).",
     false, nullptr},
    {L"--export", Option::Export, Verb::Servers, false, Value::Required, false,
     L"--export needs the name of the file to write after it.", Valid::File, Section::Servers, nullptr, false,
     nullptr},
    {L"--list-url", Option::ListUrl, Verb::Servers, false, Value::Required, false,
     L"--list-url needs the server list's address after it.", Valid::ListUrl, Section::Servers, nullptr, false,
     nullptr},
    {L"--master", Option::Master, Verb::Servers, false, Value::Required, true,
     L"--master needs a master server's address, or none, after it.", Valid::Master, Section::Servers, nullptr,
     false, nullptr},
};

// The verbs' forms, in the order the usage gives them.
const wchar_t kSynopsis[] =
    L"Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] [--play-now] "
    L"[--port N]\r\n"
    L"Varnhold.exe --play TARGET --join HOST[:PORT] [--password TEXT] [--resolution WxH] [--windowed] "
    L"[--no-intro] [--multi] [--play-now]\r\n"
    L"Varnhold.exe \"bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\"\r\n"
    L"Varnhold.exe --register-links | --unregister-links\r\n"
    L"Varnhold.exe --servers [TARGET] [--export FILE] [--list-url URL] [--master HOST[:PORT]]...";

// The link's mod names of the six tiles; any other name is a modification of mods\NAME.
struct LinkMod {
    // Compared ignoring case, both for a link's mod field and for the value of --servers.
    const wchar_t* name;
    Target target;
};
// These differ from the names in kCommandLineTargets in one place: Special Forces is "xpack" in a
// link and "sf" on the command line. --servers looks in both tables and so takes either.
const LinkMod kLinkMods[] = {
    {L"bf2", Target::StockGame},         {L"xpack", Target::SpecialForces}, {L"pr", Target::ProjectReality},
    {L"fh2", Target::ForgottenHope2},    {L"opk2", Target::Peacekeeper2},   {L"sandbox", Target::Sandbox},
};

// Shown after a refused --join, in the usage and under a refused link. It describes rules that
// read_server_address applies, so a change there has to be repeated in this text.
const wchar_t kValidHost[] =
    L"HOST is a dotted IPv4 address or a DNS name (letters, digits, hyphens and dots, at most 253 characters); "
    L"PORT is 1 to 65535, 16567 when left out.";
const wchar_t kValidPassword[] =
    L"A server password is 1 to 64 characters of printable ASCII without spaces, quotes, apostrophes or '+'.";
const wchar_t kValidModName[] =
    L"NAME is bf2 (the same as none), xpack, pr, fh2, opk2, sandbox, or a modification installed in the game "
    L"folder's mods folder: 1 to 32 letters, digits, '_' or '-', and no device name such as CON, NUL or COM1.";
// Written between quotes in place of the password when a refusal would quote it.
const wchar_t kMaskedPassword[] = L"***";

// An exact comparison, so "--HELP" is no request for help and ends up as an unknown argument.
bool is_help(const std::wstring& a) { return a == L"--help" || a == L"/?"; }

// Null when the argument is no option. The pointer leads into the constant table, so callers may
// keep it; read_arguments holds two of them until its last checks.
const OptionRow* find_option(const std::wstring& argument) {
    for (const OptionRow& o : kOptions)
        if (argument == o.name) return &o;
    return nullptr;
}

// What the edit box takes: 1 to 5 digits, and only the ASCII ones (the game reads no others).
bool is_port(const std::wstring& text) {
    // The number's size is not checked, just its length: "0" and "99999" both pass, and "123456"
    // fails on its six characters.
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
// Presets come first, in their own order, then the screen's native size if the window offers it.
// The same list decides what --resolution accepts and what its refusal names, so the two cannot
// disagree. It may be empty.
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
    // Empty when the native size is not offered, so that a command line without --resolution then
    // adds no resolution to the launch.
    return screen_choices(width, height).native_offered ? startup_default_fragment(width, height)
                                                        : std::wstring();
}

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring screen_text(int width, int height) {
    return std::to_wstring(width) + L"x" + std::to_wstring(height);
}

// Gives "Valid targets: bf2, sf, pr, fh2, opk2, sandbox." The separator goes before each name but
// the first.
std::wstring valid_targets() {
    std::wstring t = L"Valid targets: ";
    for (std::size_t i = 0; i < kCommandLineTargets.size(); ++i)
        t += (i ? L", " : L"") + std::wstring(kCommandLineTargets[i].name);
    return t + L".";
}

// The help switches have no row in the table, since read_command_line handles them before the
// options are looked at; they are added by hand at the end, which also uses up the last comma.
std::wstring valid_options() {
    std::wstring t = L"Valid options: ";
    for (const OptionRow& o : kOptions) t += std::wstring(o.name) + L", ";
    return t + L"--help, /?.";
}

// Takes the screen's size because the offer depends on it: a caption accepted on one screen can be
// refused on another.
std::wstring valid_resolutions(int width, int height) {
    std::wstring t = L"Valid resolutions on this screen (" + screen_text(width, height) + L"): ";
    const auto offered = offered_resolutions(width, height);
    for (std::size_t i = 0; i < offered.size(); ++i) t += (i ? L", " : L"") + offered[i].caption;
    return t + L".";
}

const wchar_t kValidPort[] = L"A port number is 1 to 5 digits (0 to 9), such as 16567.";
const wchar_t kValidFile[] = L"FILE names the file to write, such as servers.json or C:\\Lists\\servers.json.";
const wchar_t kValidListUrl[] =
    L"URL starts with http:// or https://, then a HOST as for a server and an optional :PORT and path, in printable "
    L"ASCII without spaces, '?', '#' or '@', at most 512 characters.";
const wchar_t kValidMaster[] =
    L"HOST is a dotted IPv4 address or a DNS name (letters, digits, hyphens and dots, at most 253 characters); "
    L"PORT is 1 to 65535, 28910 when left out. --master none, alone, asks no master server; at most 16 masters.";

std::wstring valid_server_targets() {
    std::wstring t = L"Valid targets of --servers: ";
    for (const CommandLineTarget& target : kCommandLineTargets) t += std::wstring(target.name) + L", ";
    return t + L"or the folder name of a modification in the game folder's mods folder (1 to 32 letters, digits, "
               L"'_' or '-').";
}

// The screen's size matters to Resolutions alone. The switch has no default, so a compiler that
// warns about unhandled enumerators can point at a value added to Valid but not here; the return
// after it covers a value outside the enumeration.
std::wstring valid_text(Valid valid, int screen_width, int screen_height) {
    switch (valid) {
        case Valid::Nothing: return L"";
        case Valid::Targets: return valid_targets();
        case Valid::Resolutions: return valid_resolutions(screen_width, screen_height);
        case Valid::Port: return kValidPort;
        case Valid::Host: return kValidHost;
        case Valid::Password: return kValidPassword;
        case Valid::ServerTargets: return valid_server_targets();
        case Valid::File: return kValidFile;
        case Valid::ListUrl: return kValidListUrl;
        case Valid::Master: return kValidMaster;
    }
    return L"";
}

// Builds the refusal of an ordinary command line: the problem, what would have been valid, then
// the synopsis. `problem` may quote the player's arguments, and a password among them is masked
// later by read_command_line, so a refusal has to pass through there before it is shown.
CommandLineRequest invalid(const std::wstring& problem, const std::wstring& valid) {
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::Invalid;
    r.text = L"Varnhold cannot follow its command line, so it starts nothing.\r\n\r\n" + problem + L"\r\n" +
             valid + L"\r\n\r\nUsage:\r\n" + kSynopsis + L"\r\nVarnhold.exe --help explains each option.";
    return r;
}

// Also used by play_from_command_line, which learns only at launch that a link's modification is
// not installed. The link goes through masked_link before it is put into the text.
std::wstring link_refusal(const std::wstring& problem, const std::wstring& link) {
    return L"Varnhold cannot follow this link, so it starts nothing.\r\n\r\n" + problem + L"\r\n\r\nLink: " +
           masked_link(link) +
           L"\r\n\r\nAccepted: bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT], as the only argument. Other "
           L"fields are ignored.\r\n" +
           kValidHost + L"\r\n" + kValidModName + L"\r\nTEXT: " + kValidPassword;
}

// `link` in the request is the link as it was given, not the masked one in the text, so a caller
// must not show that field as it is.
CommandLineRequest invalid_link(const std::wstring& problem, const std::wstring& link) {
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::Invalid;
    r.text = link_refusal(problem, link);
    r.link = link;
    return r;
}

// A link becomes a Play request that carries a join. The options keep their defaults, as a link
// has no fields for them here, and the resolution is the one the window would start with.
CommandLineRequest read_link(const std::wstring& link, int screen_width, int screen_height) {
    const LinkReading reading = read_server_link(link);
    if (!reading.link) return invalid_link(reading.problem, link);
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Play;
    request.link = link;
    request.resolution_fragment = startup_fragment(screen_width, screen_height);
    request.join = ServerJoin{reading.link->server, reading.link->password};
    // The answer for a link without a mod field. It also stays in place when the name is no
    // tile's, so whoever reads the request must look at other_mod before target.
    request.target = Target::StockGame;
    if (!reading.link->mod.empty()) {
        // With mod=XPACK the loop finds the row "xpack" and the target becomes SpecialForces. With
        // mod=mymod no row matches and the name goes to other_mod; whether its folder exists is
        // asked in play_from_command_line, as no ports are at hand here.
        const LinkMod* known = nullptr;
        for (const LinkMod& m : kLinkMods)
            if (equal_ignoring_case(reading.link->mod, m.name)) known = &m;
        if (known) request.target = known->target;
        else request.other_mod = reading.link->mod;
    }
    return request;
}

// Declared ahead because read_command_line calls it, while the definition stands further down with
// its helpers. Both unnamed namespaces of this file are the same one, so this names that very
// function.
CommandLineRequest read_arguments(const std::vector<std::wstring>& arguments, int screen_width,
                                  int screen_height);

// The first program of the game folder that runs: the row's own, then every other program
// the launch table starts from the folder; null when none runs.
const wchar_t* game_program_running(const std::wstring& game_folder, const LaunchRow& row, System& system) {
    // The row's own program is asked about first, so that it is the one named in the message when
    // several are running.
    if (system.program_running(game_folder + L"\\" + row.program)) return row.program;
    // Rows of the launch table can share a program. The set starts with the one already asked
    // about, and an insertion that adds nothing skips the row, so no name is looked up twice.
    std::set<std::wstring> asked{row.program};
    for (const LaunchRow& other : kLaunchTable) {
        if (!asked.insert(other.program).second) continue;
        if (system.program_running(game_folder + L"\\" + other.program)) return other.program;
    }
    return nullptr;
}

}  // namespace

// Every piece begins with a space, so the result can be appended to other arguments as it is.
// Server HOST, port 16567, no login and password abc give " +joinServer HOST +port 16567 +password
// abc". Nothing is quoted here: a space or a '+' in the password would split it into further
// arguments, which is why the password rule forbids both.
std::wstring join_fragment(const ServerAddress& server, const std::wstring& password,
                           const std::optional<PlayerLogin>& login) {
    std::wstring fragment = L" +joinServer " + server.host + L" +port " + std::to_wstring(server.port);
    // The login is the player's own account, kept apart from +password, which is the server's.
    // Without a login both of its arguments are left out.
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
    // Empty before the first row, and an empty optional differs from any section, so the first row
    // with a usage line gets its heading too.
    std::optional<Section> section;
    for (const OptionRow& o : kOptions) {
        if (!o.usage) continue;
        if (o.section != section) {
            section = o.section;
            switch (o.section) {
                case Section::Choices: t += L"\r\nOptions, each standing for a choice of the window:\r\n"; break;
                case Section::Join: t += L"\r\nJoining a server (in place of --port):\r\n"; break;
                case Section::Links:
                    // The two spaces at the end indent the text on mod names, which follows as a
                    // line of its own. No valid_text call adds it, because no option takes a mod
                    // name by that rule.
                    t += L"\r\nA link of a web server list, as the only argument:\r\n"
                         L"  bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\r\n  ";
                    t += kValidModName;
                    t += L"\r\n";
                    break;
                case Section::Servers: t += L"\r\nThe server list, for scripts:\r\n"; break;
            }
        }
        t += L"  " + std::wstring(o.usage);
        if (o.usage_lists_valid) t += valid_text(o.valid, screen_width, screen_height);
        t += L"\r\n";
        // Written without the leading two spaces that `usage` gets; the text in the table brings
        // its own tabs.
        if (o.usage_more) t += std::wstring(o.usage_more) + L"\r\n";
    }
    t += L"\r\nVarnhold.exe --help or Varnhold.exe /? shows this text. Without arguments the window opens.";
    return t;
}

// The order of the stages matters. Help is looked for among all the arguments first, so it answers
// even a line that is otherwise wrong; links come next, because read_arguments would call one an
// unknown argument.
CommandLineRequest read_command_line(const std::vector<std::wstring>& arguments, int screen_width,
                                     int screen_height) {
    CommandLineRequest request;
    // No arguments leave the request at its defaults, which is the plain opening of the window.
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
            // Steps over the value, and the loop's own increment then goes on behind it. When an
            // option's name follows --password the value counts as missing, nothing is skipped,
            // and read_arguments refuses the line.
            ++i;
            continue;
        }
        if (!is_server_link(arguments[i])) continue;
        // A link is accepted only as the sole argument. Beside anything else it is refused,
        // whichever of the arguments comes first, since its fields and the options could
        // contradict each other.
        if (arguments.size() == 1) return read_link(arguments[i], screen_width, screen_height);
        return invalid_link(L"A bf2:// link is given with other arguments; it comes alone.", arguments[i]);
    }
    request = read_arguments(arguments, screen_width, screen_height);
    // A refusal never shows the password, wherever in the command line it stood. The search
    // goes on after the mask it has written, which may hold the password itself ("***").
    const std::wstring mask = std::wstring(L"\"") + kMaskedPassword + L"\"";
    // The loop runs for refusals alone; other kinds keep the password they need for the join. Each
    // --password is looked at, not just the first, because a line that repeats the option is
    // itself refused.
    for (std::size_t i = 0; request.kind == CommandLineRequest::Kind::Invalid && i + 1 < arguments.size(); ++i) {
        if (arguments[i] != L"--password" || arguments[i + 1].empty()) continue;
        // The password is searched for with its quotes, so that a short one such as "a" does not
        // blank letters all over the message. For --password abc abc, the second abc is refused as
        // an unknown argument in quotes, and the text then shows "***" there.
        const std::wstring secret = L"\"" + arguments[i + 1] + L"\"";
        for (std::size_t at = request.text.find(secret); at != std::wstring::npos;
             at = request.text.find(secret, at + mask.size())) {
            request.text.replace(at, secret.size(), mask);
        }
    }
    return request;
}

namespace {

bool is_ascii_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// --servers TARGET: one of the six names (in any case, as a link's mod names), or the folder
// name of a modification. A modification named as a tile's link name is that tile.
std::optional<RowTarget> read_server_target(const std::wstring& name) {
    RowTarget target;
    // "SF" is found here, "xpack" in the link names below, and both give the Special Forces tile.
    // These names come before the check of the folder name, so a modification folder called sf
    // cannot be reached by its name.
    for (const CommandLineTarget& t : kCommandLineTargets)
        if (equal_ignoring_case(name, t.name)) {
            target.kind = RowTarget::Kind::Tile;
            target.tile = t.target;
            return target;
        }
    // Empty means that the name is fit to be a folder under mods. Whether such a folder exists is
    // not asked here.
    if (!mod_name_problem(name).empty()) return std::nullopt;
    for (const LinkMod& m : kLinkMods)
        if (equal_ignoring_case(name, m.name)) {
            target.kind = RowTarget::Kind::Tile;
            target.tile = m.target;
            return target;
        }
    target.kind = RowTarget::Kind::OtherMod;
    target.mod = name;
    return target;
}

// Keeps the low byte of each character, so it needs text known to be ASCII. list_url_problem
// checks its characters before calling; a master's host has passed read_server_address.
std::string ascii(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

// The limits and the default port are also written out as text in kValidListUrl and kValidMaster;
// a change here must be made there as well.
constexpr std::size_t kMaxListUrlLength = 512;
constexpr std::size_t kMaxMasters = 16;
constexpr std::uint16_t kDefaultMasterPort = 28910;

// --list-url: an http:// or https:// address of printable ASCII whose host passes the same
// check as a server's, as the API's base URL (ending in '/'). What is wrong, or empty.
std::wstring list_url_problem(const std::wstring& url, std::string* base) {
    const std::wstring shown = quoted(shown_value(url));
    std::size_t scheme = 0;
    if (url.size() >= 7 && equal_ignoring_case(url.substr(0, 7), L"http://")) scheme = 7;
    else if (url.size() >= 8 && equal_ignoring_case(url.substr(0, 8), L"https://")) scheme = 8;
    if (!scheme) return L"The server list's address " + shown + L" does not start with http:// or https://.";
    if (url.size() > kMaxListUrlLength)
        return L"The server list's address is longer than " + std::to_wstring(kMaxListUrlLength) + L" characters.";
    for (wchar_t c : url)
        if (c <= L' ' || c > L'~' || c == L'?' || c == L'#' || c == L'@' || c == L'\\')
            return L"The server list's address " + shown +
                   L" holds a space, a '?', a '#', a '@', a backslash or a character outside printable ASCII.";
    // The search starts behind the scheme, whose own slashes would otherwise end the host at once.
    // What lies between there and the next slash, or the end, is the host with its optional port.
    const std::size_t slash = url.find(L'/', scheme);
    const std::wstring authority = url.substr(scheme, slash == std::wstring::npos ? std::wstring::npos : slash - scheme);
    const std::size_t colon = authority.find(L':');
    // Without a colon this is the whole of `authority`, since substr takes npos as "to the end". A
    // second colon stays in the port and fails the digit check there.
    const std::wstring host = authority.substr(0, colon);
    const std::wstring problem = host_problem(host);
    if (!problem.empty()) return problem;
    if (colon != std::wstring::npos) {
        const std::wstring port = authority.substr(colon + 1);
        unsigned long value = 0;
        // At most five digits keep the number small: 99999 is the largest that can still count as
        // good, and the range check then refuses it. Longer text is walked through as well, but
        // `good` is false by then, so the value no longer matters. Leading zeros pass, so 00080 is
        // 80.
        bool good = !port.empty() && port.size() <= 5;
        for (wchar_t c : port) {
            if (!is_ascii_digit(c)) good = false;
            else value = value * 10 + static_cast<unsigned long>(c - L'0');
        }
        if (!good || value < 1 || value > 65535)
            return L"The server list's port " + quoted(shown_value(port)) + L" is not a number from 1 to 65535.";
    }
    *base = ascii(url);
    if (slash == std::wstring::npos || base->back() != '/') *base += '/';
    return L"";
}

// One pass reads the arguments and refuses what is wrong by itself; the rules between options come
// after the loop, so their order on the line does not decide what is accepted. The caller passes
// at least one argument, and no help switch or link outside a password's place.
CommandLineRequest read_arguments(const std::vector<std::wstring>& arguments, int screen_width,
                                  int screen_height) {
    CommandLineRequest request;

    // Holds Play, Servers, both or neither once the loop is done. The two link verbs return from
    // within the loop.
    std::set<Verb> verbs;
    std::wstring first_option;  // the first option that is no verb, for the refusals that name one
    // With first_servers_option, keeps the first option of its verb that is not the verb itself,
    // so that a refusal can name one the player typed.
    const OptionRow* first_play_option = nullptr;
    const OptionRow* first_servers_option = nullptr;
    std::set<Option> given;
    std::optional<ServerAddress> server;
    std::wstring password;
    // Collected apart and copied into the request only where the line turns out to be about the
    // server list. An unset `masters` means that no --master was given; a set but empty one means
    // that no master is to be asked.
    ServerExportRequest servers;
    bool no_masters = false;
    request.resolution_fragment = startup_fragment(screen_width, screen_height);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        const OptionRow* option = find_option(a);
        // "--password" is ten characters long, so this catches forms such as --password=abc or
        // --PASSWORD, which are no option's name. They must be caught before the next refusal,
        // which would quote the argument as it stands.
        if (!option && equal_ignoring_case(a.substr(0, 10), L"--password"))
            return invalid(L"Varnhold does not know the argument that starts with --password (not shown, as it may "
                           L"hold the password). Give the password as the argument after --password.",
                           valid_options());
        if (!option) return invalid(L"Varnhold does not know the argument " + quoted(a) + L".", valid_options());
        // Stands before the check for repeats, so --register-links given twice is told to come
        // alone. It also lets the two cases in the switch return at once: nothing else can be on
        // the line.
        if ((option->option == Option::RegisterLinks || option->option == Option::UnregisterLinks) &&
            arguments.size() > 1)
            return invalid(a + L" is given with other arguments; it comes alone.", valid_options());
        // The insertion reports false when the option was there already. Each option is counted
        // before its value is read, so a repeat is refused even when its value is missing.
        if (!given.insert(option->option).second && !option->repeatable)
            return invalid(a + L" is given more than once.", L"Give each option at most once.");
        std::wstring value;
        const bool next = i + 1 < arguments.size();
        if (option->value == Value::Required) {
            // An option in its place means the value was left out. A password may itself start
            // with "--": for it only an option's name does.
            bool missing = !next || arguments[i + 1].compare(0, 2, L"--") == 0;
            // By this rule --password --abc gives the password "--abc", while --password --port is
            // a missing value. The skip in read_command_line tests the same thing; if the two
            // parted, a password could be taken for a link.
            if (option->option == Option::Password && next) missing = find_option(arguments[i + 1]) != nullptr;
            if (missing) return invalid(option->missing, valid_text(option->valid, screen_width, screen_height));
            // Moves past the value, so the next turn of the loop does not read it as an option.
            value = arguments[++i];
        } else if (option->value == Value::Optional && next && arguments[i + 1].compare(0, 2, L"--") != 0) {
            value = arguments[++i];
        }
        if (option->is_verb) verbs.insert(option->verb);
        else {
            if (first_option.empty()) first_option = a;
            // A reference to whichever pointer serves the option's verb, so the assignment below
            // fills that one and leaves an earlier find alone.
            const OptionRow*& first = option->verb == Verb::Servers ? first_servers_option : first_play_option;
            if (!first) first = option;
        }
        switch (option->option) {
            case Option::Play: {
                const CommandLineTarget* target = nullptr;
                for (const CommandLineTarget& t : kCommandLineTargets)
                    if (value == t.name) target = &t;
                if (!target) return invalid(quoted(value) + L" is not a target of --play.", valid_targets());
                request.target = target->target;
                break;
            }
            case Option::Resolution: {
                const ResolutionChoice* choice = nullptr;
                const auto offered = offered_resolutions(screen_width, screen_height);
                // The caption has to match exactly as the window writes it; the refusal lists the
                // captions for this screen.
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
                // Kept as text, leading zeros included, as the edit box of the window would hold
                // it.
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
            case Option::Servers:
                // No target, or an empty one, leaves `only` unset, which stands for the servers of
                // all games.
                if (value.empty()) break;
                servers.only = read_server_target(value);
                if (!servers.only)
                    return invalid(quoted(shown_value(value)) + L" is not a target of --servers.",
                                   valid_server_targets());
                break;
            case Option::Export: servers.file = value; break;
            case Option::ListUrl: {
                std::string base;
                const std::wstring problem = list_url_problem(value, &base);
                if (!problem.empty()) return invalid(problem, kValidListUrl);
                servers.list_url = base;
                break;
            }
            case Option::Master: {
                // Done for "none" as well, since the list's presence tells that --master was given
                // at all.
                if (!servers.masters) servers.masters.emplace();
                if (value == L"none") no_masters = true;
                else {
                    const AddressReading address = read_server_address(value);
                    if (!address.address) return invalid(address.problem, kValidMaster);
                    MasterAddress master;
                    master.host = ascii(address.address->host);
                    // read_server_address fills in a game server's port, 16567, when none is
                    // written, which would be wrong for a master. The text is therefore searched
                    // for a colon: HOST gets 28910, while HOST:16567 keeps 16567 because the
                    // player wrote it.
                    master.port = value.find(L':') == std::wstring::npos ? kDefaultMasterPort : address.address->port;
                    servers.masters->push_back(master);
                }
                // Tested after every --master, so the mix is refused whichever comes first. "none"
                // given twice passes, as the list is still empty.
                if (no_masters && !servers.masters->empty())
                    return invalid(L"--master none is given with a master server: give either.", kValidMaster);
                // Runs after the address is added, so sixteen are accepted and the seventeenth is
                // refused.
                if (servers.masters->size() > kMaxMasters)
                    return invalid(L"--master is given more than " + std::to_wstring(kMaxMasters) + L" times.",
                                   kValidMaster);
                break;
            }
        }
    }
    // From here on the options are right by themselves and only their combinations are checked.
    // This one comes first because the branch below returns for --servers without looking at
    // --play.
    if (verbs.count(Verb::Play) && verbs.count(Verb::Servers))
        return invalid(L"--play and --servers are given together: Varnhold either starts a game or writes the server "
                       L"list.",
                       valid_options());
    if (verbs.count(Verb::Servers)) {
        if (first_play_option)
            return invalid(std::wstring(first_play_option->name) + L" goes with --play, not with --servers.",
                           valid_options());
        // Without a file to write, the player looks at the servers instead.
        request.kind = servers.file.empty() ? CommandLineRequest::Kind::ServerWindow : CommandLineRequest::Kind::Servers;
        request.servers = servers;
        return request;
    }
    // The list and the masters alone: the window opens as always, and the server lists it
    // opens from its tiles ask these.
    if (verbs.empty() && !first_play_option && first_servers_option && servers.file.empty() &&
        !given.count(Option::Export)) {
        // The kind stays at its default, the same as for an empty command line.
        request.servers = servers;
        return request;
    }
    // What reaches this point with an option of --servers is refused in the end, since --servers
    // itself has returned above. The cases below just choose the most fitting message.
    if (first_servers_option) {
        const std::wstring name = first_servers_option->name;
        if (verbs.count(Verb::Play)) return invalid(name + L" goes with --servers, not with --play.", valid_options());
        // The player's first option decides which verb is reported missing. --export FILE
        // --windowed is told about --servers here; --windowed --export FILE goes on and is told
        // about --play.
        if (first_option == name)
            return invalid(name + L" is given without --servers, so there is no server list to write.",
                           valid_server_targets());
    }
    // Asked before the missing --play, so that --password on its own is told about the join it
    // belongs to.
    if (!password.empty() && !server)
        return invalid(L"--password is given without --join HOST, so there is no server to give it to.",
                       kValidHost);
    // Both would end up as +port in the game's arguments, because join_fragment writes the
    // server's port itself.
    if (server && request.options.use_port)
        return invalid(L"--join and --port are given together: a join's port is the server's, given as --join "
                       L"HOST:PORT.",
                       kValidHost);
    // first_option cannot be empty here: there was at least one argument, the verbs other than
    // --play have returned, and an option that is no verb sets it.
    if (!verbs.count(Verb::Play))
        return invalid(first_option + L" is given without --play TARGET, so there is nothing to start.",
                       valid_targets());
    if (server) request.join = ServerJoin{*server, password};
    request.kind = CommandLineRequest::Kind::Play;
    return request;
}

}  // namespace

// Plays a request of kind Play; the kind is not checked again here. The result is the exit code:
// one of the refusals below, or whatever launch returns.
int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports) {
    // Every path below builds on the game folder, so nothing can be started without it.
    if (state.game_folder.empty()) return kExitStartupFailed;
    state.resolution_fragment = request.resolution_fragment;
    // Such a request came from --play without --join. other_mod needs no look here, because
    // read_link, which sets it, always sets the join too.
    if (!request.join) return launch(state, request.target, request.options, ports);

    const bool other = !request.other_mod.empty();
    // other_mod goes first, since target then still holds the stock game as a placeholder.
    const LaunchRow row = other ? other_mod_row(request.other_mod) : launch_row(request.target);
    // The tiles' own mods are not checked at this point; the name of another modification came
    // from a link and may fit nothing on this disk. Checking before the launch lets the message
    // quote the link.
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
        // Skipped with --multi, where a second game beside the first is what the player asked for.
        // A link leaves that option at its default.
        if (const wchar_t* running = game_program_running(state.game_folder, row, ports.system)) {
            ports.dialogs.message_box(L"The game is running already (" + std::wstring(running) + L" in " +
                                          state.game_folder +
                                          L"), and a running game cannot join another server. Varnhold starts "
                                          L"nothing: close the game, then join again.",
                                      MessageKind::Error);
            return kExitGameRunning;
        }
    }
    // A copy, because the request is constant and the join text can be built only now, when the
    // ports can read the default profile's login.
    LaunchOptions options = request.options;
    options.join = join_fragment(request.join->server, request.join->password,
                                 default_profile_login(ports.files, ports.system));
    // The server list shows the servers joined lately; a history that cannot be written
    // costs the join nothing.
    if (!state.settings_folder.empty()) add_to_history(ports.files, state.settings_folder, request.join->server);
    return launch(state, row, options, ports);
}

}  // namespace varnhold

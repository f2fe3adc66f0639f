#include "core/command_line/command_line.h"

#include <set>

#include "core/command_line/argument_readers.h"
#include "core/game/resolution.h"
#include "core/text.h"

namespace varnhold {

namespace {

// The parts argument_readers.cpp shares with this file.
using namespace command_line_reader;

// What a command line does. Window is what one without a verb does: the window opens as
// always. Help and Link decide the whole command line wherever they stand.
enum class Verb { Window, Play, RegisterLinks, UnregisterLinks, Servers, Help, Link };

// How an argument is told apart: by its whole name, or by how it starts (letters in any case).
enum class Match { Name, Start };

// What an argument is: a verb; an option of a verb; or an argument that decides the whole
// command line before any other is read.
enum class Role { Verb, Option, Decides };

// What follows an argument: nothing; a value (refused where an option takes its place, as
// one starting with "--" does); an optional value; a secret, which may start with "--"
// (only an option's name takes its place), is never quoted in a refusal and is never taken
// for a link; or the argument is its own value.
enum class Value { None, Required, Optional, Secret, Itself };

// The rules an argument keeps, besides its value's.
enum Rule : unsigned {
    kRepeatable = 1,     // may be given more than once
    kAlone = 2,          // comes as the only argument
    kWithoutVerbToo = 4,  // goes with no verb as well as its own: the window opens with it
    kWithLinkToo = 8      // may follow a bf2:// link too (a link comes alone but for these)
};

// The sections of the usage, in order.
enum class Section { None, Choices, Join, Links, Servers };

// Takes an argument's value into the reading. An answer ends the reading: a refusal, or the
// whole request of an argument that decides.
using Reader = std::optional<CommandLineRequest> (*)(Reading&, const std::wstring& value);
// What a refusal about an argument lists as valid.
using ValidText = std::wstring (*)(int screen_width, int screen_height);

struct ArgumentRow {
    const wchar_t* name;
    Match match;
    Role role;
    Verb verb;  // the verb it is, or the one it goes with
    Value value;
    Reader read;  // null: a verb that has nothing to read
    ValidText valid;
    const wchar_t* missing;  // the refusal when a required value is left out
    unsigned rules;
    Section section;
    // The usage's line after "  ", if it has one; the valid values follow it where
    // `usage_lists_valid`.
    const wchar_t* usage;
    bool usage_lists_valid;
    const wchar_t* usage_more;  // the usage's next line, if any
};

// The verbs' forms, in the order the usage gives them.
const wchar_t kSynopsis[] =
    L"Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] [--play-now] "
    L"[--port N]\r\n"
    L"Varnhold.exe --play TARGET --join HOST[:PORT] [--password TEXT] [--resolution WxH] [--windowed] "
    L"[--no-intro] [--multi] [--play-now] [--when-free]\r\n"
    L"Varnhold.exe \"bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\" [--when-free]\r\n"
    L"Varnhold.exe --register-links | --unregister-links\r\n"
    L"Varnhold.exe --servers [TARGET] [--export FILE] [--list-url URL] [--master HOST[:PORT]]...";

constexpr wchar_t kMaskedPassword[] = L"***";

template <const wchar_t* text>
std::wstring valid(int, int) {
    return text;
}

std::wstring valid_nothing(int, int) { return L""; }

}  // namespace

namespace command_line_reader {

std::wstring valid_targets(int, int) {
    std::wstring t = L"Valid targets: ";
    for (std::size_t i = 0; i < kTiles.size(); ++i) t += (i ? L", " : L"") + std::wstring(kTiles[i].name);
    return t + L".";
}

std::wstring valid_resolutions(int width, int height) {
    std::wstring t = L"Valid resolutions on this screen (" + decimal_text(width) + L"x" +
                     decimal_text(height) + L"): ";
    const auto offered = offered_resolutions(width, height);
    for (std::size_t i = 0; i < offered.size(); ++i) t += (i ? L", " : L"") + offered[i].caption;
    return t + L".";
}

std::wstring valid_server_targets(int, int) {
    std::wstring t = L"Valid targets of --servers: ";
    for (const Tile& tile : kTiles) t += std::wstring(tile.name) + L", ";
    return t + L"or the folder name of a modification in the game folder's mods folder (1 to 32 letters, digits, "
               L"'_' or '-').";
}

CommandLineRequest invalid(const std::wstring& problem, const std::wstring& valid) {
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::Invalid;
    r.text = L"Varnhold cannot follow its command line, so it starts nothing.\r\n\r\n" + problem + L"\r\n" +
             valid + L"\r\n\r\nUsage:\r\n" + kSynopsis + L"\r\nVarnhold.exe --help explains each option.";
    return r;
}

CommandLineRequest invalid_link(const std::wstring& problem, const std::wstring& link) {
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::Invalid;
    r.text = link_refusal(problem, link);
    r.link = link;
    return r;
}

}  // namespace command_line_reader

namespace {

// Every argument Varnhold knows. The names are tried in this order, so an argument's whole
// name is found before a start that takes it in; "Valid options" lists the names in it.
const ArgumentRow kArguments[] = {
    {L"--play", Match::Name, Role::Verb, Verb::Play, Value::Required, read_play_target, valid_targets,
     L"--play needs a target after it.", 0, Section::Choices, nullptr, false, nullptr},
    {L"--resolution", Match::Name, Role::Option, Verb::Play, Value::Required, read_resolution, valid_resolutions,
     L"--resolution needs a resolution after it.", 0, Section::Choices, L"--resolution WxH\tthe resolution WxH. ",
     true, L"\t\tWithout it, the resolution the window starts with."},
    {L"--windowed", Match::Name, Role::Option, Verb::Play, Value::None, turn_on<&LaunchOptions::windowed>,
     valid_nothing, nullptr, 0, Section::Choices, L"--windowed\t+fullscreen 0 (windowed mode)", false, nullptr},
    {L"--no-intro", Match::Name, Role::Option, Verb::Play, Value::None, turn_on<&LaunchOptions::skip_intro>,
     valid_nothing, nullptr, 0, Section::Choices, L"--no-intro\t+restart (no intro)", false, nullptr},
    {L"--multi", Match::Name, Role::Option, Verb::Play, Value::None, turn_on<&LaunchOptions::multi_instance>,
     valid_nothing, nullptr, 0, Section::Choices, L"--multi\t\t+multi (multi instance)", false, nullptr},
    {L"--play-now", Match::Name, Role::Option, Verb::Play, Value::None, turn_on<&LaunchOptions::play_now>,
     valid_nothing, nullptr, 0, Section::Choices, L"--play-now\t+playNow (starts playing immediately)", false,
     nullptr},
    {L"--port", Match::Name, Role::Option, Verb::Play, Value::Required, read_port, valid<kValidPort>,
     L"--port needs a port number after it.", 0, Section::Choices,
     L"--port N\t+port with the port number N, 1 to 5 digits", false, nullptr},
    {L"--join", Match::Name, Role::Option, Verb::Play, Value::Required, read_join, valid<kValidHost>,
     L"--join needs the server's address after it.", 0, Section::Join,
     L"--join HOST[:PORT]\t+joinServer HOST +port PORT. ", true, nullptr},
    {L"--password", Match::Name, Role::Option, Verb::Play, Value::Secret, read_password, valid<kValidPassword>,
     L"--password needs the server's password after it.", 0, Section::Join,
     L"--password TEXT\t+password TEXT, the server's password. ", true,
     L"\tThe default profile of the game logs in when it holds its nick and password."},
    // The usage box is as tall as the screen allows: the watch's options share one line.
    {L"--when-free", Match::Name, Role::Option, Verb::Play, Value::None, turn_on_watch<&Reading::when_free>,
     valid_nothing, nullptr, kWithLinkToo, Section::Join,
     L"--when-free\tjoins once the server has a free slot; with --verify-seconds N (the nick on it within N s, "
     L"120), --reserved-slot, --alert-only.",
     false, nullptr},
    {L"--verify-seconds", Match::Name, Role::Option, Verb::Play, Value::Required, read_verify_seconds,
     valid<kValidSeconds>, L"--verify-seconds needs a number of seconds after it.", kWithLinkToo, Section::Join,
     nullptr, false, nullptr},
    {L"--reserved-slot", Match::Name, Role::Option, Verb::Play, Value::None, turn_on_watch<&Reading::reserved_slot>,
     valid_nothing, nullptr, kWithLinkToo, Section::Join, nullptr, false, nullptr},
    {L"--alert-only", Match::Name, Role::Option, Verb::Play, Value::None, turn_on_watch<&Reading::alert_only>,
     valid_nothing, nullptr, kWithLinkToo, Section::Join, nullptr, false, nullptr},
    {L"--register-links", Match::Name, Role::Verb, Verb::RegisterLinks, Value::None, nullptr, valid_nothing,
     nullptr, kAlone, Section::Links, L"--register-links\tVarnhold opens bf2:// links for this Windows user.",
     false, nullptr},
    {L"--unregister-links", Match::Name, Role::Verb, Verb::UnregisterLinks, Value::None, nullptr, valid_nothing,
     nullptr, kAlone, Section::Links, L"--unregister-links\tit no longer does; a handler it replaced comes back.",
     false, nullptr},
    // The usage box has room for a few lines more: the server list's options share one.
    {L"--servers", Match::Name, Role::Verb, Verb::Servers, Value::Optional, read_server_target,
     valid_server_targets, nullptr, 0, Section::Servers,
     L"--servers [TARGET]\tthe live servers (only TARGET's: a target above or a modification's folder name) in a "
     L"window, or to FILE as JSON; --list-url and --master replace the list and the masters (--master none: none).",
     false, nullptr},
    {L"--export", Match::Name, Role::Option, Verb::Servers, Value::Required, read_export_file, valid<kValidFile>,
     L"--export needs the name of the file to write after it.", 0, Section::Servers, nullptr, false, nullptr},
    // The list and the masters alone: the window opens as always, and the server lists it
    // opens from its tiles ask these.
    {L"--list-url", Match::Name, Role::Option, Verb::Servers, Value::Required, read_list_url, valid<kValidListUrl>,
     L"--list-url needs the server list's address after it.", kWithoutVerbToo, Section::Servers, nullptr, false,
     nullptr},
    {L"--master", Match::Name, Role::Option, Verb::Servers, Value::Required, read_master, valid<kValidMaster>,
     L"--master needs a master server's address, or none, after it.", kRepeatable | kWithoutVerbToo,
     Section::Servers, nullptr, false, nullptr},
    {L"--help", Match::Name, Role::Decides, Verb::Help, Value::None, read_help, valid_nothing, nullptr, 0,
     Section::None, nullptr, false, nullptr},
    {L"/?", Match::Name, Role::Decides, Verb::Help, Value::None, read_help, valid_nothing, nullptr, 0,
     Section::None, nullptr, false, nullptr},
    // Help is found first: a link with help asks for the usage.
    {L"bf2:", Match::Start, Role::Decides, Verb::Link, Value::Itself, read_link, valid_nothing, nullptr, kAlone,
     Section::None, nullptr, false, nullptr},
    // A mistyped password option may hold the password: it is refused without being quoted.
    {L"--password", Match::Start, Role::Option, Verb::Play, Value::None, refuse_password_like, valid_nothing,
     nullptr, 0, Section::None, nullptr, false, nullptr},
};

bool matches(const ArgumentRow& row, const std::wstring& argument) {
    return row.match == Match::Name ? argument == row.name : starts_ignoring_case(argument, row.name);
}

const ArgumentRow* row_of(const std::wstring& argument) {
    for (const ArgumentRow& row : kArguments)
        if (matches(row, argument)) return &row;
    return nullptr;
}

bool is_option_name(const std::wstring& text) {
    const ArgumentRow* row = row_of(text);
    return row && row->match == Match::Name;
}

bool takes_secret(const std::wstring& argument) {
    const ArgumentRow* row = row_of(argument);
    return row && row->value == Value::Secret;
}

// The name of the argument that is `verb`.
std::wstring verb_name(Verb verb) {
    for (const ArgumentRow& row : kArguments)
        if (row.role == Role::Verb && row.verb == verb) return row.name;
    return L"";
}

}  // namespace

std::wstring command_line_reader::valid_options(int, int) {
    std::wstring t = L"Valid options: ";
    bool first = true;
    for (const ArgumentRow& row : kArguments) {
        if (row.match != Match::Name) continue;
        t += (first ? L"" : L", ") + std::wstring(row.name);
        first = false;
    }
    return t + L".";
}

namespace {

bool goes_with(const ArgumentRow& option, Verb verb) {
    return option.verb == verb || (verb == Verb::Window && (option.rules & kWithoutVerbToo));
}

// A secret's place is taken only by an option's name; any other value's by any "--".
bool value_missing(const ArgumentRow& row, const std::vector<std::wstring>& arguments, std::size_t at) {
    if (at + 1 >= arguments.size()) return true;
    const std::wstring& next = arguments[at + 1];
    return row.value == Value::Secret ? is_option_name(next) : next.compare(0, 2, L"--") == 0;
}

CommandLineRequest refuse_company(const ArgumentRow& row, const std::wstring& argument) {
    if (row.role == Role::Decides)
        return invalid_link(L"A bf2:// link is given with other arguments; it comes alone.", argument);
    return invalid(argument + L" is given with other arguments; it comes alone.", valid_options());
}

// A link with the options that may follow it (kWithLinkToo), in any order; any other
// argument beside the link refuses it, as a link comes alone.
// `link` is where the link stands, as decided() found it: never a secret's value.
CommandLineRequest link_with_options(const ArgumentRow& link_row, const std::vector<std::wstring>& arguments,
                                     std::size_t link, Reading& r) {
    std::set<const ArgumentRow*> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == link) continue;
        const ArgumentRow* row = row_of(arguments[i]);
        if (!row || !(row->rules & kWithLinkToo) || row->role != Role::Option)
            return refuse_company(link_row, arguments[link]);
        if (!given.insert(row).second)
            return invalid(arguments[i] + L" is given more than once.", L"Give each option at most once.");
        std::wstring value;
        if (row->value == Value::Required) {
            // The link is never taken for a value: it may hold a password, which a refused value shows.
            if (value_missing(*row, arguments, i) || i + 1 == link)
                return invalid(row->missing, row->valid(r.screen_width, r.screen_height));
            value = arguments[++i];
        }
        if (std::optional<CommandLineRequest> refusal = row->read(r, value)) return *refusal;
    }
    std::optional<CommandLineRequest> request = read_link(r, arguments[link]);
    if (request->kind != CommandLineRequest::Kind::Play) return *request;
    if (std::optional<CommandLineRequest> refusal = check_watch(r, true)) return *refusal;
    finish_watch(r, *request);
    return *request;
}

// The arguments that decide the whole command line, in the table's order, wherever they
// stand; a secret is never one of them.
std::optional<CommandLineRequest> decided(const std::vector<std::wstring>& arguments, Reading& r) {
    for (const ArgumentRow& row : kArguments) {
        if (row.role != Role::Decides) continue;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (takes_secret(arguments[i]) && !value_missing(*row_of(arguments[i]), arguments, i)) {
                ++i;
                continue;
            }
            if (!matches(row, arguments[i])) continue;
            if ((row.rules & kAlone) && arguments.size() > 1) {
                if (row.verb == Verb::Link) return link_with_options(row, arguments, i, r);
                return refuse_company(row, arguments[i]);
            }
            return row.read(r, arguments[i]);
        }
    }
    return std::nullopt;
}

// What each verb asks of the options given with it, and what the request becomes.
struct VerbRule {
    Verb verb;
    CommandLineRequest::Kind kind;
    const wchar_t* lacked;   // as "given without ..." names the verb
    const wchar_t* does;     // as "Varnhold either ..." tells it
    const wchar_t* missing;  // what there is without it
    ValidText valid;         // listed after a refusal for its lack
    std::optional<CommandLineRequest> (*check)(const Reading&);  // null: its options keep no rule together
    void (*finish)(Reading&);  // null: the kind says all
};

std::optional<CommandLineRequest> check_join(const Reading& r) {
    if (!r.password.empty() && !r.server)
        return invalid(L"--password is given without --join HOST, so there is no server to give it to.",
                       kValidHost);
    if (r.server && r.request.options.use_port)
        return invalid(L"--join and --port are given together: a join's port is the server's, given as --join "
                       L"HOST:PORT.",
                       kValidHost);
    return check_watch(r, r.server.has_value());
}

void finish_play(Reading& r) {
    if (r.server) r.request.join = ServerJoin{*r.server, r.password};
    finish_watch(r, r.request);
}
// Without a file to write, the player looks at the servers instead.
void finish_servers(Reading& r) {
    if (r.request.servers.file.empty()) r.request.kind = CommandLineRequest::Kind::ServerWindow;
}

using Kind = CommandLineRequest::Kind;
const VerbRule kVerbs[] = {
    {Verb::Window, Kind::NoArguments, L"", L"", L"", valid_nothing, nullptr, nullptr},
    {Verb::Play, Kind::Play, L"--play TARGET", L"starts a game", L"nothing to start", valid_targets, check_join,
     finish_play},
    {Verb::RegisterLinks, Kind::RegisterLinks, L"", L"", L"", valid_nothing, nullptr, nullptr},
    {Verb::UnregisterLinks, Kind::UnregisterLinks, L"", L"", L"", valid_nothing, nullptr, nullptr},
    {Verb::Servers, Kind::Servers, L"--servers", L"writes the server list", L"no server list to write",
     valid_server_targets, nullptr, finish_servers},
};

const VerbRule& rule_of(Verb verb) {
    for (const VerbRule& rule : kVerbs)
        if (rule.verb == verb) return rule;
    return kVerbs[0];
}

// The verb given (or none), and its options' rules.
CommandLineRequest chosen_verb(Reading& r, const std::set<Verb>& verbs, const std::vector<const ArgumentRow*>& options) {
    std::vector<const VerbRule*> given;
    for (const VerbRule& rule : kVerbs)
        if (verbs.count(rule.verb)) given.push_back(&rule);
    if (given.size() > 1)
        return invalid(verb_name(given[0]->verb) + L" and " + verb_name(given[1]->verb) +
                           L" are given together: Varnhold either " + given[0]->does + L" or " + given[1]->does +
                           L".",
                       valid_options());
    const VerbRule& chosen = given.empty() ? rule_of(Verb::Window) : *given.front();
    for (const ArgumentRow* option : options) {
        if (goes_with(*option, chosen.verb)) continue;
        if (chosen.verb != Verb::Window)
            return invalid(std::wstring(option->name) + L" goes with " + verb_name(option->verb) + L", not with " +
                               verb_name(chosen.verb) + L".",
                           valid_options());
        // Without a verb, the first option tells which verb is missing.
        const ArgumentRow& first = *options.front();
        const VerbRule& lacked = rule_of(first.verb);
        if (lacked.check)
            if (std::optional<CommandLineRequest> refusal = lacked.check(r)) return *refusal;
        return invalid(std::wstring(first.name) + L" is given without " + lacked.lacked + L", so there is " +
                           lacked.missing + L".",
                       lacked.valid(r.screen_width, r.screen_height));
    }
    if (chosen.check)
        if (std::optional<CommandLineRequest> refusal = chosen.check(r)) return *refusal;
    r.request.kind = chosen.kind;
    if (chosen.finish) chosen.finish(r);
    return r.request;
}

CommandLineRequest read_in_order(const std::vector<std::wstring>& arguments, Reading& r) {
    std::set<Verb> verbs;
    std::vector<const ArgumentRow*> options;  // the options that are no verb, in order
    std::set<const ArgumentRow*> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        const ArgumentRow* row = row_of(a);
        if (!row) return invalid(L"Varnhold does not know the argument " + quoted_as_is(a) + L".", valid_options());
        if ((row->rules & kAlone) && arguments.size() > 1) return refuse_company(*row, a);
        if (!given.insert(row).second && !(row->rules & kRepeatable))
            return invalid(a + L" is given more than once.", L"Give each option at most once.");
        std::wstring value;
        if (row->value == Value::Required || row->value == Value::Secret) {
            if (value_missing(*row, arguments, i))
                return invalid(row->missing, row->valid(r.screen_width, r.screen_height));
            value = arguments[++i];
        } else if (row->value == Value::Optional && !value_missing(*row, arguments, i)) {
            value = arguments[++i];
        } else if (row->value == Value::Itself) {
            value = a;
        }
        if (row->role == Role::Verb) verbs.insert(row->verb);
        else options.push_back(row);
        if (row->read)
            if (std::optional<CommandLineRequest> answer = row->read(r, value)) return *answer;
    }
    return chosen_verb(r, verbs, options);
}

}  // namespace

std::wstring link_refusal(const std::wstring& problem, const std::wstring& link) {
    return L"Varnhold cannot follow this link, so it starts nothing.\r\n\r\n" + problem + L"\r\n\r\nLink: " +
           masked_link(link) +
           L"\r\n\r\nAccepted: bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT], as the only argument. Other "
           L"fields are ignored.\r\n" +
           kValidHost + L"\r\n" + kValidModName + L"\r\nTEXT: " + kValidPassword;
}

std::wstring command_line_usage(int screen_width, int screen_height) {
    std::wstring t = L"Usage:\r\n";
    t += kSynopsis;
    t += L"\r\n\r\nStarts TARGET as a click on its tile does, with the same choices, without "
         L"showing the window.\r\n\r\nTARGET:\r\n";
    for (const Tile& tile : kTiles) t += L"  " + std::wstring(tile.name) + L"\t" + tile.title + L"\r\n";
    Section section = Section::None;
    for (const ArgumentRow& row : kArguments) {
        if (!row.usage) continue;
        if (row.section != section) {
            section = row.section;
            switch (row.section) {
                case Section::None: break;
                case Section::Choices: t += L"\r\nOptions, each standing for a choice of the window:\r\n"; break;
                case Section::Join: t += L"\r\nJoining a server (in place of --port):\r\n"; break;
                case Section::Links:
                    t += L"\r\nA link of a web server list, as the only argument:\r\n"
                         L"  bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\r\n  ";
                    t += kValidModName;
                    t += L"\r\n";
                    break;
                case Section::Servers: t += L"\r\nThe server list, for scripts:\r\n"; break;
            }
        }
        t += L"  " + std::wstring(row.usage);
        if (row.usage_lists_valid) t += row.valid(screen_width, screen_height);
        t += L"\r\n";
        if (row.usage_more) t += std::wstring(row.usage_more) + L"\r\n";
    }
    t += L"\r\nVarnhold.exe --help or Varnhold.exe /? shows this text. Without arguments the window opens.";
    return t;
}

CommandLineRequest read_command_line(const std::vector<std::wstring>& arguments, int screen_width,
                                     int screen_height) {
    if (arguments.empty()) return CommandLineRequest();
    Reading r;
    r.screen_width = screen_width;
    r.screen_height = screen_height;
    r.request.resolution_fragment = window_startup_fragment(screen_width, screen_height);
    if (std::optional<CommandLineRequest> answer = decided(arguments, r)) return *answer;
    CommandLineRequest request = read_in_order(arguments, r);
    // A refusal never shows a secret, wherever in the command line it stood. The search goes
    // on after the mask it has written, which may hold the secret itself ("***").
    const std::wstring mask = quoted_as_is(kMaskedPassword);
    for (std::size_t i = 0; request.kind == CommandLineRequest::Kind::Invalid && i + 1 < arguments.size(); ++i) {
        if (!takes_secret(arguments[i]) || arguments[i + 1].empty()) continue;
        const std::wstring secret = quoted_as_is(arguments[i + 1]);
        for (std::size_t at = request.text.find(secret); at != std::wstring::npos;
             at = request.text.find(secret, at + mask.size())) {
            request.text.replace(at, secret.size(), mask);
        }
    }
    return request;
}

}  // namespace varnhold

#include "core/command_line.h"

#include <set>

#include "core/launcher_state.h"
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

enum class Option { Play, Resolution, Windowed, NoIntro, Multi, PlayNow, Port };

struct OptionName {
    const wchar_t* name;
    Option option;
    bool takes_value;
};
const OptionName kOptions[] = {
    {L"--play", Option::Play, true},         {L"--resolution", Option::Resolution, true},
    {L"--windowed", Option::Windowed, false}, {L"--no-intro", Option::NoIntro, false},
    {L"--multi", Option::Multi, false},       {L"--play-now", Option::PlayNow, false},
    {L"--port", Option::Port, true},
};

const wchar_t kSynopsis[] =
    L"Varnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] [--play-now] "
    L"[--port N]";

bool is_help(const std::wstring& a) { return a == L"--help" || a == L"/?"; }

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

}  // namespace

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

    bool play = false;
    std::wstring first_option;  // for the refusal of options without --play
    std::set<Option> given;
    request.resolution_fragment = startup_fragment(screen_width, screen_height);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        const OptionName* option = nullptr;
        for (const OptionName& o : kOptions)
            if (a == o.name) option = &o;
        if (!option) return invalid(L"Varnhold does not know the argument " + quoted(a) + L".", valid_options());
        if (!given.insert(option->option).second)
            return invalid(a + L" is given more than once.", L"Give each option at most once.");
        std::wstring value;
        if (option->takes_value) {
            // An option in its place means the value was left out.
            const bool missing = i + 1 == arguments.size() || arguments[i + 1].compare(0, 2, L"--") == 0;
            if (option->option == Option::Play && missing)
                return invalid(L"--play needs a target after it.", valid_targets());
            if (option->option == Option::Resolution && missing)
                return invalid(L"--resolution needs a resolution after it.",
                               valid_resolutions(screen_width, screen_height));
            if (option->option == Option::Port && missing)
                return invalid(L"--port needs a port number after it.", kValidPort);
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
        }
    }
    if (!play)
        return invalid(first_option + L" is given without --play TARGET, so there is nothing to start.",
                       valid_targets());
    request.kind = CommandLineRequest::Kind::Play;
    return request;
}

int play_from_command_line(LauncherState& state, const CommandLineRequest& request, Ports& ports) {
    if (state.game_folder.empty()) return kExitStartupFailed;
    state.resolution_fragment = request.resolution_fragment;
    return launch(state, request.target, request.options, ports);
}

}  // namespace varnhold

// The program's command line, as read_command_line takes it: the input's lines are the
// arguments. Beyond not crashing or hanging: a request to play gives the game only values
// its command line carries as they are, and a refusal never shows a password given after
// --password.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/command_line/command_line.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace varnhold;

struct Screen {
    int width, height;
};
const Screen kScreens[] = {{1680, 1050}, {1280, 800}, {1024, 768}, {800, 600}};

bool is_option_name(const std::wstring& argument) {
    for (const wchar_t* name : {L"--play", L"--resolution", L"--windowed", L"--no-intro", L"--multi", L"--play-now",
                                L"--port", L"--join", L"--password", L"--register-links", L"--unregister-links"})
        if (argument == name) return true;
    return false;
}

bool has_digit_and_letter(const std::wstring& text) {
    bool digit = false, letter = false;
    for (wchar_t c : text) {
        digit = digit || (c >= L'0' && c <= L'9');
        letter = letter || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    }
    return digit && letter;
}

// A password that no other part of the refusal could quote by chance: long, of letters and
// digits, in no other argument, and in none of the texts that every refusal draws on.
bool telling_password(const std::vector<std::wstring>& arguments, std::size_t at, const std::wstring& usage) {
    const std::wstring& password = arguments[at];
    if (password.size() < 8 || !has_digit_and_letter(password) || !server_password_problem(password).empty())
        return false;
    if (usage.find(password) != std::wstring::npos) return false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (i != at && arguments[i].find(password) != std::wstring::npos) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::wstring> arguments = fuzz::lines(fuzz::wide_text(data, size));
    const Screen screen = kScreens[size % (sizeof kScreens / sizeof kScreens[0])];
    const CommandLineRequest request = read_command_line(arguments, screen.width, screen.height);

    std::wstring all;
    for (const std::wstring& argument : arguments) all += L"[" + argument + L"]";
    switch (request.kind) {
        case CommandLineRequest::Kind::Invalid: {
            FUZZ_CHECK(!request.text.empty(), all);
            const std::wstring usage = command_line_usage(screen.width, screen.height);
            for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
                if (arguments[i] == L"--password" && !is_option_name(arguments[i + 1]) &&
                    telling_password(arguments, i + 1, usage))
                    FUZZ_CHECK(request.text.find(arguments[i + 1]) == std::wstring::npos, all);
            break;
        }
        case CommandLineRequest::Kind::Play:
            if (request.join) {
                FUZZ_CHECK(host_problem(request.join->server.host).empty(), all);
                FUZZ_CHECK(request.join->password.empty() || server_password_problem(request.join->password).empty(),
                           all);
                FUZZ_CHECK(!request.options.use_port, all);
            }
            FUZZ_CHECK(request.other_mod.empty() || mod_name_problem(request.other_mod).empty(), all);
            // A watch has a server, never starts a second game, and checks the join for a
            // time within its bounds.
            if (request.when_free) {
                FUZZ_CHECK(request.join.has_value(), all);
                FUZZ_CHECK(!request.options.multi_instance, all);
                FUZZ_CHECK(request.when_free->verify_seconds >= 1 &&
                               request.when_free->verify_seconds <= kMaxVerifySeconds,
                           all);
            }
            break;
        case CommandLineRequest::Kind::Help:
        case CommandLineRequest::Kind::NoArguments:
        case CommandLineRequest::Kind::RegisterLinks:
        case CommandLineRequest::Kind::UnregisterLinks:
            break;
    }
    return 0;
}

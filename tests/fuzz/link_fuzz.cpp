// A link of a web server list, as read_server_link and masked_link take it. Beyond not
// crashing or hanging: a link that is taken gives only values the game's command line
// carries as they are, and the masked link shown in a refusal does not depend on what the
// password fields hold.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/command_line/command_line.h"
#include "core/command_line/play_from_command_line.h"
#include "core/join/server_link.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace varnhold;

std::size_t count(const std::wstring& text, const std::wstring& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

int hex_value(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// A field's name as the link means it: percent-decoded where it can be.
std::wstring decoded_name(const std::wstring& name) {
    std::wstring out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == L'%' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 && hex_value(name[i + 2]) >= 0) {
            out += static_cast<wchar_t>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2]));
            i += 2;
        } else if (name[i] == L'%') {
            return name;  // not decodable: taken as written
        } else {
            out += name[i];
        }
    }
    return out;
}

// The link with the value of every password field (before any '#') replaced by as many
// 'Z's: another password, same shape.
std::wstring other_passwords(const std::wstring& link) {
    const std::size_t hash = link.find(L'#');
    const std::size_t question = link.find(L'?');
    if (question == std::wstring::npos || (hash != std::wstring::npos && question > hash)) return link;
    std::wstring out = link;
    const std::size_t end = hash == std::wstring::npos ? link.size() : hash;
    std::size_t start = question + 1;
    while (start <= end) {
        std::size_t field_end = link.find(L'&', start);
        if (field_end == std::wstring::npos || field_end > end) field_end = end;
        const std::size_t equals = link.find(L'=', start);
        if (equals != std::wstring::npos && equals < field_end &&
            equal_ignoring_case(decoded_name(link.substr(start, equals - start)), L"password"))
            for (std::size_t i = equals + 1; i < field_end; ++i) out[i] = L'Z';
        start = field_end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Most inputs are given the scheme, so that the fuzzing reaches past it.
    const std::wstring text = fuzz::wide_text(data, size);
    const std::wstring link = is_server_link(text) ? text : L"bf2://" + text;
    const LinkReading reading = read_server_link(link);
    if (reading.link) {
        const ServerLink& taken = *reading.link;
        FUZZ_CHECK(host_problem(taken.server.host).empty(), link);
        FUZZ_CHECK(taken.server.port >= 1, link);
        FUZZ_CHECK(taken.mod.empty() || mod_name_problem(taken.mod).empty(), link);
        FUZZ_CHECK(taken.password.empty() || server_password_problem(taken.password).empty(), link);
        // Each value stays one argument of the game: the fragment has the options it
        // should and no others.
        const std::wstring fragment = join_fragment(taken.server, taken.password, std::nullopt);
        FUZZ_CHECK(count(fragment, L"+") == (taken.password.empty() ? 2u : 3u), link);
        FUZZ_CHECK(count(fragment, L" ") == (taken.password.empty() ? 4u : 6u), link);
        FUZZ_CHECK(fragment.find_first_of(L"\"'") == std::wstring::npos, link);
    } else {
        FUZZ_CHECK(!reading.problem.empty(), link);
    }

    const std::wstring shown = masked_link(link);
    FUZZ_CHECK(shown.size() <= 303, link);
    for (wchar_t c : shown) FUZZ_CHECK(c >= L' ' && c < 0x7F, link);
    FUZZ_CHECK(masked_link(other_passwords(link)) == shown, link);
    return 0;
}

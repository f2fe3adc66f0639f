// A server's address as --join gives it (read_server_address) and the host check behind
// it. Beyond not crashing: an address that is taken is a host of letters, digits, hyphens
// and dots that reads as one server only, and the same text in a link reads the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/join/server_link.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace varnhold;

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool is_hex_digit(wchar_t c) { return is_digit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Every character passes `test` (true for an empty text).
bool all_of(const std::wstring& text, bool (*test)(wchar_t)) {
    for (wchar_t c : text)
        if (!test(c)) return false;
    return true;
}

std::wstring dots_to_lines(std::wstring host) {
    for (wchar_t& c : host)
        if (c == L'.') c = L'\n';
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = fuzz::wide_text(data, size);
    const AddressReading reading = read_server_address(text);
    FUZZ_CHECK(reading.address.has_value() == reading.problem.empty(), text);
    host_problem(text);

    if (reading.address) {
        const std::wstring& host = reading.address->host;
        FUZZ_CHECK(host_problem(host).empty(), text);
        FUZZ_CHECK(!host.empty() && host.size() <= kMaxHostLength, text);
        bool only_numbers = true;
        for (wchar_t c : host) {
            FUZZ_CHECK((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || is_digit(c) || c == L'-' || c == L'.',
                       text);
            if (!is_digit(c) && c != L'.') only_numbers = false;
        }
        // No part reads as a number in another base, and a host that ends in a number is
        // a dotted IPv4 address in the one form every reader agrees on.
        const std::vector<std::wstring> labels = fuzz::lines(dots_to_lines(host));
        for (const std::wstring& label : labels) {
            FUZZ_CHECK(!(label.size() > 1 && label[0] == L'0' && all_of(label.substr(1), is_digit)), text);
            FUZZ_CHECK(!(label.size() > 1 && label[0] == L'0' && (label[1] == L'x' || label[1] == L'X') &&
                         all_of(label.substr(2), is_hex_digit)),
                       text);
        }
        if (all_of(labels.back(), is_digit) || only_numbers) {
            FUZZ_CHECK(labels.size() == 4, text);
            for (const std::wstring& label : labels)
                FUZZ_CHECK(!label.empty() && all_of(label, is_digit) && label.size() <= 3 && std::stoi(label) <= 255, text);
        }
    }

    // What the address and the link have in common reads the same in both.
    if (text.find_first_of(L"%/?#@") == std::wstring::npos) {
        const LinkReading link = read_server_link(L"bf2://" + text);
        FUZZ_CHECK(link.link.has_value() == reading.address.has_value(), text);
        if (link.link) {
            FUZZ_CHECK(link.link->server.host == reading.address->host, text);
            FUZZ_CHECK(link.link->server.port == reading.address->port, text);
        }
    }
    return 0;
}

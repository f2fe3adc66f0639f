#include "core/join/server_link.h"

#include <utility>
#include <vector>

#include "core/text.h"

namespace varnhold {

namespace {

bool is_letter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool is_printable_ascii(wchar_t c) { return c > L' ' && c < 0x7F; }

std::vector<std::wstring> split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

// A part that the address readers of Windows and the C libraries (inet_addr, inet_aton)
// take as a number in another base: "0x" and hexadecimal digits, or digits after a leading
// zero (octal). A name made of such parts is an IPv4 address in a form that programs read
// differently ("0x7f.1" is 127.0.0.1 to them), never the name it looks like.
bool reads_as_other_base(const std::wstring& label) {
    if (label.size() >= 2 && label[0] == L'0' && (label[1] == L'x' || label[1] == L'X')) {
        for (std::size_t i = 2; i < label.size(); ++i)
            if (hex_digit_value(label[i]) < 0) return false;
        return true;
    }
    return label.size() > 1 && label[0] == L'0' && all_ascii_digits(label);
}

// The device names that Windows finds in any folder, in any case and with any extension.
bool is_device_name(const std::wstring& name) {
    const std::wstring stem = name.substr(0, name.find(L'.'));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (equal_ignoring_case(stem, device)) return true;
    return stem.size() == 4 && is_ascii_digit(stem[3]) &&
           (equal_ignoring_case(stem.substr(0, 3), L"COM") || equal_ignoring_case(stem.substr(0, 3), L"LPT"));
}

// A dotted IPv4 address as every resolver reads it the same way: four numbers 0 to 255
// without leading zeros (which some read as octal).
bool is_ipv4(const std::wstring& host) {
    const std::vector<std::wstring> parts = split(host, L'.');
    if (parts.size() != 4) return false;
    for (const std::wstring& part : parts) {
        const std::optional<unsigned long> value = decimal_number(part, 3);
        if (!value || *value > 255 || (part.size() > 1 && part[0] == L'0')) return false;
    }
    return true;
}

}  // namespace

bool passes_game_command_line(const std::wstring& value, std::size_t max_length) {
    if (value.empty() || value.size() > max_length) return false;
    for (wchar_t c : value)
        if (!is_printable_ascii(c) || c == L'"' || c == L'\'' || c == L'+') return false;
    return true;
}

std::wstring host_problem(const std::wstring& host) {
    if (host.empty()) return L"The server address is missing.";
    if (host.find(L':') != std::wstring::npos)
        return L"The server address " + quoted_shown(host) +
               L" holds a ':', as an IPv6 address does; the game joins IPv4 addresses and names only.";
    if (host.size() > kMaxHostLength)
        return L"The server address is longer than " + decimal_text(kMaxHostLength) + L" characters.";
    bool all_digits_and_dots = true;
    for (wchar_t c : host) {
        if (!is_letter(c) && !is_ascii_digit(c) && c != L'-' && c != L'.')
            return L"The server address " + quoted_shown(host) +
                   L" holds a character other than a letter, a digit, a hyphen or a dot.";
        if (!is_ascii_digit(c) && c != L'.') all_digits_and_dots = false;
    }
    for (const std::wstring& label : split(host, L'.')) {
        if (label.empty())
            return L"The server address " + quoted_shown(host) + L" has an empty part between its dots.";
        // A longer label or one at a hyphen is no name the resolver takes.
        if (label.size() > 63 || label.front() == L'-' || label.back() == L'-')
            return L"The server address " + quoted_shown(host) +
                   L" has a part that is longer than 63 characters or starts or ends with a hyphen.";
    }
    // A name of digits, or one that ends in a number, is read as an IPv4 address (no
    // top-level domain is a number), so it must be one in the form every reader agrees on.
    const std::vector<std::wstring> labels = split(host, L'.');
    if ((all_digits_and_dots || all_ascii_digits(labels.back()) || reads_as_other_base(labels.back())) && !is_ipv4(host))
        return L"The server address " + quoted_shown(host) +
               L" is no IPv4 address: that is four numbers from 0 to 255 without leading zeros.";
    for (const std::wstring& label : labels)
        if (reads_as_other_base(label))
            return L"The server address " + quoted_shown(host) + L" has a part, " + quoted_shown(label) +
                   L", that some programs read as a number in another base (hexadecimal or octal), which makes "
                   L"the address mean another server to them.";
    return L"";
}

std::wstring server_password_problem(const std::wstring& password) {
    if (password.empty()) return L"The server password is empty.";
    if (password.size() > kMaxPasswordLength)
        return L"The server password is longer than " + decimal_text(kMaxPasswordLength) + L" characters.";
    if (!passes_game_command_line(password, kMaxPasswordLength))
        return L"The server password holds a character that the game's command line cannot carry: a space, a "
               L"quote, an apostrophe, a '+' or a character outside printable ASCII.";
    return L"";
}

std::wstring mod_name_problem(const std::wstring& name) {
    bool good = !name.empty() && name.size() <= kMaxModNameLength;
    for (wchar_t c : name)
        if (!is_letter(c) && !is_ascii_digit(c) && c != L'_' && c != L'-') good = false;
    // Checked first, so that "nul.txt" is told as the device it names: a path that ends in
    // one opens the device, not a folder in mods.
    if (is_device_name(name))
        return L"The modification name " + quoted_shown(name) +
               L" is the name of a Windows device (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9), which no "
               L"modification's folder can have.";
    if (good) return L"";
    return L"The modification name " + quoted_shown(name) + L" is not 1 to " + decimal_text(kMaxModNameLength) +
           L" letters, digits, '_' or '-'.";
}

namespace {

// The address from its two parts as written; `port` is null when no ':' came after the host.
AddressReading address_from_parts(const std::wstring& host, const std::wstring* port) {
    AddressReading reading;
    ServerAddress address;
    address.host = host;
    reading.problem = host_problem(address.host);
    if (!reading.problem.empty()) return reading;
    if (port) {
        const std::optional<std::uint16_t> number = port_number(*port);
        if (!number) {
            reading.problem = L"The port " + quoted_shown(*port) + L" is not a number from 1 to 65535.";
            return reading;
        }
        address.port = *number;
    }
    reading.address = address;
    return reading;
}

// Host and port as written: split at the one ':'. With more than one, all of it is the host
// (an IPv6 address, which the host's check refuses).
std::pair<std::wstring, std::optional<std::wstring>> split_address(const std::wstring& text) {
    const std::size_t colon = text.find(L':');
    if (colon == std::wstring::npos || text.find(L':', colon + 1) != std::wstring::npos) return {text, std::nullopt};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace

AddressReading read_server_address(const std::wstring& text) {
    const auto parts = split_address(text);
    return address_from_parts(parts.first, parts.second ? &*parts.second : nullptr);
}

bool is_server_link(const std::wstring& argument) {
    return starts_ignoring_case(argument, L"bf2:");
}

LinkReading read_server_link(const std::wstring& text) {
    LinkReading reading;
    const auto refuse = [&reading](const std::wstring& problem) {
        reading.problem = problem;
        return reading;
    };
    if (!is_server_link(text) || text.compare(4, 2, L"//") != 0)
        return refuse(L"The link does not start with bf2:// and the server's address.");
    std::wstring rest = text.substr(6);
    if (rest.find(L'#') != std::wstring::npos)
        return refuse(L"The link has a part after '#', which a server link does not have.");

    const std::size_t question = rest.find(L'?');
    const std::wstring query = question == std::wstring::npos ? L"" : rest.substr(question + 1);
    std::wstring authority = rest.substr(0, question);
    const std::size_t slash = authority.find(L'/');
    if (slash != std::wstring::npos) {
        if (slash + 1 != authority.size())
            return refuse(L"The link has a path after the server's address, which a server link does not have.");
        authority.resize(slash);
    }
    if (authority.find(L'@') != std::wstring::npos)
        return refuse(L"The link has a user part (before '@'), which a server link does not have.");
    // Split before decoding: an encoded ':' is part of the host, never the port's start.
    const auto parts = split_address(authority);
    const std::optional<std::wstring> host = percent_decoded(parts.first);
    const std::optional<std::wstring> port = parts.second ? percent_decoded(*parts.second) : std::nullopt;
    if (!host || (parts.second && !port))
        return refuse(L"The link's server address has a '%' that is not followed by two hexadecimal digits.");
    const AddressReading address = address_from_parts(*host, port ? &*port : nullptr);
    if (!address.address) return refuse(address.problem);

    ServerLink link;
    link.server = *address.address;
    bool mod_given = false;
    bool password_given = false;
    for (const std::wstring& field : split(query, L'&')) {
        if (field.empty()) continue;
        const std::size_t equals = field.find(L'=');
        const std::optional<std::wstring> name = percent_decoded(field.substr(0, equals));
        const std::optional<std::wstring> value =
            percent_decoded(equals == std::wstring::npos ? L"" : field.substr(equals + 1));
        if (!name || !value)
            return refuse(L"The link has a '%' that is not followed by two hexadecimal digits.");
        if (equal_ignoring_case(*name, L"mod")) {
            if (mod_given) return refuse(L"The link names a modification twice.");
            mod_given = true;
            const std::wstring problem = mod_name_problem(*value);
            if (!problem.empty()) return refuse(problem);
            link.mod = *value;
        } else if (equal_ignoring_case(*name, L"password")) {
            if (password_given) return refuse(L"The link gives a server password twice.");
            password_given = true;
            // Server lists write the field for every server, with nothing after it for
            // servers without a password.
            if (value->empty()) continue;
            const std::wstring problem = server_password_problem(*value);
            if (!problem.empty()) return refuse(problem);
            link.password = *value;
        }
    }
    reading.link = link;
    return reading;
}

std::wstring masked_link(const std::wstring& text) {
    const std::wstring kMask = L"***";
    // Nothing after '#' is read, and it could hold anything: all of it is hidden.
    const std::size_t hash = text.find(L'#');
    std::wstring body = text.substr(0, hash);

    // A user part may hold "user:password": hidden up to its '@'.
    const std::size_t colon = body.find(L':');
    std::size_t start = colon == std::wstring::npos ? 0 : colon + 1;
    if (body.compare(start, 2, L"//") == 0) start += 2;
    const std::size_t authority_end = body.find_first_of(L"/?", start);
    const std::size_t at = body.substr(0, authority_end).rfind(L'@');
    if (at != std::wstring::npos && at >= start) body = body.substr(0, start) + kMask + body.substr(at);

    const std::size_t question = body.find(L'?');
    if (question != std::wstring::npos) {
        std::wstring masked = body.substr(0, question + 1);
        const std::vector<std::wstring> fields = split(body.substr(question + 1), L'&');
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::wstring& field = fields[i];
            const std::size_t equals = field.find(L'=');
            const std::wstring raw_name = field.substr(0, equals);
            const std::wstring name = percent_decoded(raw_name).value_or(raw_name);
            const bool secret = equals != std::wstring::npos && equals + 1 < field.size() &&
                                equal_ignoring_case(name, L"password");
            masked += (i ? L"&" : L"") + (secret ? field.substr(0, equals + 1) + kMask : field);
        }
        body = masked;
    }
    if (hash != std::wstring::npos) body += L"#" + kMask;
    return shown_value(body, 300);
}

}  // namespace varnhold

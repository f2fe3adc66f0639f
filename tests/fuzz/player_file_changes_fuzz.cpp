// The changes to the player's server files (the star, the history, a password remembered or
// forgotten) made over any file another program or the player may have left. The property:
// no line of the old file is lost that the change did not name, and a change that was not
// made leaves the file as it was.
//
// Input: the first byte picks the change, the second how many times the rest is repeated to
// make the file, so that short inputs still reach the files' caps (entries and bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/servers/server_files.h"
#include "core/servers/server_passwords.h"
#include "core/text.h"
#include "tests/unit/fakes.h"

namespace {

using namespace varnhold;

const std::wstring kFolder = L"C:\\Users\\player\\AppData\\Roaming\\Varnhold";
// The server each change names: an address, and a host name in its own case.
const ServerAddress kServers[] = {{L"203.0.113.7", 16567}, {L"Play.Example.ORG", 16568}};
ServerAddress kServer = kServers[0];

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_server(const std::optional<ServerAddress>& address) {
    return address && address->port == kServer.port && equal_ignoring_case(address->host, kServer.host);
}

// Whether the change may have taken `line` out: a line for its server, and in the history
// the oldest addresses past its length.
bool named(const std::string& line, bool passwords, bool history) {
    if (passwords) return is_server(address_of_line(line.substr(0, line.find(' '))));
    const auto address = address_of_line(line);
    return is_server(address) || (history && address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int change = data[0] % 4;
    const std::string unit(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string before;
    for (int i = 0; i <= data[1] && before.size() < 300 * 1024; ++i) before += unit;

    kServer = kServers[data[1] & 1];
    const bool passwords = change >= 2;
    const bool history = change == 1;
    const std::wstring path = kFolder + L"\\" + (passwords ? kServerPasswordsFile : history ? kHistoryFile : kFavouritesFile);
    testing::FakeFileSystem files;
    testing::FakeSystem system;
    files.add_folder(kFolder);
    files.put_file(path, before);

    bool made = false;
    switch (change) {
        case 0: made = toggle_favourite(files, kFolder, kServer).has_value(); break;
        case 1: made = add_to_history(files, kFolder, kServer); break;
        case 2: made = remember_password(files, system, kFolder, kServer, L"Remembered-1"); break;
        case 3: made = forget_password(files, kFolder, kServer); break;
    }
    if (!files.has_file(path)) std::abort();  // nothing the player had is removed
    const std::string after = files.bytes(path);
    if (!made) {
        if (after != before) std::abort();
        return 0;
    }
    // Every line the change did not name is still there, in its order.
    const std::vector<std::string> kept = lines_of(after);
    std::size_t at = 0;
    for (const std::string& line : lines_of(before)) {
        if (named(line, passwords, history)) continue;
        while (at < kept.size() && kept[at] != line) ++at;
        if (at == kept.size()) std::abort();
        ++at;
    }
    if (history) {
        const auto joined = read_server_addresses(after, kMaxHistory + 1);
        if (joined.empty() || !is_server(joined.front()) || joined.size() > kMaxHistory) std::abort();
    }
    if (change == 2 && remembered_password(files, system, kFolder, kServer) != std::wstring(L"Remembered-1"))
        std::abort();
    return 0;
}

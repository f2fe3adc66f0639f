// friends.txt on any bytes, as the player or another program may leave it: what is read is
// at most kMaxFriends friends, each once, each a name a row could show and a line can hold
// (and a pid only with its master), each read back as it is written; and a friend added or
// taken out over such a file keeps every line that names no friend, or leaves the file as it
// was.
//
// Input: the first byte says how many times the rest is repeated to make the file, so that
// short inputs still reach the file's caps (friends and bytes); the second picks the change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/servers/friends.h"
#include "core/servers/server_text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/fakes.h"

namespace {

using namespace varnhold;

const std::wstring kFolder = L"C:\\Users\\player\\AppData\\Roaming\\Varnhold";
const std::wstring kPath = kFolder + L"\\" + kFriendsFile;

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

// The player a friend would be seen as, on a row of the friend's own master.
ServerPlayer player_of(const Friend& entry) {
    ServerPlayer player;
    player.name = entry.name;
    player.tag = std::wstring(L"[T]");
    player.pid = entry.pid;
    return player;
}

std::vector<std::string> providers_of(const Friend& entry) {
    if (entry.pid > 0) return {entry.provider};
    return {};
}

void check_friends(const std::vector<Friend>& friends) {
    FUZZ_CHECK(friends.size() <= kMaxFriends, std::to_wstring(friends.size()));
    for (std::size_t i = 0; i < friends.size(); ++i) {
        const Friend& entry = friends[i];
        FUZZ_CHECK(!entry.name.empty() && entry.name.size() <= kShownTextLength, entry.name);
        FUZZ_CHECK(clean_shown_text(entry.name) == entry.name, entry.name);
        FUZZ_CHECK(entry.name[0] != L'#', entry.name);
        FUZZ_CHECK(entry.pid >= 0, entry.name);
        FUZZ_CHECK((entry.pid > 0) == !entry.provider.empty(), entry.name);
        for (const char c : entry.provider) FUZZ_CHECK(c >= 0x20 && c < 0x7F, entry.name);
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(!same_friend(friends[j], entry), entry.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string unit(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string before;
    for (int i = 0; i <= data[0] && before.size() < kMaxFriendsFile + 4096; ++i) before += unit;

    const std::vector<Friend> friends = read_friends_text(before);
    check_friends(friends);
    for (const std::string& line : lines_of(unit)) {
        const auto entry = friend_of_line(line);
        if (entry) check_friends({*entry});
    }

    testing::FakeFileSystem files;
    files.add_folder(kFolder);
    files.put_file(kPath, before);
    // The first friend read, or a name of the input's own when there is none.
    Friend named = friends.empty() ? Friend{clean_shown_text(text_from_utf8(unit.substr(0, 80))), 0, ""} : friends[0];
    if (data[1] & 2) named.pid = 0;
    if (named.pid == 0) named.provider.clear();
    const ServerPlayer player = player_of(named);
    const bool adding = data[1] & 1;
    const auto changed = adding ? add_friend(files, kFolder, player, providers_of(named))
                                : remove_friend(files, kFolder, player, providers_of(named));
    FUZZ_CHECK(files.has_file(kPath), named.name);
    const std::string after = files.bytes(kPath);
    if (!changed) {
        FUZZ_CHECK(after == before, named.name);
        return 0;
    }
    check_friends(*changed);
    // Every line that names no friend is still there, in its order.
    const std::vector<std::string> kept = lines_of(after);
    std::size_t at = 0;
    for (const std::string& line : lines_of(before)) {
        if (friend_of_line(line)) continue;
        while (at < kept.size() && kept[at] != line) ++at;
        FUZZ_CHECK(at < kept.size(), text_from_utf8(line));
        ++at;
    }
    const std::vector<Friend> read_back = read_friends(files, kFolder);
    FUZZ_CHECK(read_back.size() == changed->size(), named.name);
    for (std::size_t i = 0; i < read_back.size(); ++i) FUZZ_CHECK(same_friend(read_back[i], (*changed)[i]), named.name);
    bool found = false;
    for (const Friend& entry : read_back) found = found || is_friend(entry, player, providers_of(named));
    // Added: the player is a friend as the file is read again; taken out: no longer.
    FUZZ_CHECK(found == adding, named.name);
    return 0;
}

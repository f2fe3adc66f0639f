// The game's profile files, which any program of the user may write: Global.con, a NUL,
// then the default profile's Profile.con. Beyond not crashing: the reading asks for no file
// but these two, the second only in a folder named by a number, and a login it finds
// passes the game's command line as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/join/player_profile.h"
#include "core/join/server_link.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/fakes.h"

namespace {

using namespace varnhold;

const std::wstring kProfiles = L"C:\\Users\\player\\Documents\\Battlefield 2\\Profiles";

// Answers every profile file from the input, and keeps the paths asked for.
class ProfileFiles : public testing::FakeFileSystem {
public:
    std::string global, profile;
    std::vector<std::wstring> asked;

    std::optional<std::string> read_small_file(const std::wstring& path, std::size_t limit) override {
        asked.push_back(path);
        const std::string& bytes = asked.size() == 1 ? global : profile;
        if (bytes.size() > limit) return std::nullopt;
        return bytes;
    }
};

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    ProfileFiles files;
    files.global = input.substr(0, nul);
    files.profile = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    testing::FakeSystem system;

    const std::optional<PlayerLogin> login = default_profile_login(files, system);
    FUZZ_CHECK(files.asked.size() <= 2, std::wstring(L"asked for ") + std::to_wstring(files.asked.size()));
    if (!files.asked.empty()) FUZZ_CHECK(files.asked[0] == kProfiles + L"\\Global.con", files.asked[0]);
    if (files.asked.size() == 2) {
        const std::wstring& path = files.asked[1];
        const std::wstring head = kProfiles + L"\\";
        const std::wstring tail = L"\\Profile.con";
        FUZZ_CHECK(path.size() > head.size() + tail.size() && path.compare(0, head.size(), head) == 0 &&
                       path.compare(path.size() - tail.size(), tail.size(), tail) == 0,
                   path);
        const std::wstring folder = path.substr(head.size(), path.size() - head.size() - tail.size());
        FUZZ_CHECK(folder.size() <= 4, path);
        for (wchar_t c : folder) FUZZ_CHECK(is_digit(c), path);
    }
    if (login) {
        FUZZ_CHECK(passes_game_command_line(login->nick, kMaxPasswordLength), login->nick);
        FUZZ_CHECK(passes_game_command_line(login->password, kMaxPasswordLength), login->nick);
    }

    // The reader of single values, over both files as they are.
    for (const char* command : {"GlobalSettings.setDefaultUser", "LocalProfile.setGamespyNick", "LocalProfile.setPassword"})
        for (const std::string* file : {&files.global, &files.profile}) {
            const std::optional<std::string> value = con_value(*file, command);
            if (value) FUZZ_CHECK(value->size() < file->size() && value->find('\n') == std::string::npos, L"con_value");
        }
    return 0;
}

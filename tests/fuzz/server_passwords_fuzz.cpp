// The remembered passwords' file on any bytes (another program, or a damaged disk, may have
// written it): what it gives back is a password the game's command line takes as it is,
// and a password remembered over it comes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/join/server_link.h"
#include "core/servers/server_passwords.h"
#include "tests/unit/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnhold;
    const std::wstring folder = L"C:\\Users\\player\\AppData\\Roaming\\Varnhold";
    testing::FakeFileSystem files;
    testing::FakeSystem system;
    files.add_folder(folder);
    files.put_file(folder + L"\\" + kServerPasswordsFile, std::string(reinterpret_cast<const char*>(data), size));

    const ServerAddress servers[] = {{L"203.0.113.7", 16567}, {L"10.0.0.2", 2}, {L"a", 1}};
    for (const ServerAddress& server : servers) {
        const auto password = remembered_password(files, system, folder, server);
        if (password && !server_password_problem(*password).empty()) std::abort();
    }
    // A full file refuses one more, and is then as it was.
    const std::string before = files.bytes(folder + L"\\" + kServerPasswordsFile);
    FileChangeProblem problem = FileChangeProblem::None;
    if (!remember_password(files, system, folder, servers[0], L"Remembered-1", &problem)) {
        if (problem != FileChangeProblem::Full || files.bytes(folder + L"\\" + kServerPasswordsFile) != before)
            std::abort();
        return 0;
    }
    if (remembered_password(files, system, folder, servers[0]) != std::wstring(L"Remembered-1")) std::abort();
    if (!forget_password(files, folder, servers[0])) std::abort();
    if (remembered_password(files, system, folder, servers[0])) std::abort();
    return 0;
}

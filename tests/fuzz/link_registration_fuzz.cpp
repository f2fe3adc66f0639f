// Registering for bf2:// links and taking it back, over the registry's fake, in any order
// with another program that installs its handler and uninstalls it again, a machine's
// handler, failing writes and a copy of Varnhold under a path with '%'. The input is the
// sequence of steps. Beyond not crashing: nothing is written outside the user's bf2 entry,
// a registration from a path with '%' writes nothing, and the command of a program that
// has been uninstalled never comes back.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "core/join/link_registration.h"
#include "core/join/server_link.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/fakes.h"

namespace {

using namespace varnhold;

const std::wstring kPrograms[] = {L"C:\\Games\\Varnhold\\Varnhold.exe", L"D:\\Old\\Varnhold.exe"};
const std::wstring kPercentProgram = L"C:\\Games\\100%1 off\\Varnhold.exe";
const std::wstring kCommandKey = L"bf2\\shell\\open\\command";
const std::wstring kIconKey = L"bf2\\DefaultIcon";
const std::wstring kMachineKey = L"SOFTWARE\\Classes\\bf2\\shell\\open\\command / ";

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

// One of four other programs that handle bf2:// links.
std::wstring other_command(std::uint8_t detail) {
    return L"\"C:\\Linker\\linker" + std::to_wstring(detail % 4) + L".exe\" \"%1\"";
}

std::wstring user_command(testing::FakeRegistry& registry) {
    const RegistryRead read = registry.read_user_class(kCommandKey, L"");
    return read.kind == RegistryRead::Kind::String ? read.text : L"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input{data, size};
    testing::FakeRegistry registry;
    std::set<std::wstring> uninstalled;  // commands of programs that are gone
    std::wstring steps;

    for (int step = 0; step < 64 && !input.empty(); ++step) {
        const std::uint8_t choice = input.byte();
        const std::uint8_t detail = input.byte();
        if (choice & 0x80) registry.fail_writes_after = detail % 8;
        registry.class_writes.clear();
        switch (choice % 7) {
            case 0:
            case 1: {
                const std::wstring& program = kPrograms[choice % 2];
                steps += L"register " + program + L"; ";
                const LinkRegistration done = register_links(registry, program);
                if (done.done)
                    FUZZ_CHECK(user_command(registry) == L"\"" + program + L"\" \"%1\"", steps);
                break;
            }
            case 2: {
                steps += L"register from a path with '%'; ";
                FUZZ_CHECK(!register_links(registry, kPercentProgram).done, steps);
                FUZZ_CHECK(registry.class_writes.empty(), steps);
                break;
            }
            case 3: {
                const std::wstring& program = kPrograms[detail % 2];
                steps += L"unregister " + program + L"; ";
                unregister_links(registry, program);
                break;
            }
            case 4: {
                // Named so that it is never Varnhold's own command.
                const std::wstring command = other_command(detail);
                steps += L"another program installs " + command + L"; ";
                registry.fail_writes_after.reset();
                if (detail & 0x10) registry.write_user_class_expandable(kCommandKey, L"", command);
                else registry.write_user_class(kCommandKey, L"", command);
                registry.write_user_class(kIconKey, L"", L"C:\\Linker\\linker.exe,0");
                uninstalled.erase(command);
                break;
            }
            case 5: {
                // Its uninstaller takes away the open command, whoever's it is now.
                const std::wstring command = other_command(detail);
                steps += L"the program of " + command + L" is uninstalled; ";
                registry.fail_writes_after.reset();
                registry.delete_user_class_value(kCommandKey, L"");
                registry.delete_user_class_value(kIconKey, L"");
                uninstalled.insert(command);
                break;
            }
            case 6:
                steps += L"the machine's handler comes or goes; ";
                if (registry.machine_classes.count(kMachineKey)) registry.machine_classes.clear();
                else registry.machine_classes[kMachineKey] = L"C:\\Machine\\ml.exe %1";
                break;
        }
        registry.fail_writes_after.reset();

        for (const auto& key : registry.user_classes)
            FUZZ_CHECK(equal_ignoring_case(key.first.substr(0, 3), L"bf2") &&
                           (key.first.size() == 3 || key.first[3] == L'\\'),
                       steps + key.first);
        FUZZ_CHECK(uninstalled.count(user_command(registry)) == 0, steps);
    }
    return 0;
}

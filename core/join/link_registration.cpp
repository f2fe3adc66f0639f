#include "core/join/link_registration.h"

#include <optional>

#include "core/join/server_link.h"
#include "core/text.h"

namespace varnhold {

const wchar_t kLinkKey[] = L"bf2";
const wchar_t kLinkCommandKey[] = L"bf2\\shell\\open\\command";
const wchar_t kLinkIconKey[] = L"bf2\\DefaultIcon";
const wchar_t kUrlProtocolValue[] = L"URL Protocol";
const wchar_t kOwnCommandValue[] = L"VarnholdCommand";
const wchar_t kPreviousCommandValue[] = L"VarnholdPreviousCommand";
const wchar_t kPreviousIconValue[] = L"VarnholdPreviousIcon";

namespace {

// The machine's handler, as the user sees it where the user's own entry has none.
const wchar_t kMachineCommandKey[] = L"SOFTWARE\\Classes\\bf2\\shell\\open\\command";
const wchar_t kLinkDescription[] = L"URL:Battlefield 2 server";
const wchar_t kUserEntry[] = L"HKEY_CURRENT_USER\\Software\\Classes\\bf2";

std::wstring own_command(const std::wstring& program) { return L"\"" + program + L"\" \"%1\""; }
std::wstring own_icon(const std::wstring& program) { return L"\"" + program + L"\",0"; }

// A string value of the user's entry, with its type.
struct UserString {
    std::wstring text;
    bool expandable = false;
};

std::optional<UserString> user_value(Registry& registry, const std::wstring& key, const std::wstring& value) {
    const RegistryRead read = registry.read_user_class(key, value);
    if (read.kind != RegistryRead::Kind::String) return std::nullopt;
    return UserString{read.text, read.expandable};
}

std::optional<std::wstring> user_string(Registry& registry, const std::wstring& key, const std::wstring& value) {
    const std::optional<UserString> read = user_value(registry, key, value);
    if (!read) return std::nullopt;
    return read->text;
}

// Another program's value, written elsewhere with the type it had.
bool write_as_found(Registry& registry, const std::wstring& key, const std::wstring& value, const UserString& found) {
    return found.expandable ? registry.write_user_class_expandable(key, value, found.text)
                            : registry.write_user_class(key, value, found.text);
}

// Who opens bf2:// links for this user now.
struct Handler {
    enum class Owner { None, Varnhold, UserProgram, MachineProgram };
    Owner owner = Owner::None;
    std::wstring command;  // the other program's open command
    bool expandable = false;  // a user program's command is an expandable string
};

Handler current_handler(Registry& registry, const std::wstring& program) {
    Handler handler;
    const std::optional<UserString> command = user_value(registry, kLinkCommandKey, L"");
    if (command && !command->text.empty()) {
        // Ours when unchanged since Varnhold wrote it, even by a copy of Varnhold elsewhere.
        const std::optional<std::wstring> written = user_string(registry, kLinkKey, kOwnCommandValue);
        if (equal_ignoring_case(command->text, own_command(program)) || (written && *written == command->text)) {
            handler.owner = Handler::Owner::Varnhold;
        } else {
            handler.owner = Handler::Owner::UserProgram;
            handler.command = command->text;
            handler.expandable = command->expandable;
        }
        return handler;
    }
    const RegistryRead machine = registry.read_machine_string(kMachineCommandKey, L"");
    if (machine.kind == RegistryRead::Kind::String && !machine.text.empty()) {
        handler.owner = Handler::Owner::MachineProgram;
        handler.command = machine.text;
    }
    return handler;
}

std::wstring program_name(const std::wstring& command) {
    return quoted_shown(program_of_command(command), 260);
}

LinkRegistration write_failed(const wchar_t* what) {
    return {false, std::wstring(L"Varnhold could not ") + what + L" its entry " + kUserEntry +
                       L" in the registry, so links may not open as they should. Try again, or remove the "
                       L"entry with the Registry Editor."};
}

const wchar_t kUndo[] = L"\r\n\r\nVarnhold.exe --unregister-links undoes this.";

}  // namespace

std::wstring program_of_command(const std::wstring& command) {
    const std::size_t start = command.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return L"";
    if (command[start] == L'"') {
        const std::size_t close = command.find(L'"', start + 1);
        return command.substr(start + 1, close == std::wstring::npos ? std::wstring::npos : close - start - 1);
    }
    for (std::size_t i = start; i + 4 <= command.size(); ++i)
        if (equal_ignoring_case(command.substr(i, 4), L".exe") &&
            (i + 4 == command.size() || command[i + 4] == L' '))
            return command.substr(start, i + 4 - start);
    const std::size_t space = command.find(L' ', start);
    return command.substr(start, space == std::wstring::npos ? std::wstring::npos : space - start);
}

LinkRegistration register_links(Registry& registry, const std::wstring& program) {
    if (program.empty())
        return {false, L"Varnhold cannot tell where its own program file is, so it cannot register for links."};
    // The shell puts the link in place of %1, %L or %* wherever they stand in the command,
    // the program's path included, and no quoting keeps it out.
    if (program.find(L'%') != std::wstring::npos)
        return {false, L"Varnhold cannot register for bf2:// links from a folder whose path holds a '%': Windows "
                       L"would put each link into that path, so no link would reach Varnhold. Move Varnhold.exe "
                       L"to a folder without '%' in its path, then register again from there.\r\n\r\n"
                       L"Varnhold.exe: " +
                           shown_value(program, 260) + L"\r\n\r\nNothing was changed."};
    const Handler before = current_handler(registry, program);
    if (before.owner == Handler::Owner::UserProgram) {
        const std::optional<UserString> icon = user_value(registry, kLinkIconKey, L"");
        if (!write_as_found(registry, kLinkKey, kPreviousCommandValue, {before.command, before.expandable}))
            return write_failed(L"write");
        if (icon ? !write_as_found(registry, kLinkKey, kPreviousIconValue, *icon)
                 : !registry.delete_user_class_value(kLinkKey, kPreviousIconValue))
            return write_failed(L"write");
    } else if (before.owner != Handler::Owner::Varnhold) {
        // A handler kept from before is gone from the user's entry (its uninstaller removed
        // it), and unregistering must not bring back the command of a removed program.
        if (!registry.delete_user_class_value(kLinkKey, kPreviousCommandValue) ||
            !registry.delete_user_class_value(kLinkKey, kPreviousIconValue))
            return write_failed(L"write");
    }
    // The description is the other program's, where it wrote one.
    const bool described = user_string(registry, kLinkKey, L"").has_value();
    const bool written = (described || registry.write_user_class(kLinkKey, L"", kLinkDescription)) &&
                         registry.write_user_class(kLinkKey, kUrlProtocolValue, L"") &&
                         registry.write_user_class(kLinkIconKey, L"", own_icon(program)) &&
                         registry.write_user_class(kLinkKey, kOwnCommandValue, own_command(program)) &&
                         registry.write_user_class(kLinkCommandKey, L"", own_command(program));
    if (!written) return write_failed(L"write");

    std::wstring text = L"Varnhold now opens bf2:// links for this Windows user: a click on \"Join\" in a web "
                        L"server list starts the game and joins the server.\r\n\r\nVarnhold.exe: " +
                        shown_value(program, 260);
    switch (before.owner) {
        case Handler::Owner::None: text += kUndo; break;
        case Handler::Owner::Varnhold:
            text = L"Varnhold already opened bf2:// links for this Windows user. Its entry now names this "
                   L"copy: " + shown_value(program, 260) + kUndo;
            break;
        case Handler::Owner::UserProgram:
            text += L"\r\n\r\nIt replaces " + program_name(before.command) +
                    L", which opened them before. Varnhold.exe --unregister-links gives them back to it.";
            break;
        case Handler::Owner::MachineProgram:
            text += L"\r\n\r\nFor this user it takes the place of " + program_name(before.command) +
                    L", which stays registered for the machine. Varnhold.exe --unregister-links gives the "
                    L"links back to it.";
            break;
    }
    return {true, text};
}

LinkRegistration unregister_links(Registry& registry, const std::wstring& program) {
    const Handler before = current_handler(registry, program);
    switch (before.owner) {
        case Handler::Owner::None:
            return {true, L"Varnhold does not open bf2:// links for this Windows user, and no other program does. "
                          L"Nothing was changed."};
        case Handler::Owner::UserProgram:
        case Handler::Owner::MachineProgram:
            return {true, L"bf2:// links are opened by " + program_name(before.command) +
                              L", not by Varnhold. Nothing was changed."};
        case Handler::Owner::Varnhold: break;
    }

    const std::optional<UserString> previous = user_value(registry, kLinkKey, kPreviousCommandValue);
    if (previous && !previous->text.empty()) {
        const std::optional<UserString> icon = user_value(registry, kLinkKey, kPreviousIconValue);
        const bool restored = write_as_found(registry, kLinkCommandKey, L"", *previous) &&
                              (icon ? write_as_found(registry, kLinkIconKey, L"", *icon)
                                    : registry.delete_user_class_value(kLinkIconKey, L"")) &&
                              registry.delete_user_class_value(kLinkKey, kOwnCommandValue) &&
                              registry.delete_user_class_value(kLinkKey, kPreviousCommandValue) &&
                              registry.delete_user_class_value(kLinkKey, kPreviousIconValue);
        if (!restored) return write_failed(L"restore");
        return {true, L"Varnhold no longer opens bf2:// links. " + program_name(previous->text) +
                          L", which opened them before, opens them again."};
    }
    if (!registry.delete_user_class_tree(kLinkKey)) return write_failed(L"remove");
    std::wstring text = L"Varnhold no longer opens bf2:// links for this Windows user.";
    const Handler after = current_handler(registry, program);
    if (after.owner == Handler::Owner::MachineProgram)
        text += L" " + program_name(after.command) + L", registered for the machine, opens them again.";
    return {true, text};
}

}  // namespace varnhold

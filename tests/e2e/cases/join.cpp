// Joining servers: Varnhold registered as the user's handler of bf2:// links and taken back,
// a link opened through the shell as a browser opens it, the default profile's login, links
// refused, and a game that runs already (the target's own, or another of the folder).
#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/win32_handles.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

// ---------------------------------------------------------------------------------------
// The registry's bf2 entries

const wchar_t kLinkKey[] = L"Software\\Classes\\bf2";
const wchar_t kCommandKey[] = L"Software\\Classes\\bf2\\shell\\open\\command";
const wchar_t kIconKey[] = L"Software\\Classes\\bf2\\DefaultIcon";

// Another program's handler, as a link handler's installer leaves it.
const wchar_t kOtherCommand[] = L"\"C:\\Linker\\linker.exe\" \"%1\"";
const wchar_t kOtherIcon[] = L"C:\\Linker\\linker.exe,0";

// The value's text when it is a string of `type` (REG_SZ, or REG_EXPAND_SZ).
std::optional<std::wstring> registry_text(HKEY root, const std::wstring& key, const std::wstring& value,
                                          DWORD type_wanted = REG_SZ) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return std::nullopt;
    const ScopedKey k(raw);
    wchar_t data[2048] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != type_wanted)
        return std::nullopt;
    return std::wstring(data);
}

bool key_exists(HKEY root, const std::wstring& key) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
    RegCloseKey(raw);
    return true;
}

void set_registry_text(HKEY root, const std::wstring& key, const std::wstring& value, const std::wstring& text,
                       DWORD type = REG_SZ) {
    HKEY raw = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
        say(L"ERROR cannot create the key " + key);
        throw Abort{};
    }
    const ScopedKey k(raw);
    RegSetValueExW(k.get(), value.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void delete_key_tree(HKEY root, const std::wstring& key) {
    RegDeleteTreeW(root, key.c_str());
    RegDeleteKeyW(root, key.c_str());
}

// No handler anywhere: every case starts and ends so.
void remove_link_handlers() {
    delete_key_tree(HKEY_CURRENT_USER, kLinkKey);
    delete_key_tree(HKEY_LOCAL_MACHINE, kLinkKey);
}

// `type`: of its command and icon.
void put_other_handler(DWORD type = REG_SZ) {
    set_registry_text(HKEY_CURRENT_USER, kLinkKey, L"", L"URL:Linker");
    set_registry_text(HKEY_CURRENT_USER, kLinkKey, L"URL Protocol", L"");
    set_registry_text(HKEY_CURRENT_USER, kIconKey, L"", kOtherIcon, type);
    set_registry_text(HKEY_CURRENT_USER, kCommandKey, L"", kOtherCommand, type);
}

// Windows shows the user's classes in HKEY_CLASSES_ROOT, above the machine's; Wine shows
// only the machine's, so its shell would not find a handler the product wrote for the user.
// The test, not the product, copies the user's entry to where Wine looks.
void mirror_user_handler_to_machine(Context& c) {
    HKEY from = nullptr;
    HKEY to = nullptr;
    c.check.require(RegOpenKeyExW(HKEY_CURRENT_USER, kLinkKey, 0, KEY_READ, &from) == ERROR_SUCCESS,
                    L"the user's bf2 entry is there to copy");
    const ScopedKey source(from);
    c.check.require(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLinkKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                                    nullptr) == ERROR_SUCCESS,
                    L"the machine's classes take a bf2 entry");
    const ScopedKey target(to);
    c.check.require(RegCopyTreeW(source.get(), nullptr, target.get()) == ERROR_SUCCESS,
                    L"the user's bf2 entry is copied to the machine's classes");
}

// The program an open command names, and the rest.
void expect_own_command(Context& c, const std::wstring& what, const std::optional<std::wstring>& command) {
    c.check.require(command.has_value(), what + L": the user's entry has an open command");
    const std::wstring tail = L"\" \"%1\"";
    const bool shaped = command->size() > tail.size() + 1 && (*command)[0] == L'"' &&
                        command->compare(command->size() - tail.size(), tail.size(), tail) == 0;
    c.check.that(shaped, what + L": the open command is the quoted program and \"%1\"", shown(*command));
    if (shaped)
        c.check.that(same_path(command->substr(1, command->size() - tail.size() - 1), c.paths.launcher),
                     what + L": the open command starts this Varnhold.exe", shown(*command));
}

// Runs Varnhold (`program`, or the one under test) with `arguments`, which show one box and
// end; returns the box's text. `what` names the run in the report (arguments by default: a
// case's passwords stay out).
std::wstring run_to_box(Context& c, const std::wstring& arguments, DWORD expected_code,
                        std::wstring what = L"", const std::wstring& program = L"") {
    if (what.empty()) what = arguments;
    Launcher launcher(program.empty() ? c.paths.launcher : program, arguments);
    WindowWatch watch(launcher);
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, what + L": a box appears", L"windows seen: " + watch.seen_text());
    c.check.equal(what + L": box caption", L"Varnhold", text_of(box));
    const std::wstring text = message_text(box);
    dismiss_message_box(c, box);
    const auto code = watch_until_exit(launcher, watch);
    c.check.require(code.has_value(), what + L": Varnhold ends after the box");
    c.check.equal(what + L": exit code", static_cast<long long>(expected_code), static_cast<long long>(*code));
    c.check.equal(what + L": windows seen", L"message box", watch.seen_text());
    return text;
}

void expect_said(Context& c, const std::wstring& text, const std::wstring& part) {
    c.check.that(text.find(part) != std::wstring::npos, L"the box says " + shown(part), L"text: " + shown(text));
}

// While `body` runs, the stub game started as `program` of the game folder keeps running
// (held by its hold file); then it is let go, and ends.
void with_game_running(Context& c, const wchar_t* program, const std::function<void()>& body) {
    const std::wstring hold = c.game + L"\\varnhold_stub.hold";
    write_file(hold, "");
    {
        Launcher game(c.game + L"\\" + program);
        const bool started = wait_until(kExitWait, [&] { return read_stub_log(c.stub_log()).size() == 1; });
        c.check.require(started, std::wstring(program) + L" runs", c.stub_log());
        body();
        DeleteFileW(hold.c_str());
        c.check.that(game.wait_exit(kExitWait).has_value(), std::wstring(program) + L" ends when let go");
    }
    DeleteFileW(hold.c_str());
}

// A join while the game runs: one box that names the running `program`, exit code 1, and
// no second game.
void expect_refused_as_running(Context& c, const std::wstring& link, const wchar_t* program) {
    const std::wstring text = run_to_box(c, link, 1);
    expect_said(c, text, L"The game is running already (" + std::wstring(program) + L" in C:\\game)");
    Sleep(200);
    c.check.equal(L"no second game started", 1, static_cast<long long>(read_stub_log(c.stub_log()).size()));
}

}  // namespace

// --register-links makes Varnhold the handler of bf2:// links for this user, under
// HKEY_CURRENT_USER only, and says so in one box.
E2E_CASE(join, register_links) {
    remove_link_handlers();
    const std::wstring text = run_to_box(c, L"--register-links", 0);
    expect_said(c, text, L"Varnhold now opens bf2:// links for this Windows user");
    expect_said(c, text, L"--unregister-links undoes this.");
    expect_own_command(c, L"registered", registry_text(HKEY_CURRENT_USER, kCommandKey, L""));
    c.check.equal(L"the entry is a URL protocol", L"",
                  registry_text(HKEY_CURRENT_USER, kLinkKey, L"URL Protocol").value_or(L"(missing)"));
    const std::wstring icon = registry_text(HKEY_CURRENT_USER, kIconKey, L"").value_or(L"(missing)");
    c.check.that(icon.size() > 3 && icon.compare(icon.size() - 3, 3, L"\",0") == 0,
                 L"the entry's icon is Varnhold's first icon", shown(icon));
    c.check.that(!key_exists(HKEY_LOCAL_MACHINE, kLinkKey), L"the machine's classes are not touched");
    remove_link_handlers();
}

// Registering over another program's handler names it and keeps it; unregistering gives
// the links back to it exactly as they were, and leaves a handler that is not Varnhold's
// alone.
E2E_CASE(join, unregister_restores_previous) {
    run_row(L"another program's handler comes back", [&] {
        remove_link_handlers();
        put_other_handler();
        const std::wstring registered = run_to_box(c, L"--register-links", 0);
        expect_said(c, registered, L"It replaces \"C:\\Linker\\linker.exe\"");
        expect_own_command(c, L"after registering", registry_text(HKEY_CURRENT_USER, kCommandKey, L""));
        const std::wstring unregistered = run_to_box(c, L"--unregister-links", 0);
        expect_said(c, unregistered, L"\"C:\\Linker\\linker.exe\", which opened them before, opens them again.");
        c.check.equal(L"the other program's command is back", kOtherCommand,
                      registry_text(HKEY_CURRENT_USER, kCommandKey, L"").value_or(L"(missing)"));
        c.check.equal(L"its icon is back", kOtherIcon,
                      registry_text(HKEY_CURRENT_USER, kIconKey, L"").value_or(L"(missing)"));
        c.check.equal(L"its description stayed", L"URL:Linker",
                      registry_text(HKEY_CURRENT_USER, kLinkKey, L"").value_or(L"(missing)"));
        for (const wchar_t* value : {L"VarnholdCommand", L"VarnholdPreviousCommand", L"VarnholdPreviousIcon"})
            c.check.that(!registry_text(HKEY_CURRENT_USER, kLinkKey, value).has_value(),
                         std::wstring(L"Varnhold's value ") + value + L" is gone");
    });
    run_row(L"another program's handler in expandable strings comes back as it was", [&] {
        remove_link_handlers();
        put_other_handler(REG_EXPAND_SZ);
        run_to_box(c, L"--register-links", 0);
        run_to_box(c, L"--unregister-links", 0);
        c.check.equal(L"the other program's command is back, an expandable string", kOtherCommand,
                      registry_text(HKEY_CURRENT_USER, kCommandKey, L"", REG_EXPAND_SZ).value_or(L"(missing)"));
        c.check.equal(L"its icon is back, an expandable string", kOtherIcon,
                      registry_text(HKEY_CURRENT_USER, kIconKey, L"", REG_EXPAND_SZ).value_or(L"(missing)"));
    });
    run_row(L"another program's handler is left alone", [&] {
        remove_link_handlers();
        put_other_handler();
        const std::wstring text = run_to_box(c, L"--unregister-links", 0);
        expect_said(c, text, L"bf2:// links are opened by \"C:\\Linker\\linker.exe\", not by Varnhold. Nothing was "
                             L"changed.");
        c.check.equal(L"the other program's command stays", kOtherCommand,
                      registry_text(HKEY_CURRENT_USER, kCommandKey, L"").value_or(L"(missing)"));
    });
    run_row(L"Varnhold's own entry goes", [&] {
        remove_link_handlers();
        run_to_box(c, L"--register-links", 0);
        const std::wstring text = run_to_box(c, L"--unregister-links", 0);
        expect_said(c, text, L"Varnhold no longer opens bf2:// links for this Windows user.");
        c.check.that(!key_exists(HKEY_CURRENT_USER, kLinkKey), L"the user's bf2 entry is gone");
    });
    remove_link_handlers();
}

// Varnhold in a folder whose path holds a '%' registers nothing, since the shell would put
// each link into that path: one error box says to move it, exit code 1, and another
// program's handler stays as it was.
E2E_CASE(join, register_refused_from_percent_path) {
    remove_link_handlers();
    put_other_handler();
    const std::wstring folder = L"C:\\100%1 off";
    delete_tree(folder);
    make_folders(folder);
    const std::wstring program = folder + L"\\Varnhold.exe";
    c.check.require(CopyFileW(c.paths.launcher.c_str(), program.c_str(), FALSE) != 0,
                    L"Varnhold.exe is copied into " + folder);
    const std::wstring text = run_to_box(c, L"--register-links", 1, L"", program);
    expect_said(c, text, L"from a folder whose path holds a '%'");
    expect_said(c, text, L"Move Varnhold.exe to a folder without '%' in its path");
    c.check.equal(L"the other program's command stays", kOtherCommand,
                  registry_text(HKEY_CURRENT_USER, kCommandKey, L"").value_or(L"(missing)"));
    c.check.that(!registry_text(HKEY_CURRENT_USER, kLinkKey, L"VarnholdCommand").has_value(),
                 L"Varnhold wrote nothing into the entry");
    delete_tree(folder);
    remove_link_handlers();
}

// The Join button of a web page: the shell opens the link with the handler that
// --register-links wrote, and the game gets the exact line, logged in with the default
// profile that the game protected with DPAPI. No window of Varnhold shows.
E2E_CASE(join, link_through_shell) {
    start_without_profiles(c);
    remove_link_handlers();
    const std::string stored = lay_out_player(c);
    write_profile("Alpha", protected_password("secret"));
    run_to_box(c, L"--register-links", 0);
    mirror_user_handler_to_machine(c);
    {
        const ComApartment com;  // the shell's handlers are COM objects of this thread
        Launcher launcher(Launcher::ThroughShell{}, L"bf2://203.0.113.7:16567?mod=pr");
        WindowWatch watch(launcher);
        watch_until_exit(launcher, watch);
        c.check.equal(L"no window of Varnhold shows", L"(none)", watch.seen_text());
        expect_game_started(c, launcher, L"the link", L"pr.exe",
                            L" +modPath mods/pr +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 16567 "
                            L"+playerName Alpha +playerPassword secret'");
    }
    expect_settings(c, L"after the join", stored);
    remove_link_handlers();
    remove_profiles();
}

// The default profile logs in when its password, protected for this user, can be read and
// passed; otherwise the game starts without a login and asks for one itself.
E2E_CASE(join, profile_logs_in) {
    start_without_profiles(c);
    struct Row {
        const wchar_t* name;
        const char* nick;
        const char* password;
        const char* entropy;  // protected with another program's secret: not the game's
        const wchar_t* game_arguments;
    };
    const Row rows[] = {
        {L"a profile with nick and password", "Alpha", "secret", nullptr,
         L" +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 29900 +playerName Alpha +playerPassword secret "
         L"+password s3rv'"},
        {L"a password this user cannot unprotect", "Alpha", "secret", "another program",
         L" +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 29900 +password s3rv'"},
        {L"a local profile, without nick", "", "secret", nullptr,
         L" +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 29900 +password s3rv'"},
        {L"a password the command line cannot carry", "Alpha", "two words", nullptr,
         L" +restart 1 +fullscreen 1 +joinServer 203.0.113.7 +port 29900 +password s3rv'"},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            lay_out_player(c);
            remove_profiles();
            write_profile(row.nick, protected_password(row.password, row.entropy));
            Launcher launcher(c.paths.launcher, L"--play fh2 --join 203.0.113.7:29900 --password s3rv");
            WindowWatch watch(launcher);
            watch_until_exit(launcher, watch);
            c.check.equal(L"no window of Varnhold shows", L"(none)", watch.seen_text());
            expect_game_started(c, launcher, row.name, L"fh2.exe", row.game_arguments);
        });
    }
    remove_profiles();
}

// A link that cannot be followed: one box that names what is wrong, shows the link with its
// password hidden and what is accepted; exit code 2, and nothing started, copied or written.
E2E_CASE(join, refused_link) {
    struct Row {
        const wchar_t* name;
        const wchar_t* link;
        // Stored. None: a start-up that ran would ask for it, so the box must come first.
        // With one, the start-up runs (and backs up the stock archive) before the refusal.
        const char* language;
        std::vector<const wchar_t*> said;
    };
    const Row rows[] = {
        {L"a '+' in the password", L"bf2://203.0.113.7:16567?mod=pr&password=Zq9+restart", "",
         {L"Varnhold cannot follow this link, so it starts nothing.\r\n\r\nThe server password holds a character",
          L"\r\n\r\nLink: bf2://203.0.113.7:16567?mod=pr&password=***\r\n\r\n",
          L"Accepted: bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]"}},
        {L"IPv6", L"bf2://[2001:db8::7]:16567?password=Zq9", "",
         {L"IPv6", L"Link: bf2://[2001:db8::7]:16567?password=***"}},
        {L"a modification that is not installed, found after the start-up",
         L"bf2://203.0.113.7:16567?mod=nomod&password=Zq9", "en",
         {L"The link names the modification \"nomod\", which is not installed: the game folder C:\\game has no "
          L"folder mods\\nomod.",
          L"Link: bf2://203.0.113.7:16567?mod=nomod&password=***"}},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            reset_machine(c.game);
            lay_out_game(c.paths, c.game);
            const std::string stored = record(narrow(c.game), row.language);
            write_settings(stored);
            const std::wstring text = run_to_box(c, L"\"" + std::wstring(row.link) + L"\"", 2, row.name);
            for (const wchar_t* part : row.said) expect_said(c, text, part);
            c.check.that(text.find(L"Zq9") == std::wstring::npos, L"the box never shows the password",
                         L"text: " + shown(text));
            if (*row.language == '\0') {
                expect_nothing_started(c, stored);
                return;
            }
            c.check.that(read_stub_log(c.stub_log()).empty(), L"no game program was started", c.stub_log());
            c.check.equal_bytes(L"the stock archive is untouched", kStock, file_or_missing(stock_archive(c)));
            expect_settings(c, L"after the refusal", stored);
        });
    }
}

// A game running from the game folder takes no join: a box says so and nothing starts,
// unless --multi asks for a second game.
E2E_CASE(join, game_running) {
    lay_out_player(c);
    with_game_running(c, L"bf2.exe", [&] {
        expect_refused_as_running(c, L"bf2://203.0.113.7:16567", L"bf2.exe");

        Launcher second(c.paths.launcher, L"--play bf2 --join 203.0.113.7 --multi");
        WindowWatch watch(second);
        const auto code = watch_until_exit(second, watch);
        c.check.equal(L"--multi: no window of Varnhold shows", L"(none)", watch.seen_text());
        c.check.that(code.has_value() && *code == 0, L"--multi: Varnhold ends with code 0");
        const bool both = wait_until(kExitWait, [&] { return read_stub_log(c.stub_log()).size() == 2; });
        c.check.require(both, L"--multi: a second game starts beside the first", c.stub_log());
        c.check.equal(L"--multi: the second game's arguments", L" +fullscreen 1 +multi 1 +joinServer 203.0.113.7 "
                                                               L"+port 16567'",
                      received_arguments(read_stub_log(c.stub_log())[1]));
    });
}

// A join looks for every game program of the folder, not only its target's: while Project
// Reality runs from the game folder, a link of the stock game (which would copy the stock
// archive under it) starts nothing, and the box names pr.exe.
E2E_CASE(join, other_game_running) {
    const std::string stored = lay_out_player(c);
    copy_stub(c.paths, c.game + L"\\pr.exe");
    with_game_running(c, L"pr.exe", [&] {
        expect_refused_as_running(c, L"bf2://203.0.113.7?mod=bf2", L"pr.exe");
        expect_settings(c, L"after the refusal", stored);
    });
}

}  // namespace varnhold::e2e

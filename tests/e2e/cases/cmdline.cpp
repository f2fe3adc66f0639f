// The command line of shortcuts and other launchers: a target started without the window,
// and a command line refused or explained in a box.
#include <windows.h>

#include <optional>
#include <string>

#include "ui/control_ids.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/input.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

// A row is one shortcut and what its start must lead to: the program and arguments of the started
// game, and the archive in place afterwards. Repeats such as the two +fullscreen 1 of the Sandbox
// row are part of the expected text.
struct CommandLineRow {
    const wchar_t* name;
    const wchar_t* arguments;  // after the program name, as a shortcut holds them
    const wchar_t* program;
    const wchar_t* game_arguments;
    // The rows for pr, fh2 and opk2 end with an archive of their own in place; those for bf2, sf
    // and sandbox end with kBackup, the content the case laid out as the backup.
    const char* stock_after;  // content of mods\bf2\shaders_client.zip afterwards
};

// On a 1680x1050 screen: no native choice, so without --resolution no resolution fragment.
const CommandLineRow kCommandLineRows[] = {
    {L"Project Reality, preset, windowed, port", L"--play pr --resolution 1280x1024 --windowed --port 16567",
     L"pr.exe", L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0 +port 16567'",
     kPrArchive},
    {L"Sandbox, quoted arguments, no intro, multi, play now",
     L"\"--play\" \"sandbox\" --no-intro --multi --play-now", L"bf2.exe",
     L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1 +restart 1 +multi 1 +playNow 1'", kBackup},
    {L"stock game, options before the target", L"--windowed --resolution 1680x1050 --play bf2", L"bf2.exe",
     L"' +menu 1 +szx 1680 +szy 1050 +fullscreen 0'", kBackup},
    {L"Forgotten Hope 2, nothing chosen", L"--play fh2", L"fh2.exe", L" +restart 1 +fullscreen 1'", kFh2Archive},
    {L"Special Forces, port of one digit", L"--play sf --port 7", L"bf2.exe",
     L" +modPath mods/xpack +ignoreAsserts 1  +fullscreen 1 +port 7'", kBackup},
    {L"Operation Peacekeeper 2, preset 800x600", L"--play opk2 --resolution 800x600", L"bf2.exe",
     L" +modPath mods/opk2 +fullscreen 1 ' +menu 1 +szx 800 +szy 600 +fullscreen 1'", kOpk2Archive},
};

}  // namespace

// A shortcut's command line: the game starts as from a click on the tile with the same
// choices, and no window of the launcher ever shows.
E2E_CASE(cmdline, play) {
    for (const CommandLineRow& row : kCommandLineRows) {
        run_row(row.name, [&] {
            Layout layout;
            // With a backup there beforehand, the stock archive's content at the end shows whether
            // it was restored from the backup or replaced by the target's archive.
            layout.backup = kBackup;
            lay_out_game(c.paths, c.game, layout);
            // A stored language keeps the start-up from asking for one; a language dialog would
            // count as a window seen below.
            const std::string stored = record(narrow(c.game), "en");
            write_settings(stored);
            Launcher launcher(c.paths.launcher, row.arguments);
            WindowWatch watch(launcher);
            const auto code = watch_until_exit(launcher, watch);
            expect_no_main_window(c, watch);
            // Stronger than the main window check before it: a box or dialog that the watch saw
            // also stands in this text, so anything but (none) fails.
            c.check.equal(L"no window of the launcher shows at all", L"(none)", watch.seen_text());
            expect_game_started(c, launcher, row.name, row.program, row.game_arguments);
            c.check.that(code.has_value(), L"the launcher ended by itself");
            c.check.equal_bytes(std::wstring(row.name) + L": stock archive afterwards", row.stock_after,
                                file_or_missing(stock_archive(c)));
            const bool pr = std::wstring(row.program) == L"pr.exe";
            // This checks both ways. The Project Reality row comes first in the same folder, so
            // the rows after it pass only if its copy is gone by then.
            c.check.that(file_exists(c.game + L"\\pr.exe") == pr, L"pr.exe is copied only for Project Reality");
            // The settings must still equal what was written before the start: a choice such as
            // --resolution 1280x1024 or --windowed holds for one start and is not saved.
            expect_settings(c, L"after the start", stored);
        });
    }
}

// The first start from a shortcut: the language dialog comes as always, then the game
// starts; the main window never shows.
E2E_CASE(cmdline, first_run) {
    lay_out_game(c.paths, c.game);
    // The case gives the folder through set_install_dir and writes no settings, so the launcher
    // finds no stored language and must ask.
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher, L"--play opk2 --windowed");
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    // Choice 0 is what leads to the "en" in the settings checked below. The launcher waits for
    // this answer, so it has to come before the wait for its end.
    answer_language_dialog(c, dialog, 0);
    watch_until_exit(launcher, watch);
    expect_no_main_window(c, watch);
    expect_game_started(c, launcher, L"Operation Peacekeeper 2", L"bf2.exe",
                        L" +modPath mods/opk2 +fullscreen 1  +fullscreen 0'");
    // Both parts of the record are the launcher's own work here: the folder it found and the
    // language just chosen.
    expect_settings(c, L"after the first start", record("C:\\game", "en"));
    // The two archives together show the order of the steps: the backup holds kStock only if it
    // was taken before the modification's archive replaced the original.
    c.check.equal_bytes(L"the stock archive was backed up", kStock, file_or_missing(backup_archive(c)));
    c.check.equal_bytes(L"the modification's archive is in place", kOpk2Archive, file_or_missing(stock_archive(c)));
}

// A start-up that an error abandons launches nothing and ends with a non-zero code, after
// the same error box the window would show.
E2E_CASE(cmdline, startup_error) {
    const DWORD number = 42;
    run_row(L"registry value of the wrong type", [&] {
        reset_machine(c.game);
        lay_out_game(c.paths, c.game);
        // The value exists, but as a REG_DWORD and not as text, so the launcher meets a value it
        // cannot use as a folder, which is a different case from a missing one.
        set_install_dir_raw(REG_DWORD, &number, sizeof number);
        Launcher launcher(c.paths.launcher, L"--play bf2");
        WindowWatch watch(launcher);
        expect_install_dir_error_then_exit(c, launcher, watch);
        expect_no_main_window(c, watch);
        expect_nothing_started(c, "(missing)");
    });
    // Here the folder is known, yet the start-up stopped before its backup step.
    run_row(L"settings folder is a plain file, folder known", [&] {
        reset_machine(c.game);
        lay_out_game(c.paths, c.game);
        const std::string plain = "a plain file where the settings folder belongs";
        // The parent folder must exist before the file can be written. A file then sits at the
        // path of the settings folder, so no settings file can be opened or made below it.
        make_folders(app_data());
        write_file(settings_dir(), plain);
        set_install_dir(c.game);
        Launcher launcher(c.paths.launcher, L"--play pr --windowed");
        WindowWatch watch(launcher);
        HWND box = watch.wait_message_box();
        // The steps below use box and later *code, so both are checked with require, which stops
        // the row; dereferencing an empty optional would be undefined.
        c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
        const std::wstring text = message_text(box);
        c.check.that(text.find(settings_file()) != std::wstring::npos, L"the error names the settings file",
                     L"text: " + shown(text));
        dismiss_message_box(c, box);
        const auto code = watch_until_exit(launcher, watch);
        c.check.require(code.has_value(), L"the launcher ends after the error box");
        c.check.that(*code != 0, L"the exit code is not 0", L"exit code " + std::to_wstring(*code));
        expect_no_main_window(c, watch);
        c.check.that(read_stub_log(c.stub_log()).empty(), L"no game program was started", c.stub_log());
        c.check.that(!file_exists(c.game + L"\\pr.exe"), L"pr.exe is not copied");
        // The stock archive must still be kStock although the target is pr: no archive may be
        // swapped when the start-up has not reached its backup.
        c.check.equal_bytes(L"the stock archive is untouched", kStock, file_or_missing(stock_archive(c)));
        c.check.equal_bytes(L"the plain file is left as it was", plain, file_or_missing(settings_dir()));
        // Left in place, the file would keep a later start from making its settings folder.
        DeleteFileW(settings_dir().c_str());
    });
}

namespace {

const wchar_t kBadLead[] = L"Varnhold cannot follow its command line, so it starts nothing.\r\n\r\n";
const wchar_t kBadTail[] =
    L"\r\n\r\nUsage:\r\nVarnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] "
    L"[--play-now] [--port N]\r\n"
    L"Varnhold.exe --play TARGET --join HOST[:PORT] [--password TEXT] [--resolution WxH] [--windowed] [--no-intro] "
    L"[--multi] [--play-now] [--when-free]\r\n"
    L"Varnhold.exe \"bf2://HOST[:PORT][/][?mod=NAME][&password=TEXT]\" [--when-free]\r\n"
    L"Varnhold.exe --register-links | --unregister-links\r\n"
    L"Varnhold.exe --servers [TARGET] [--export FILE] [--list-url URL] [--master HOST[:PORT]]...\r\n"
    L"Varnhold.exe --help explains each option.";
const wchar_t kValidOptions[] =
    L"Valid options: --play, --resolution, --windowed, --no-intro, --multi, --play-now, --port, --join, --password, "
    L"--when-free, --verify-seconds, --reserved-slot, --alert-only, --register-links, --unregister-links, --servers, "
    L"--export, --list-url, --master, --help, /?.";
const wchar_t kValidTargets[] = L"Valid targets: bf2, sf, pr, fh2, opk2, sandbox.";

}  // namespace

// A command line that cannot be followed: one error box naming the problem and the valid
// values, exit code 2, and nothing else: no start-up, no game, no file touched.
E2E_CASE(cmdline, bad) {
    struct Row {
        const wchar_t* name;
        const wchar_t* arguments;
        const wchar_t* problem;
        const wchar_t* valid;
    };
    // Some rows set a mistake beside valid options, to show that a command line is not followed in
    // part. The six digits of 123456 exceed the limit of five, and 1920x1080 does not fit the
    // 1680x1050 screen, whose own size is the last one offered. Where both --windowed and --multi
    // lack --play, the first is named.
    const Row rows[] = {
        {L"unknown target", L"--play bf3 --windowed", L"\"bf3\" is not a target of --play.", kValidTargets},
        {L"a resolution this screen does not offer", L"--play bf2 --resolution 1920x1080",
         L"\"1920x1080\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050."},
        {L"a port of six digits", L"--play pr --port 123456", L"\"123456\" is not a port number.",
         L"A port number is 1 to 5 digits (0 to 9), such as 16567."},
        {L"a missing value", L"--play", L"--play needs a target after it.", kValidTargets},
        {L"an unknown option", L"--play bf2 --fullscreen", L"Varnhold does not know the argument \"--fullscreen\".",
         kValidOptions},
        {L"a quoted argument is one argument", L"\"--play bf2\"",
         L"Varnhold does not know the argument \"--play bf2\".",
         kValidOptions},
        {L"options without --play", L"--windowed --multi",
         L"--windowed is given without --play TARGET, so there is nothing to start.", kValidTargets},
        {L"the server list's file left out", L"--servers pr --export",
         L"--export needs the name of the file to write after it.",
         L"FILE names the file to write, such as servers.json or C:\\Lists\\servers.json."},
        {L"the server list from an ftp address", L"--servers --export C:\\s.json --list-url ftp://h/",
         L"The server list's address \"ftp://h/\" does not start with http:// or https://.",
         L"URL starts with http:// or https://, then a HOST as for a server and an optional :PORT and path, in "
         L"printable ASCII without spaces, '?', '#' or '@', at most 512 characters."},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            reset_machine(c.game);
            lay_out_game(c.paths, c.game);
            // No language stored: a start-up that ran would ask for one.
            const std::string stored = record(narrow(c.game), "");
            write_settings(stored);
            Launcher launcher(c.paths.launcher, row.arguments);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
            c.check.equal(L"box caption", L"Varnhold", text_of(box));
            c.check.equal(L"box text", std::wstring(kBadLead) + row.problem + L"\r\n" + row.valid + kBadTail,
                          message_text(box));
            dismiss_message_box(c, box);
            const auto code = watch_until_exit(launcher, watch);
            c.check.require(code.has_value(), L"the launcher ends after the box");
            c.check.equal(L"exit code", 2, *code);
            // The text must be equal, so a language dialog or main window seen besides the box
            // fails the row.
            c.check.equal(L"windows seen", L"message box", watch.seen_text());
            expect_nothing_started(c, stored);
        });
    }
}

// --help and /? show the usage, with the resolutions of this screen, and end with code 0.
E2E_CASE(cmdline, help) {
    // The last row puts --help after a valid --play bf2: help wins and no game starts.
    for (const wchar_t* arguments : {L"--help", L"/?", L"--play bf2 --help"}) {
        run_row(arguments, [&] {
            reset_machine(c.game);
            lay_out_game(c.paths, c.game);
            // The row sets no install folder and writes no settings, as help has to work without
            // either; the final check expects the settings file to be missing still.
            Launcher launcher(c.paths.launcher, arguments);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"a box appears", L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.equal(L"box caption", L"Varnhold", text_of(box));
            // Only parts are searched for, so the rest of the usage can change without failing the
            // case. The tab separates an option from its explanation; the part for --port stops
            // after +port, so the words that follow are not checked.
            for (const wchar_t* part :
                 {L"Usage:\r\nVarnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] "
                  L"[--play-now] [--port N]\r\n",
                  L"  sandbox\tSandbox\r\n",
                  L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050.",
                  L"  --windowed\t+fullscreen 0 (windowed mode)\r\n", L"  --port N\t+port",
                  L"  --servers [TARGET]\t"})
                c.check.that(text.find(part) != std::wstring::npos, L"the usage holds " + shown(part),
                             L"text: " + shown(text));
            dismiss_message_box(c, box);
            const auto code = watch_until_exit(launcher, watch);
            c.check.require(code.has_value(), L"the launcher ends after the box");
            c.check.equal(L"exit code", 0, *code);
            c.check.equal(L"windows seen", L"message box", watch.seen_text());
            expect_nothing_started(c, "(missing)");
        });
    }
}

}  // namespace varnhold::e2e

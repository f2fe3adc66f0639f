#include "tests/e2e/expect.h"

#include <cwchar>

#include "ui/control_ids.h"
#include "tests/e2e/player.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

HWND expect_main_window(Context& c, WindowWatch& watch) {
    HWND main = watch.wait_class(ids::kMainClass);
    c.check.require(main != nullptr, L"the main window (TForm1) opens",
                    L"windows seen: " + watch.seen_text());
    // A player meets the window once it has opened, with the focus on its first tile; the
    // keyboard cases start from there. A window that is not in front gets no focus: the
    // wait then ends at its deadline.
    wait_until(2000, [main] {
        // Looked up anew on each poll, as the tile may not exist yet when the window appears. The
        // result of the wait is dropped, so a missing focus fails nothing here.
        const HWND tile = control(main, ids::ProjectRealityTile);
        return tile && focus_within(tile);
    });
    return main;
}

void expect_settings(Context& c, const std::wstring& what, const std::string& expected) {
    const auto bytes = read_file(settings_file());
    // Without bytes there is nothing to compare, and *bytes below would read an empty optional.
    if (!c.check.that(bytes.has_value(), what + L": the settings file exists", settings_file())) return;
    c.check.equal(what + L": settings file size", static_cast<long long>(expected.size()),
                  static_cast<long long>(bytes->size()));
    c.check.equal_bytes(what + L": settings bytes", expected, *bytes);
}

namespace {

std::wstring normal_path(const std::wstring& path) {
    wchar_t buf[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buf, nullptr);
    // A return of 0 means failure; the path then goes on as it was given.
    std::wstring full = n ? std::wstring(buf, n) : path;
    std::wstring out;
    // A backslash right after another one is dropped. This shortens the leading pair of a network
    // path too, on both sides of same_path alike.
    for (wchar_t ch : full)
        if (!(ch == L'\\' && !out.empty() && out.back() == L'\\')) out += ch;
    // Three characters are a drive root such as "C:\", which keeps its separator: "C:" alone would
    // mean the current directory of that drive.
    if (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}

}  // namespace

// Upper and lower case count as equal, as is usual for Windows file names. Only text is compared,
// so a short 8.3 name and its long form differ.
bool same_path(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(normal_path(a).c_str(), normal_path(b).c_str()) == 0;
}

std::wstring received_arguments(const StubStart& s) {
    std::wstring a = s.args;
    // Just one blank goes. If the game received two, the second stays and the comparison of
    // arguments fails.
    if (!a.empty() && a[0] == L' ') a.erase(0, 1);
    return a;
}

void expect_game_started(Context& c, Launcher& launcher, const std::wstring& what,
                         const std::wstring& program, const std::wstring& arguments) {
    const auto code = launcher.wait_exit(kExitWait);
    c.check.that(code.has_value(), what + L": the launcher ends after the click");
    if (code) c.check.equal(what + L": launcher exit code", 0, *code);
    const std::wstring log = c.stub_log();
    // The game is started before the launcher ends; a launcher still running has not got there.
    const bool logged = wait_until(code ? kExitWait : 1000, [&] { return !read_stub_log(log).empty(); });
    c.check.require(logged, what + L": the game program was started", L"no record in " + log);
    Sleep(200);  // a second, unexpected start would land right after the first
    // Read afresh after the pause, so that the count takes in a late second start. The checks
    // below look at the first record, which the require above guarantees.
    const auto starts = read_stub_log(log);
    c.check.equal(what + L": the game was started once", 1, static_cast<long long>(starts.size()));
    const StubStart& s = starts.front();
    c.check.note(L"command line: " + shown(s.cmdline));
    c.check.equal(what + L": arguments", arguments, received_arguments(s));
    // Tests the raw text, because received_arguments hides the blank. Empty text fails as well, so
    // the blank is expected even when `arguments` is empty.
    c.check.that(!s.args.empty() && s.args[0] == L' ', what + L": a blank separates program and arguments",
                 L"after the program name: " + shown(s.args));
    c.check.that(same_path(c.game + L"\\" + program, s.module),
                 what + L": program started is " + program + L" in the game folder",
                 L"started: " + shown(s.module));
    c.check.that(same_path(c.game, s.cwd), what + L": working folder is the game folder",
                 L"working folder: " + shown(s.cwd));
}

std::optional<DWORD> watch_until_exit(Launcher& launcher, WindowWatch& watch) {
    // No window satisfies this predicate, so the wait cannot end on a find.
    watch.wait_for([](HWND) { return false; }, kExitWait);
    return launcher.wait_exit(0);
}

// Speaks only for the windows seen so far, so it belongs after watch_until_exit.
void expect_no_main_window(Context& c, const WindowWatch& watch) {
    c.check.that(!watch.saw(ids::kMainClass), L"the main window is never shown", L"windows seen: " + watch.seen_text());
}

void expect_nothing_started(Context& c, const std::string& settings_before) {
    c.check.that(read_stub_log(c.stub_log()).empty(), L"no game program was started", c.stub_log());
    c.check.equal_bytes(L"the stock archive is untouched", kStock, file_or_missing(stock_archive(c)));
    c.check.that(!file_exists(backup_archive(c)), L"no backup is made", backup_archive(c));
    c.check.that(!file_exists(c.game + L"\\pr.exe"), L"pr.exe is not copied");
    // A missing file is compared as the text "(missing)", which fails against real settings and
    // shows the cause in the report.
    c.check.equal_bytes(L"the settings file is as it was", settings_before,
                        read_file(settings_file()).value_or(std::string("(missing)")));
}

std::wstring stock_archive(const Context& c) { return c.game + L"\\mods\\bf2\\shaders_client.zip"; }
std::wstring backup_archive(const Context& c) {
    return c.game + L"\\mods\\bf2\\shaders\\shaders_client.zip";
}

const wchar_t kWarningEn[] =
    L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find the "
    L"installation folder of the game, you need to select it manually.";
// The texts are compared whole, so the \r\n belongs to the expected wording; the English warning
// has no line break.
const wchar_t kWarningIt[] =
    L"Battlefield 2 non \u00e8 installato oppure non \u00e8 installato in modo corretto,\r\n"
    L"Varnhold non \u00e8 riuscito a trovare la cartella di installazione del gioco, dovrai "
    L"selezionarla manualmente.";
const wchar_t kPromptEn[] =
    L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield 2)";
const wchar_t kPromptIt[] =
    L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA Games\\Battlefield 2)";
const wchar_t kClosingEn[] = L"You did not select the installation folder, Varnhold will be closed";
const wchar_t kClosingIt[] =
    L"Non hai selezionato la cartella di installazione, Varnhold verr\u00e0 chiuso";

HWND expect_warning_then_browser(Context& c, WindowWatch& watch, const wchar_t* warning,
                                 const wchar_t* prompt) {
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + watch.seen_text());
    c.check.equal(L"warning text", warning, message_text(box));
    // Has to run before the box is dismissed: afterwards the folder browser may open, and the
    // order could no longer be told.
    c.check.that(!watch.saw(L"folder browser") && !watch.saw(L"TForm1"),
                 L"the warning comes before the folder browser and the main window",
                 L"windows seen: " + watch.seen_text());
    dismiss_message_box(c, box);
    HWND browser = watch.wait_folder_browser();
    c.check.require(browser != nullptr, L"the folder browser appears after the warning",
                    L"windows seen: " + watch.seen_text());
    bool prompt_found = false;
    std::wstring texts;
    // The loop does not stop at a match, so that a failure can list the browser's texts in full.
    for (const auto& t : static_texts(browser)) {
        prompt_found = prompt_found || t == prompt;
        texts += L"\n       " + shown(t);
    }
    c.check.that(prompt_found, L"the folder browser shows the prompt " + shown(prompt),
                 L"texts in the browser:" + texts);
    return browser;
}

void expect_install_dir_error_then_exit(Context& c, Launcher& launcher, WindowWatch& watch) {
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
    // Read while the box is still open; once dismissed, it has no text to give.
    const std::wstring text = message_text(box);
    c.check.that(text.find(L"InstallDir") != std::wstring::npos, L"the error names the value InstallDir",
                 L"text: " + shown(text));
    dismiss_message_box(c, box);
    const auto code = watch_until_exit(launcher, watch);
    c.check.require(code.has_value(), L"the launcher ends after the error box");
    c.check.that(*code != 0, L"the exit code is not 0", L"exit code " + std::to_wstring(*code));
}

void start_without_profiles(Context& c) {
    c.check.require(!folder_exists(profiles_folder()),
                    L"the prefix's Documents folder holds no Battlefield 2 profiles to overwrite",
                    profiles_folder());
}

// The reset comes first so that nothing from an earlier case survives into the new layout. The
// string returned is the very one written to the settings file.
std::string lay_out_player(Context& c) {
    reset_machine(c.game);
    lay_out_game(c.paths, c.game);
    const std::string stored = record(narrow(c.game), "en");
    write_settings(stored);
    return stored;
}

}  // namespace varnhold::e2e

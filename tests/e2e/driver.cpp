// End-to-end driver: starts the real Varnhold.exe, works it with real mouse and keyboard
// input (SendInput), and checks what it did: the windows and texts it showed, the game
// program the stub recorded, the files it copied and the bytes of its settings file.
//
//   e2e_driver.exe [--exe PATH] [--stub PATH] [--row TEXT] [--verbose] <case>
//                                                         run one case (only the table rows
//                                                         whose name holds TEXT); 0 = passed
//   e2e_driver.exe --list                                 the case names, one a line
//   e2e_driver.exe --check-list a,b,c                     the build registers exactly these
//   e2e_driver.exe [--stub PATH] layout <folder>          lay out a stub game folder (demo)
//   e2e_driver.exe register <folder>                      store <folder> as the game's InstallDir
//   e2e_driver.exe demo-click                             answer the language dialog, click a tile
//
// Paths given in Unix form (/work/...) are taken as Wine's Z: drive. Without --exe and
// --stub, Varnhold.exe and stub_game.exe are looked for beside this program.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control_ids.h"

namespace ids = varnhold::ids;

namespace {

// ---------------------------------------------------------------------------------------
// Output and checks

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                        nullptr, nullptr);
    return out;
}

std::wstring from_utf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

void say(const std::wstring& line) {
    const std::string text = utf8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Shows control characters, so that "\r\n" and trailing blanks are visible in a report.
std::wstring shown(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'\r') out += L"\\r";
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\t') out += L"\\t";
        else if (c == L'"') out += L"\\\"";
        else out += c;
    }
    return out + L"\"";
}

std::wstring shown_bytes(const std::string& bytes) {
    std::wstring out;
    wchar_t buf[8];
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7f) out += static_cast<wchar_t>(b);
        else {
            swprintf(buf, 8, L"\\x%02x", b);
            out += buf;
        }
    }
    return out;
}

// True when `text` holds `number` not run together with other digits.
bool has_number(const std::wstring& text, const std::wstring& number) {
    for (std::size_t at = text.find(number); at != std::wstring::npos; at = text.find(number, at + 1)) {
        const bool before = at > 0 && iswdigit(text[at - 1]);
        const bool after = at + number.size() < text.size() && iswdigit(text[at + number.size()]);
        if (!before && !after) return true;
    }
    return false;
}

// Thrown when a case cannot go on (a window never came); the failure is already reported.
struct Abort {};

// Set by --row: only the table rows whose name contains it run (for debugging one row).
std::wstring g_row_filter;

// One row of a table of cases: a row that cannot go on does not stop the rows after it.
void run_row(const std::wstring& name, const std::function<void()>& body) {
    if (!g_row_filter.empty() && name.find(g_row_filter) == std::wstring::npos) return;
    say(L"-- " + name);
    try {
        body();
    } catch (const Abort&) {
        say(L"     (row stopped here)");
    }
}

class Check {
public:
    bool that(bool ok, const std::wstring& what, const std::wstring& detail = L"") {
        if (ok) {
            say(L"PASS " + what);
        } else {
            ++failures_;
            say(L"FAIL " + what + (detail.empty() ? L"" : L"\n     " + detail));
        }
        return ok;
    }
    bool equal(const std::wstring& what, const std::wstring& expected, const std::wstring& actual) {
        return that(expected == actual, what,
                    L"expected " + shown(expected) + L"\n     actual   " + shown(actual));
    }
    bool equal(const std::wstring& what, long long expected, long long actual) {
        return that(expected == actual, what,
                    L"expected " + std::to_wstring(expected) + L", actual " + std::to_wstring(actual));
    }
    bool equal_bytes(const std::wstring& what, const std::string& expected, const std::string& actual) {
        return that(expected == actual, what,
                    L"expected " + shown_bytes(expected) + L"\n     actual   " + shown_bytes(actual));
    }
    // A check the rest of the case depends on.
    void require(bool ok, const std::wstring& what, const std::wstring& detail = L"") {
        if (!that(ok, what, detail)) throw Abort{};
    }
    void note(const std::wstring& text) { say(L"     " + text); }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

// ---------------------------------------------------------------------------------------
// Time

class Deadline {
public:
    explicit Deadline(DWORD ms) : end_(GetTickCount64() + ms) {}
    bool passed() const { return GetTickCount64() >= end_; }

private:
    ULONGLONG end_;
};

constexpr DWORD kWindowWait = 30000;  // a first start in a fresh prefix can be slow
constexpr DWORD kExitWait = 20000;
constexpr DWORD kPoll = 25;

// Polls `condition` until it holds or the deadline passes.
bool wait_until(DWORD ms, const std::function<bool()>& condition) {
    Deadline deadline(ms);
    for (;;) {
        if (condition()) return true;
        if (deadline.passed()) return false;
        Sleep(kPoll);
    }
}

// ---------------------------------------------------------------------------------------
// Files

bool file_exists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool folder_exists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> read_file(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string data;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
    CloseHandle(h);
    return data;
}

void write_file(const std::wstring& path, const std::string& data) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        say(L"ERROR cannot create " + path);
        throw Abort{};
    }
    DWORD written = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
}

void make_folders(const std::wstring& path) {
    for (std::size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

void delete_tree(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return;
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name != L"." && name != L"..") delete_tree(path + L"\\" + name);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

// A file another program holds open with no sharing at all, for as long as this lives:
// every other open of it fails with a sharing violation.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// Unix paths from the build (ctest passes them) name Wine's Z: drive.
std::wstring windows_path(std::wstring path) {
    if (!path.empty() && path[0] == L'/') {
        for (auto& c : path)
            if (c == L'/') c = L'\\';
        path = L"Z:" + path;
    }
    return path;
}

std::wstring this_program_folder() {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return folder_of(std::wstring(buf, n));
}

// ---------------------------------------------------------------------------------------
// The game folder, the registry value and the settings file

const wchar_t kGameKey[] = L"SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2";
// Where the game's 32-bit installer writes: the 32-bit view of HKLM\SOFTWARE. The same for
// every build of the driver, so the 64-bit stand-in of the launcher finds the value only if it
// reads that view as the players' 32-bit exe does.
constexpr REGSAM kInstallerView = KEY_WOW64_32KEY;

void set_install_dir(const std::wstring& folder) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS | kInstallerView, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        say(L"ERROR cannot create the game's registry key");
        throw Abort{};
    }
    RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Stores InstallDir exactly as given: any type, and a byte count that may leave out the
// terminating NUL (as a careless installer might).
void set_install_dir_raw(DWORD type, const void* data, DWORD bytes) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS | kInstallerView, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        say(L"ERROR cannot create the game's registry key");
        throw Abort{};
    }
    const LSTATUS status = RegSetValueExW(key, L"InstallDir", 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        say(L"ERROR cannot store InstallDir (error " + std::to_wstring(status) + L")");
        throw Abort{};
    }
}

// The type and byte count InstallDir has in the registry now (to confirm a case's setup).
std::optional<std::pair<DWORD, DWORD>> install_dir_shape() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_QUERY_VALUE | kInstallerView, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, bytes = 0;
    const LSTATUS status = RegQueryValueExW(key, L"InstallDir", nullptr, &type, nullptr, &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, bytes);
}

void remove_install_dir() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_ALL_ACCESS | kInstallerView, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"InstallDir");
        RegCloseKey(key);
    }
}

std::wstring app_data() {
    wchar_t buf[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}
std::wstring settings_dir() { return app_data() + L"\\Varnhold"; }
std::wstring settings_file() { return settings_dir() + L"\\settings.ini"; }

// The 104-byte record: Path length, 100 ANSI bytes, Language length, 2 bytes.
std::string record(const std::string& path, const std::string& language, char path_filler = '\0') {
    std::string r(104, '\0');
    r[0] = static_cast<char>(path.size());
    for (std::size_t i = 1; i <= 100; ++i) r[i] = path_filler;
    r.replace(1, path.size(), path);
    r[101] = static_cast<char>(language.size());
    r.replace(102, language.size(), language);
    return r;
}

void write_settings(const std::string& bytes) {
    make_folders(settings_dir());
    write_file(settings_file(), bytes);
}

std::string narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }

struct Paths {
    std::wstring launcher;
    std::wstring stub;
};

// Distinguishable archive contents, so a copy shows which archive it came from.
const char kStock[] = "STOCK";
const char kBackup[] = "BACKUP";
const char kPrArchive[] = "PR";
const char kFh2Archive[] = "FH2";
const char kOpk2Archive[] = "OPK2";

struct Layout {
    bool shaders_folder = true;         // mods\bf2\shaders exists (the backup can be made)
    const char* backup = nullptr;       // an existing backup's content
    bool bf2 = true;                    // bf2.exe present
};

void copy_stub(const Paths& paths, const std::wstring& to) {
    if (!CopyFileW(paths.stub.c_str(), to.c_str(), FALSE)) {
        say(L"ERROR cannot copy the stub " + paths.stub + L" to " + to);
        throw Abort{};
    }
}

void lay_out_game(const Paths& paths, const std::wstring& game, const Layout& layout = {}) {
    delete_tree(game);
    for (const wchar_t* sub : {L"\\mods\\bf2", L"\\mods\\pr", L"\\mods\\fh2", L"\\mods\\opk2",
                               L"\\mods\\xpack", L"\\mods\\sandbox"})
        make_folders(game + sub);
    if (layout.bf2) copy_stub(paths, game + L"\\bf2.exe");
    copy_stub(paths, game + L"\\fh2.exe");
    copy_stub(paths, game + L"\\mods\\pr\\pr.exe");
    write_file(game + L"\\mods\\bf2\\shaders_client.zip", kStock);
    write_file(game + L"\\mods\\pr\\shaders_client.zip", kPrArchive);
    write_file(game + L"\\mods\\fh2\\shaders_client.zip", kFh2Archive);
    write_file(game + L"\\mods\\opk2\\shaders_client.zip", kOpk2Archive);
    if (layout.shaders_folder) {
        make_folders(game + L"\\mods\\bf2\\shaders");
        if (layout.backup) write_file(game + L"\\mods\\bf2\\shaders\\shaders_client.zip", layout.backup);
    }
}

// Every case starts from nothing: no game folder, no settings, no registry value.
void reset_machine(const std::wstring& game) {
    delete_tree(game);
    delete_tree(settings_dir());
    remove_install_dir();
}

// ---------------------------------------------------------------------------------------
// The stub game's log

struct StubStart {
    std::wstring cmdline, args, cwd, module;
};

std::vector<StubStart> read_stub_log(const std::wstring& path) {
    std::vector<StubStart> starts;
    const auto data = read_file(path);
    if (!data) return starts;
    std::size_t pos = 0;
    StubStart current;
    bool open = false;
    while (pos < data->size()) {
        std::size_t end = data->find('\n', pos);
        if (end == std::string::npos) end = data->size();
        const std::string line = data->substr(pos, end - pos);
        pos = end + 1;
        auto field = [&](const char* key, std::wstring& into) {
            const std::string k = key;
            if (line.compare(0, k.size(), k) == 0) into = from_utf8(line.substr(k.size()));
        };
        if (line == "--- varnhold stub start ---") {
            current = {};
            open = true;
        } else if (line == "--- end ---") {
            if (open) starts.push_back(current);
            open = false;
        } else if (open) {
            field("cmdline=", current.cmdline);
            field("args=", current.args);
            field("cwd=", current.cwd);
            field("module=", current.module);
        }
    }
    return starts;
}

// ---------------------------------------------------------------------------------------
// The launcher process

class Launcher {
public:
    // `arguments` follow the quoted program name as they are, quotes and all.
    explicit Launcher(const std::wstring& exe, const std::wstring& arguments = L"") {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        std::wstring cmd = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        // Started from C:\ so that nothing it starts can be found in its own working folder.
        if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si,
                            &pi_)) {
            say(L"ERROR cannot start " + exe + L" (error " + std::to_wstring(GetLastError()) + L")");
            throw Abort{};
        }
    }
    ~Launcher() {
        if (running()) {
            TerminateProcess(pi_.hProcess, 99);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    DWORD pid() const { return pi_.dwProcessId; }
    HANDLE process() const { return pi_.hProcess; }
    bool running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    std::optional<DWORD> wait_exit(DWORD ms) const {
        if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION pi_ = {};
};

// ---------------------------------------------------------------------------------------
// Windows of the launcher

std::wstring class_of(HWND h) {
    wchar_t buf[256] = {};
    GetClassNameW(h, buf, 256);
    return buf;
}

// WM_GETTEXT rather than GetWindowText: for a window of another process GetWindowText
// returns only the stored caption, which an edit box or combo box does not keep up to date.
std::wstring text_of(HWND h) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"(no answer)";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                        5000, &got);
    text.resize(got);
    return text;
}

struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK collect_visible(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == s->pid && IsWindowVisible(h)) s->found.push_back(h);
    return TRUE;
}

BOOL CALLBACK collect_child(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

std::vector<HWND> visible_windows(DWORD pid) {
    WindowSearch search{pid, {}};
    EnumWindows(collect_visible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> descendants(HWND top) {
    std::vector<HWND> found;
    EnumChildWindows(top, collect_child, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A control by its id anywhere below the window (the radio items may sit inside their group).
HWND control(HWND top, int id) {
    for (HWND h : descendants(top))
        if (GetDlgCtrlID(h) == id) return h;
    return nullptr;
}

bool has_descendant_of_class(HWND top, const wchar_t* cls) {
    for (HWND h : descendants(top))
        if (class_of(h) == cls) return true;
    return false;
}

bool is_folder_browser(HWND h) {
    return class_of(h) == L"#32770" && has_descendant_of_class(h, L"SysTreeView32");
}
bool is_message_box(HWND h) { return class_of(h) == L"#32770" && !is_folder_browser(h); }

// What kind of window this is, for reports and order checks.
std::wstring kind_of(HWND h) {
    const std::wstring cls = class_of(h);
    if (cls == L"#32770") return is_folder_browser(h) ? L"folder browser" : L"message box";
    return cls;
}

// Watches the launcher's visible top-level windows while waiting, and remembers every kind
// it saw, in order of first sight, so a case can tell what came before what.
class WindowWatch {
public:
    explicit WindowWatch(const Launcher& launcher) : launcher_(launcher) {}

    // Waits for a visible window accepted by `want`. Stops early when the launcher ends.
    HWND wait_for(const std::function<bool(HWND)>& want, DWORD ms = kWindowWait) {
        Deadline deadline(ms);
        for (;;) {
            HWND hit = nullptr;
            for (HWND h : visible_windows(launcher_.pid())) {
                const std::wstring kind = kind_of(h);
                if (seen_set_.insert(kind).second) seen_.push_back(kind);
                if (!hit && want(h)) hit = h;
            }
            if (hit) return hit;
            if (deadline.passed() || !launcher_.running()) return nullptr;
            Sleep(kPoll);
        }
    }
    HWND wait_class(const wchar_t* cls, DWORD ms = kWindowWait) {
        return wait_for([cls](HWND h) { return class_of(h) == cls; }, ms);
    }
    HWND wait_message_box(DWORD ms = kWindowWait) {
        return wait_for([](HWND h) { return is_message_box(h); }, ms);
    }
    HWND wait_folder_browser(DWORD ms = kWindowWait) {
        return wait_for([](HWND h) { return is_folder_browser(h); }, ms);
    }
    // The kinds seen so far, in order of first sight.
    const std::vector<std::wstring>& seen() const { return seen_; }
    std::wstring seen_text() const {
        std::wstring t;
        for (const auto& k : seen_) t += (t.empty() ? L"" : L", ") + k;
        return t.empty() ? L"(none)" : t;
    }
    bool saw(const std::wstring& kind) const { return seen_set_.count(kind) != 0; }

private:
    const Launcher& launcher_;
    std::vector<std::wstring> seen_;
    std::set<std::wstring> seen_set_;
};

bool gone(HWND h) { return !IsWindow(h) || !IsWindowVisible(h); }

// The message text of a message box: the static with id 0xFFFF on Windows; failing that,
// the longest static text in the box.
std::wstring message_text(HWND box) {
    if (HWND t = GetDlgItem(box, 0xFFFF)) return text_of(t);
    std::wstring best;
    for (HWND h : descendants(box))
        if (_wcsicmp(class_of(h).c_str(), L"Static") == 0) {
            const std::wstring t = text_of(h);
            if (t.size() > best.size()) best = t;
        }
    return best;
}

std::vector<std::wstring> static_texts(HWND box) {
    std::vector<std::wstring> texts;
    for (HWND h : descendants(box))
        if (_wcsicmp(class_of(h).c_str(), L"Static") == 0) texts.push_back(text_of(h));
    return texts;
}

HWND visible_button(HWND box, int id = -1) {
    for (HWND h : descendants(box))
        if (_wcsicmp(class_of(h).c_str(), L"Button") == 0 && IsWindowVisible(h) &&
            (id < 0 || GetDlgCtrlID(h) == id))
            return h;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Real input

void bring_to_front(HWND h) {
    HWND top = GetAncestor(h, GA_ROOT);
    if (GetForegroundWindow() == top) return;
    SetForegroundWindow(top);
    wait_until(3000, [top] { return GetForegroundWindow() == top; });
}

bool send(std::vector<INPUT> inputs) {
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

INPUT mouse_input(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.dwFlags = flags;
    return in;
}

// Set by --verbose: every click is reported with where it went.
bool g_verbose = false;

// Absolute coordinates are in 1/65536 of the primary screen; this rounding lands on `p`.
void send_move(POINT p) {
    const LONG w = GetSystemMetrics(SM_CXSCREEN), hgt = GetSystemMetrics(SM_CYSCREEN);
    const LONG dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
    const LONG dy = static_cast<LONG>((p.y * 65536LL + hgt - 1) / hgt);
    send({mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, dx, dy)});
}

bool cursor_at(POINT p) {
    POINT now;
    return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
}

// Moves the pointer and makes sure it stays: under Wine a window that was mapped beneath
// the resting pointer may still report that old position (an X crossing event) after the
// move, which would put the button press somewhere else. A round trip through the target
// window's message loop lets such late reports in before the position is checked again.
bool move_mouse(POINT p, HWND target = nullptr) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        send_move(p);
        if (!wait_until(3000, [p] { return cursor_at(p); })) continue;
        if (target) {
            DWORD_PTR ignored;
            SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        }
        if (cursor_at(p)) return true;
    }
    return false;
}

// Where the pointer waits between clicks: a corner no window of the launcher covers
// (they are centred), so no window is ever mapped under it.
void park_pointer() {
    send_move({0, 0});
    wait_until(3000, [] { return cursor_at({0, 0}); });
}

// What the last click hit, for reports of a click that had no effect.
std::wstring g_last_click;

bool click_screen(POINT p) {
    HWND under = WindowFromPoint(p);
    g_last_click = L"last click at " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y) + L" on a " +
                   class_of(under) + L" window " + shown(text_of(under)) +
                   (IsWindowEnabled(under) ? L"" : L" (disabled)");
    if (g_verbose) say(L"     " + g_last_click);
    if (!move_mouse(p, under)) {
        say(L"     (the pointer did not stay at " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y) + L")");
        return false;
    }
    const bool sent = send({mouse_input(MOUSEEVENTF_LEFTDOWN), mouse_input(MOUSEEVENTF_LEFTUP)});
    // The press and release carry this position already; the pointer can leave now.
    park_pointer();
    return sent;
}

// A click at client coordinates of a top-level window (how the pictures and click areas,
// which have no window of their own, are reached).
bool click_client(HWND window, int x, int y) {
    bring_to_front(window);
    POINT p{x, y};
    ClientToScreen(window, &p);
    if (g_verbose) {
        RECT r;
        GetWindowRect(window, &r);
        say(L"     client " + std::to_wstring(x) + L"," + std::to_wstring(y) + L" of a window at " +
            std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"-" + std::to_wstring(r.right) + L"," +
            std::to_wstring(r.bottom));
    }
    return click_screen(p);
}

bool click_control(HWND ctl) {
    bring_to_front(ctl);
    RECT r;
    GetWindowRect(ctl, &r);
    return click_screen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

INPUT key_input(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

void press(WORD vk) { send({key_input(vk, false), key_input(vk, true)}); }

void press_with(WORD modifier, WORD vk) {
    send({key_input(modifier, false), key_input(vk, false), key_input(vk, true), key_input(modifier, true)});
}

// Types plain letters and digits as key presses (as a player would).
void type_keys(const std::wstring& text) {
    for (wchar_t c : text) {
        const SHORT scan = VkKeyScanW(c);
        const WORD vk = LOBYTE(scan);
        if (HIBYTE(scan) & 1) press_with(VK_SHIFT, vk);
        else press(vk);
    }
}

bool put_on_clipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(mem), text.c_str(), bytes);
    GlobalUnlock(mem);
    const bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    return ok;
}

// ---------------------------------------------------------------------------------------
// The launcher's windows, by the designed client coordinates

struct Area {
    const wchar_t* name;
    int left, top, width, height;
};
// Tiles and click areas of the main window (they have no window of their own).
constexpr Area kImage10{L"Image10 (stock game)", 352, 5, 86, 64};
constexpr Area kImage11{L"Image11 (Special Forces)", 347, 77, 93, 56};
constexpr Area kImage9{L"Image9 (Project Reality)", 224, 4, 100, 63};
constexpr Area kImage8{L"Image8 (Forgotten Hope 2)", 215, 77, 120, 64};
constexpr Area kImage19{L"Image19 (Operation Peacekeeper 2)", 216, 152, 121, 73};
constexpr Area kImage25{L"Image25 (Sandbox)", 347, 157, 97, 73};
constexpr Area kImage3{L"Image3 (information badge)", 176, 220, 33, 33};
constexpr Area kToggle{L"Image14/Image15 (fold toggle)", 215, 236, 49, 15};

// The pixel density the case expects the launcher's windows at (the case table's), and a
// designed measure at that density: the launcher scales from 96 pixels per inch and rounds
// halves away from zero, so 253 becomes 380 at 144.
int g_dpi = 96;
int px(int designed) {
    const long long product = static_cast<long long>(designed) * g_dpi;
    return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

bool click_area(HWND main, const Area& a) {
    return click_client(main, px(a.left + a.width / 2), px(a.top + a.height / 2));
}

// Position of a control in its top-level window's client coordinates.
RECT client_rect_of(HWND ctl) {
    RECT r;
    GetWindowRect(ctl, &r);
    MapWindowPoints(HWND_DESKTOP, GetAncestor(ctl, GA_ROOT), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE client_size(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return {r.right - r.left, r.bottom - r.top};
}

bool checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The id of LabelN.
int label(int n) { return ids::Label1 - 1 + n; }

// ---------------------------------------------------------------------------------------
// The case context

struct Context {
    Paths paths;
    std::wstring game = L"C:\\game";
    Check check;

    std::wstring stub_log() const { return game + L"\\varnhold_stub.log"; }
};

// Waits for the main window; fails the case when it does not come.
HWND expect_main_window(Context& c, WindowWatch& watch) {
    HWND main = watch.wait_class(ids::kMainClass);
    c.check.require(main != nullptr, L"the main window (TForm1) opens",
                    L"windows seen: " + watch.seen_text());
    return main;
}

void dismiss_message_box(Context& c, HWND box) {
    HWND ok = visible_button(box);
    c.check.require(ok != nullptr, L"the message box has a button");
    click_control(ok);
    c.check.require(wait_until(kWindowWait, [box] { return gone(box); }),
                    L"the message box closes when its button is clicked", g_last_click);
}

// Closes the main window as the title-bar button does, and expects a quiet end.
void close_main_window(Context& c, Launcher& launcher, HWND main) {
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    const auto code = launcher.wait_exit(kExitWait);
    c.check.that(code.has_value(), L"closing the main window ends the launcher");
    if (code) c.check.equal(L"exit code after closing the main window", 0, *code);
}

// Expects the settings file to hold exactly `expected`.
void expect_settings(Context& c, const std::wstring& what, const std::string& expected) {
    const auto bytes = read_file(settings_file());
    if (!c.check.that(bytes.has_value(), what + L": the settings file exists", settings_file())) return;
    c.check.equal(what + L": settings file size", static_cast<long long>(expected.size()),
                  static_cast<long long>(bytes->size()));
    c.check.equal_bytes(what + L": settings bytes", expected, *bytes);
}

std::string settings_bytes() { return read_file(settings_file()).value_or(std::string()); }

// Two paths naming the same place: full forms, doubled separators and a trailing
// separator (except a drive root's) do not count.
std::wstring normal_path(const std::wstring& path) {
    wchar_t buf[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buf, nullptr);
    std::wstring full = n ? std::wstring(buf, n) : path;
    std::wstring out;
    for (wchar_t ch : full)
        if (!(ch == L'\\' && !out.empty() && out.back() == L'\\')) out += ch;
    if (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}
bool same_path(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(normal_path(a).c_str(), normal_path(b).c_str()) == 0;
}

// The parameters the game received: what follows the program name, less the one blank
// that separates them from it.
std::wstring received_arguments(const StubStart& s) {
    std::wstring a = s.args;
    if (!a.empty() && a[0] == L' ') a.erase(0, 1);
    return a;
}

// After a tile click: the launcher ends with code 0 and the stub recorded one start of
// `program` in the game folder with exactly `arguments`.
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
    const auto starts = read_stub_log(log);
    c.check.equal(what + L": the game was started once", 1, static_cast<long long>(starts.size()));
    const StubStart& s = starts.front();
    c.check.note(L"command line: " + shown(s.cmdline));
    c.check.equal(what + L": arguments", arguments, received_arguments(s));
    c.check.that(!s.args.empty() && s.args[0] == L' ', what + L": a blank separates program and arguments",
                 L"after the program name: " + shown(s.args));
    c.check.that(same_path(c.game + L"\\" + program, s.module),
                 what + L": program started is " + program + L" in the game folder",
                 L"started: " + shown(s.module));
    c.check.that(same_path(c.game, s.cwd), what + L": working folder is the game folder",
                 L"working folder: " + shown(s.cwd));
}

std::string file_or_missing(const std::wstring& path) {
    return read_file(path).value_or(std::string("(missing)"));
}

std::wstring stock_archive(const Context& c) { return c.game + L"\\mods\\bf2\\shaders_client.zip"; }
std::wstring backup_archive(const Context& c) {
    return c.game + L"\\mods\\bf2\\shaders\\shaders_client.zip";
}

// Starts the launcher with a known folder and "en" stored, and waits for its main window.
struct Started {
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<WindowWatch> watch;
    HWND main = nullptr;
};

Started start_to_main(Context& c, const std::string& language = "en") {
    write_settings(record(narrow(c.game), language));
    Started s;
    s.launcher = std::make_unique<Launcher>(c.paths.launcher);
    s.watch = std::make_unique<WindowWatch>(*s.launcher);
    s.main = expect_main_window(c, *s.watch);
    return s;
}

void unfold(Context& c, HWND main) {
    click_area(main, kToggle);
    const int height = px(426);
    c.check.require(wait_until(5000, [main, height] { return client_size(main).cy == height; }),
                    L"the options unfold (client height " + std::to_wstring(height) + L")",
                    L"client height " + std::to_wstring(client_size(main).cy));
}

void tick(Context& c, HWND main, int id, const wchar_t* name) {
    HWND box = control(main, id);
    c.check.require(box != nullptr, std::wstring(name) + L" exists");
    const RECT r = client_rect_of(box);
    // On the box itself, near the left edge of the control.
    click_client(main, r.left + 7, (r.top + r.bottom) / 2);
    c.check.require(wait_until(5000, [box] { return checked(box); }),
                    std::wstring(name) + L" is ticked by a click");
}

// True when the keyboard focus of the window's thread is `ctl` or inside it (a combo box's
// edit part).
bool focus_within(HWND ctl) {
    GUITHREADINFO gi = {};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(ctl, nullptr), &gi) || !gi.hwndFocus) return false;
    return gi.hwndFocus == ctl || IsChild(ctl, gi.hwndFocus);
}

void type_port(Context& c, HWND main, const std::wstring& keys) {
    HWND edit = control(main, ids::Edit1);
    c.check.require(edit != nullptr, L"Edit1 exists");
    click_control(edit);
    c.check.that(wait_until(3000, [edit] { return focus_within(edit); }), L"a click puts the focus in Edit1");
    type_keys(keys);
}

// Waits until a control's text settles on something other than `before` (input is
// processed asynchronously) or the deadline passes.
std::wstring text_after_input(HWND ctl, const std::wstring& before) {
    wait_until(3000, [&] { return text_of(ctl) != before; });
    return text_of(ctl);
}

// ---------------------------------------------------------------------------------------
// Cases: start-up

const wchar_t kWarningEn[] =
    L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find the "
    L"installation folder of the game, you need to select it manually.";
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

// With a registry value and no settings file: the file is made with the folder and no
// language, the language dialog comes, and no folder is asked for.
void case_registry_first_run(Context& c) {
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    c.check.equal(L"the first window shown is the language dialog", L"TForm2",
                  watch.seen().empty() ? L"" : watch.seen().front());
    expect_settings(c, L"while the language dialog is open", record("C:\\game", ""));

    click_control(control(dialog, ids::Form2Button1));  // OK with "Inglese"
    HWND main = expect_main_window(c, watch);
    c.check.that(!watch.saw(L"folder browser") && !watch.saw(L"message box"),
                 L"no warning and no folder browser", L"windows seen: " + watch.seen_text());
    expect_settings(c, L"after choosing Inglese", record("C:\\game", "en"));
    close_main_window(c, launcher, main);
    expect_settings(c, L"after closing", record("C:\\game", "en"));
    c.check.that(!file_exists(c.stub_log()), L"closing the main window starts no game");
}

// The registry folder replaces a different stored one; the stored language survives.
void case_registry_replaces_stored_folder(Context& c) {
    set_install_dir(c.game);
    write_settings(record("C:\\elsewhere\\bf2", "it"));
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND main = expect_main_window(c, watch);
    c.check.that(!watch.saw(L"TForm2"), L"no language dialog with a stored language",
                 L"windows seen: " + watch.seen_text());
    // The stored record is re-read before the folder is set: bytes of the old, longer path
    // past the new length stay as they were.
    std::string expected = record("C:\\elsewhere\\bf2", "it");
    expected[0] = 7;
    expected.replace(1, 7, "C:\\game");
    expect_settings(c, L"after start-up", expected);
    close_main_window(c, launcher, main);
}

// No registry value, a stored folder: no dialog at all, the main window opens.
void case_stored_folder(Context& c) {
    const std::string stored = record(narrow(c.game), "en");
    write_settings(stored);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND main = expect_main_window(c, watch);
    c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
    c.check.equal(L"main window caption", L"Varnhold", text_of(main));
    close_main_window(c, launcher, main);
    expect_settings(c, L"after closing", stored);
}

// Expects the folder warning, then the folder browser; returns the browser.
HWND expect_warning_then_browser(Context& c, WindowWatch& watch, const wchar_t* warning,
                                 const wchar_t* prompt) {
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + watch.seen_text());
    c.check.equal(L"warning text", warning, message_text(box));
    c.check.that(!watch.saw(L"folder browser") && !watch.saw(L"TForm1"),
                 L"the warning comes before the folder browser and the main window",
                 L"windows seen: " + watch.seen_text());
    dismiss_message_box(c, box);
    HWND browser = watch.wait_folder_browser();
    c.check.require(browser != nullptr, L"the folder browser appears after the warning",
                    L"windows seen: " + watch.seen_text());
    bool prompt_found = false;
    std::wstring texts;
    for (const auto& t : static_texts(browser)) {
        prompt_found = prompt_found || t == prompt;
        texts += L"\n       " + shown(t);
    }
    c.check.that(prompt_found, L"the folder browser shows the prompt " + shown(prompt),
                 L"texts in the browser:" + texts);
    return browser;
}

void cancel_browser(Context& c, HWND browser) {
    HWND cancel = visible_button(browser, IDCANCEL);
    c.check.require(cancel != nullptr, L"the folder browser has a Cancel button");
    click_control(cancel);
}

// No registry value and no stored folder; the user cancels the folder browser.
void case_no_folder_cancel(Context& c) {
    struct Row {
        const char* language;
        const wchar_t* warning;
        const wchar_t* prompt;
        const wchar_t* closing;
    };
    const Row rows[] = {
        {"en", kWarningEn, kPromptEn, kClosingEn},
        {"it", kWarningIt, kPromptIt, kClosingIt},
    };
    for (const Row& row : rows) {
        run_row(L"stored language " + from_utf8(row.language), [&] {
            const std::string stored = record("", row.language);
            write_settings(stored);
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND browser = expect_warning_then_browser(c, watch, row.warning, row.prompt);
            cancel_browser(c, browser);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box follows the cancel", L"windows seen: " + watch.seen_text());
            c.check.equal(L"closing text", row.closing, message_text(box));
            dismiss_message_box(c, box);
            const auto code = launcher.wait_exit(kExitWait);
            c.check.that(code.has_value(), L"the launcher ends after the closing message");
            if (code) c.check.equal(L"exit code after cancelling", 0, *code);
            c.check.that(!watch.saw(L"TForm1"), L"the main window never shows", L"windows seen: " + watch.seen_text());
            expect_settings(c, L"after cancelling, nothing saved", stored);
        });
    }
}

// A registry value that is not text: an error naming the value and its type, the rest of
// the start-up is skipped (no language dialog even with no language stored, no texts
// applied, no backup, no settings file made or changed), and the main window still opens.
// The values hold the game folder in their own way, so a reader that ignored the type
// would find a folder.
void case_registry_wrong_type(Context& c) {
    enum class Stored { None, NoLanguage, Italian };
    struct Row {
        const wchar_t* name;
        DWORD type;
        std::string data;
        Stored stored;
    };
    const DWORD number = 42;
    const std::wstring multi = L"C:\\game" + std::wstring(2, L'\0');
    const std::string as_dword(reinterpret_cast<const char*>(&number), sizeof number);
    const std::string as_binary = "C:\\game";
    const std::string as_multi(reinterpret_cast<const char*>(multi.data()), multi.size() * sizeof(wchar_t));
    const Row rows[] = {
        {L"REG_DWORD, no settings file", REG_DWORD, as_dword, Stored::None},
        {L"REG_DWORD, no language stored", REG_DWORD, as_dword, Stored::NoLanguage},
        {L"REG_BINARY, no settings file", REG_BINARY, as_binary, Stored::None},
        {L"REG_BINARY, Italian stored", REG_BINARY, as_binary, Stored::Italian},
        {L"REG_MULTI_SZ, no settings file", REG_MULTI_SZ, as_multi, Stored::None},
        {L"REG_MULTI_SZ, no language stored", REG_MULTI_SZ, as_multi, Stored::NoLanguage},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            reset_machine(c.game);
            lay_out_game(c.paths, c.game);
            set_install_dir_raw(row.type, row.data.data(), static_cast<DWORD>(row.data.size()));
            std::string stored;
            if (row.stored != Stored::None) {
                stored = record(narrow(c.game), row.stored == Stored::Italian ? "it" : "") + "bytes after the record";
                write_settings(stored);
            }
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.that(text.find(L"InstallDir") != std::wstring::npos, L"the error names the value InstallDir",
                         L"text: " + shown(text));
            c.check.that(text.find(std::wstring(L"HKEY_LOCAL_MACHINE\\") + kGameKey) != std::wstring::npos,
                         L"the error names the registry key", L"text: " + shown(text));
            c.check.that(has_number(text, std::to_wstring(row.type)),
                         L"the error gives the type number " + std::to_wstring(row.type), L"text: " + shown(text));
            c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"TForm1"), L"the error comes first",
                         L"windows seen: " + watch.seen_text());
            dismiss_message_box(c, box);
            HWND main = expect_main_window(c, watch);
            c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"folder browser"),
                         L"no language dialog and no folder browser after the error",
                         L"windows seen: " + watch.seen_text());
            if (row.stored == Stored::Italian)
                if (HWND l1 = control(main, label(1)))
                    c.check.equal(L"Label1 keeps its designed text (the language is never applied)", L"Windowed mode",
                                  text_of(l1));
            close_main_window(c, launcher, main);
            if (row.stored == Stored::None) {
                c.check.that(!file_exists(settings_file()), L"no settings file is made", settings_file());
            } else {
                c.check.equal_bytes(L"the settings file is left as it was", stored, settings_bytes());
                c.check.that(!file_exists(backup_archive(c)), L"the backup step is skipped too",
                             backup_archive(c) + L" exists");
            }
        });
    }
}

// A registry folder longer than 100 characters is stored as its first 100.
void case_long_registry_folder(Context& c) {
    const std::wstring folder = L"C:\\" + std::wstring(117, L'v');  // 120 characters
    set_install_dir(folder);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    expect_settings(c, L"with a 120-character registry folder", record(narrow(folder.substr(0, 100)), ""));
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND main = expect_main_window(c, watch);
    close_main_window(c, launcher, main);
}

// InstallDir in the other shapes a registry text can take. The record keeps the first
// 100 characters, but the start-up and the launch use the folder as read.
void case_registry_folder_forms(Context& c) {
    const std::wstring game = c.game;

    run_row(L"5000 characters", [&] {
        reset_machine(game);
        const std::wstring folder = L"C:\\" + std::wstring(4997, L'w');
        set_install_dir(folder);
        const auto shape = install_dir_shape();
        c.check.require(shape && shape->first == REG_SZ && shape->second == 5001 * sizeof(wchar_t),
                        L"InstallDir holds 5000 characters and the NUL");
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND dialog = watch.wait_class(ids::kLanguageClass);
        c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
        expect_settings(c, L"with a 5000-character registry folder", record(narrow(folder.substr(0, 100)), ""));
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND main = expect_main_window(c, watch);
        c.check.that(!watch.saw(L"message box") && !watch.saw(L"folder browser"), L"no error and no folder browser",
                     L"windows seen: " + watch.seen_text());
        close_main_window(c, launcher, main);
        expect_settings(c, L"after closing", record(narrow(folder.substr(0, 100)), ""));
    });

    // The terminator is the writer's business; the text ends where the data ends.
    run_row(L"stored without its terminating NUL", [&] {
        reset_machine(game);
        lay_out_game(c.paths, game);
        write_settings(record("", "en"));
        // The system adds the NUL a writer forgot when one follows the counted text in its
        // buffer; with other characters there, the value is stored as counted.
        const std::wstring buffer = game + L"JUNK";
        set_install_dir_raw(REG_SZ, buffer.data(), static_cast<DWORD>(game.size() * sizeof(wchar_t)));
        const auto shape = install_dir_shape();
        c.check.require(shape && shape->first == REG_SZ && shape->second == game.size() * sizeof(wchar_t),
                        L"InstallDir holds " + std::to_wstring(game.size()) + L" characters and no NUL",
                        shape ? L"it holds " + std::to_wstring(shape->second) + L" bytes" : L"no value");
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
        expect_settings(c, L"the folder is stored as registered", record(narrow(game), "en"));
        click_area(main, kImage10);
        expect_game_started(c, launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
    });

    // An expandable string counts as text, and is taken as stored: C:\game itself, where
    // %SystemDrive%\game would lead if it were expanded, sees nothing.
    run_row(L"REG_EXPAND_SZ is not expanded", [&] {
        reset_machine(game);
        lay_out_game(c.paths, game);
        write_settings(record("", "en"));
        const std::wstring folder = L"%SystemDrive%\\game";
        set_install_dir_raw(REG_EXPAND_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
        expect_settings(c, L"the folder is stored unexpanded", record(narrow(folder), "en"));
        c.check.that(!file_exists(backup_archive(c)), L"no backup is made in C:\\game",
                     L"the backup step used the expanded folder");
        close_main_window(c, launcher, main);
    });

    // Longer than the record, short enough for every path under it to stay below MAX_PATH.
    const std::wstring long_game = L"C:\\" + std::wstring(147, L'f');
    run_row(L"150 characters, launched from the whole folder", [&] {
        reset_machine(game);
        c.game = long_game;
        lay_out_game(c.paths, c.game);
        write_settings(record("", "en"));
        set_install_dir(c.game);
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
        expect_settings(c, L"the first 100 characters are stored", record(narrow(c.game.substr(0, 100)), "en"));
        c.check.equal_bytes(L"the backup is made in the whole folder", kStock, file_or_missing(backup_archive(c)));
        click_area(main, kImage9);
        expect_game_started(c, launcher, L"Project Reality", L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'");
        c.check.equal_bytes(L"stock archive", kPrArchive, file_or_missing(stock_archive(c)));
    });
    delete_tree(long_game);
    c.game = game;
}

// Sends the browser to `folder` (BFFM_SETSELECTIONW needs the text inside the launcher's
// own memory) and confirms with a click on OK.
void choose_in_browser(Context& c, const Launcher& launcher, HWND browser, const std::wstring& folder) {
    const SIZE_T bytes = (folder.size() + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(launcher.process(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    c.check.require(remote != nullptr, L"room for the folder text in the launcher's memory");
    WriteProcessMemory(launcher.process(), remote, folder.c_str(), bytes, nullptr);
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote));
    HWND ok = visible_button(browser, IDOK);
    c.check.require(ok != nullptr && IsWindowEnabled(ok), L"the folder browser's OK button is usable");
    click_control(ok);
}

void case_no_folder_choose(Context& c) {
    lay_out_game(c.paths, c.game);
    write_settings(record("", "en"));
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND browser = expect_warning_then_browser(c, watch, kWarningEn, kPromptEn);
    choose_in_browser(c, launcher, browser, c.game);
    HWND main = expect_main_window(c, watch);
    expect_settings(c, L"after choosing " + c.game, record(narrow(c.game), "en"));
    // The chosen folder is the one the launch uses.
    click_area(main, kImage10);
    expect_game_started(c, launcher, L"stock game after choosing the folder", L"bf2.exe", L" +fullscreen 1'");
}

// A settings file shorter than a record: an error naming the file and code 100, then the
// main window still opens. With the registry value the read fails in the registry step,
// without it in the load step.
void case_short_settings_file(Context& c) {
    for (bool registry : {false, true}) {
        run_row(registry ? L"with the registry value" : L"without the registry value", [&] {
            if (registry) set_install_dir(c.game);
            else remove_install_dir();
            const std::string short_file = record("C:\\game", "en").substr(0, 50);
            write_settings(short_file);
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.that(text.find(settings_file()) != std::wstring::npos, L"the error names the settings file",
                         L"text: " + shown(text));
            c.check.that(has_number(text, L"100"), L"the error gives code 100", L"text: " + shown(text));
            c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"TForm1"),
                         L"the error comes first; no language dialog", L"windows seen: " + watch.seen_text());
            dismiss_message_box(c, box);
            HWND main = expect_main_window(c, watch);
            c.check.that(!watch.saw(L"folder browser"), L"no folder browser after the error");
            close_main_window(c, launcher, main);
            c.check.equal_bytes(L"the short file is left as it was", short_file, settings_bytes());
        });
    }
}

// Expects the start-up error box about the settings file: it names the file and gives
// `code`; after OK the main window opens all the same, with nothing else asked.
HWND expect_settings_error_then_main(Context& c, WindowWatch& watch, DWORD code) {
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
    const std::wstring text = message_text(box);
    c.check.that(text.find(settings_file()) != std::wstring::npos, L"the error names the settings file",
                 L"text: " + shown(text));
    c.check.that(has_number(text, std::to_wstring(code)), L"the error gives code " + std::to_wstring(code),
                 L"text: " + shown(text));
    c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"TForm1"), L"the error comes first; no language dialog",
                 L"windows seen: " + watch.seen_text());
    dismiss_message_box(c, box);
    HWND main = expect_main_window(c, watch);
    c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"folder browser"),
                 L"no language dialog and no folder browser after the error", L"windows seen: " + watch.seen_text());
    return main;
}

// The settings file held open by another program that shares nothing: the open fails with
// a sharing violation (32), in the registry step with the registry value, in the load step
// without it. The file keeps every byte.
void case_settings_file_locked(Context& c) {
    for (bool registry : {false, true}) {
        run_row(registry ? L"with the registry value" : L"without the registry value", [&] {
            if (registry) set_install_dir(c.game);
            else remove_install_dir();
            // No language stored: a start-up that went on past the error would ask for it.
            const std::string stored = record(narrow(c.game), "") + "bytes after the record";
            write_settings(stored);
            HeldFile held(settings_file());
            c.check.require(held.held(), L"the settings file is held open with no sharing");
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND main = expect_settings_error_then_main(c, watch, ERROR_SHARING_VIOLATION);
            close_main_window(c, launcher, main);
            held.release();
            c.check.equal_bytes(L"the settings file is left as it was", stored, settings_bytes());
        });
    }
}

// The settings folder's name taken by a plain file: the settings file cannot be made. The
// code is whatever the system gives for that path; the plain file stays as it was.
void case_settings_folder_is_file(Context& c) {
    const std::string plain = "a plain file where the settings folder belongs";
    for (bool registry : {false, true}) {
        run_row(registry ? L"with the registry value" : L"without the registry value", [&] {
            delete_tree(settings_dir());
            make_folders(app_data());
            write_file(settings_dir(), plain);
            if (registry) set_install_dir(c.game);
            else remove_install_dir();
            // What the system answers to making the file there.
            HANDLE probe = CreateFileW(settings_file().c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD code = GetLastError();
            c.check.require(probe == INVALID_HANDLE_VALUE, L"no file can be made below a plain file");
            c.check.note(L"the system's code for that: " + std::to_wstring(code));
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND main = expect_settings_error_then_main(c, watch, code);
            close_main_window(c, launcher, main);
            c.check.that(file_exists(settings_dir()), L"the plain file is still a file");
            c.check.equal_bytes(L"the plain file is left as it was", plain, file_or_missing(settings_dir()));
        });
    }
}

// A read-only settings file. Whether the system refuses the write depends on who runs the
// launcher (Wine run by root writes anyway), so what must hold everywhere: it starts, any
// error names the file and access denied (5), and the stored folder and language survive.
void case_settings_file_read_only(Context& c) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    const std::string stored = record(narrow(c.game), "it") + "bytes after the record";
    write_settings(stored);
    c.check.require(SetFileAttributesW(settings_file().c_str(), FILE_ATTRIBUTE_READONLY) != 0,
                    L"the settings file is made read-only");
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND first = watch.wait_for([](HWND h) { return is_message_box(h) || class_of(h) == ids::kMainClass; });
    c.check.require(first != nullptr, L"the launcher shows a window", L"windows seen: " + watch.seen_text());
    const bool refused = is_message_box(first);
    HWND main = nullptr;
    if (refused) {
        c.check.note(L"the write was refused");
        main = expect_settings_error_then_main(c, watch, ERROR_ACCESS_DENIED);
    } else {
        main = first;
        c.check.note(L"the write was allowed");
        c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"folder browser"),
                     L"no language dialog and no folder browser", L"windows seen: " + watch.seen_text());
        if (HWND l1 = control(main, label(1)))
            c.check.equal(L"the stored language is applied (Label1)", L"Modalit\u00e0 finestra", text_of(l1));
    }
    const DWORD attributes = GetFileAttributesW(settings_file().c_str());
    c.check.that(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY),
                 L"the settings file is still read-only");
    c.check.equal_bytes(L"the folder, the language and the bytes after the record survive", stored, settings_bytes());
    if (refused) {
        close_main_window(c, launcher, main);
    } else {
        // The folder was found: the launch works from it.
        click_area(main, kImage10);
        expect_game_started(c, launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
    }
    SetFileAttributesW(settings_file().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---------------------------------------------------------------------------------------
// Cases: launching

struct TileRow {
    Area tile;
    const wchar_t* program;
    const wchar_t* arguments;  // on a 1680x1050 screen, nothing chosen
    const char* stock_after;   // content of mods\bf2\shaders_client.zip afterwards
};

// The backup holds "BACKUP", so a copy from it shows; the modification archives show
// their own names.
const TileRow kTiles[] = {
    {kImage10, L"bf2.exe", L" +fullscreen 1'", kBackup},
    {kImage11, L"bf2.exe", L" +modPath mods/xpack +ignoreAsserts 1  +fullscreen 1'", kBackup},
    {kImage9, L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'", kPrArchive},
    {kImage8, L"fh2.exe", L" +restart 1 +fullscreen 1'", kFh2Archive},
    {kImage19, L"bf2.exe", L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'", kOpk2Archive},
    {kImage25, L"bf2.exe", L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1'", kBackup},
};

void case_tiles(Context& c) {
    for (const TileRow& row : kTiles) {
        run_row(row.tile.name, [&] {
            Layout layout;
            layout.backup = kBackup;
            lay_out_game(c.paths, c.game, layout);
            Started s = start_to_main(c);
            click_area(s.main, row.tile);
            expect_game_started(c, *s.launcher, row.tile.name, row.program, row.arguments);
            c.check.equal_bytes(std::wstring(row.tile.name) + L": stock archive afterwards", row.stock_after,
                                file_or_missing(stock_archive(c)));
            c.check.equal_bytes(std::wstring(row.tile.name) + L": backup untouched", kBackup,
                                file_or_missing(backup_archive(c)));
            const bool pr = std::wstring(row.program) == L"pr.exe";
            if (pr)
                c.check.that(read_file(c.game + L"\\pr.exe") == read_file(c.game + L"\\mods\\pr\\pr.exe"),
                             L"mods\\pr\\pr.exe was copied to the game folder");
            else
                c.check.that(!file_exists(c.game + L"\\pr.exe"), L"pr.exe is copied only for Project Reality");
        });
    }
}

// The backup is made at the first start and then never refreshed.
void case_backup_made_once(Context& c) {
    lay_out_game(c.paths, c.game);
    {
        Started s = start_to_main(c);
        c.check.equal_bytes(L"the first start backs up the stock archive", kStock,
                            file_or_missing(backup_archive(c)));
        click_area(s.main, kImage9);
        expect_game_started(c, *s.launcher, L"Project Reality", L"pr.exe",
                            L" +modPath mods/pr +restart 1 +fullscreen 1'");
        c.check.equal_bytes(L"stock archive after Project Reality", kPrArchive, file_or_missing(stock_archive(c)));
    }
    DeleteFileW(c.stub_log().c_str());
    write_file(stock_archive(c), "CHANGED");
    {
        Started s = start_to_main(c);
        c.check.equal_bytes(L"the second start leaves the backup as it was", kStock,
                            file_or_missing(backup_archive(c)));
        click_area(s.main, kImage10);
        expect_game_started(c, *s.launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
        c.check.equal_bytes(L"the stock game gets the backed-up archive back", kStock,
                            file_or_missing(stock_archive(c)));
        c.check.equal_bytes(L"backup still holds the first content", kStock, file_or_missing(backup_archive(c)));
    }
}

// Without mods\bf2\shaders there is no backup, and the stock tiles leave the archive as the
// last modification left it.
void case_no_backup_folder(Context& c) {
    Layout layout;
    layout.shaders_folder = false;
    lay_out_game(c.paths, c.game, layout);
    {
        Started s = start_to_main(c);
        click_area(s.main, kImage8);
        expect_game_started(c, *s.launcher, L"Forgotten Hope 2", L"fh2.exe", L" +restart 1 +fullscreen 1'");
    }
    c.check.that(!folder_exists(c.game + L"\\mods\\bf2\\shaders"), L"the backup folder is not created");
    DeleteFileW(c.stub_log().c_str());
    {
        Started s = start_to_main(c);
        click_area(s.main, kImage10);
        expect_game_started(c, *s.launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
    }
    c.check.equal_bytes(L"the stock archive keeps the last modification's", kFh2Archive,
                        file_or_missing(stock_archive(c)));
    c.check.that(!file_exists(backup_archive(c)), L"no backup exists");
}

// Options: what the player sets in the unfolded part, and the arguments that follow.
struct OptionRow {
    const wchar_t* name;
    std::vector<int> boxes;  // check box ids, ticked in this order
    const wchar_t* port_keys;  // typed into Edit1 (nullptr: untouched)
    int preset;                // RadioGroup1 item to click, -1 for none
    Area tile;
    const wchar_t* program;
    const wchar_t* arguments;
};

const OptionRow kOptionRows[] = {
    {L"windowed, preset 1280x1024, stock game", {ids::CheckBox1}, nullptr, 2, kImage10, L"bf2.exe",
     L"' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    {L"windowed, preset 1280x1024, Project Reality", {ids::CheckBox1}, nullptr, 2, kImage9, L"pr.exe",
     L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    {L"every box and a port, stock game",
     {ids::CheckBox1, ids::CheckBox1 + 1, ids::CheckBox1 + 2, ids::CheckBox1 + 3, ids::CheckBox1 + 4},
     L"12345", -1, kImage10, L"bf2.exe", L" +fullscreen 0 +restart 1 +multi 1 +playNow 1 +port 12345'"},
    {L"no intro and multi instance, Forgotten Hope 2", {ids::CheckBox1 + 1, ids::CheckBox1 + 2}, nullptr, -1,
     kImage8, L"fh2.exe", L" +restart 1 +fullscreen 1 +restart 1 +multi 1'"},
    {L"play now, preset 800x600, Operation Peacekeeper 2", {ids::CheckBox1 + 3}, nullptr, 0, kImage19,
     L"bf2.exe", L" +modPath mods/opk2 +fullscreen 1 ' +menu 1 +szx 800 +szy 600 +fullscreen 1 +playNow 1'"},
    {L"windowed, preset 1680x1050, Sandbox", {ids::CheckBox1}, nullptr, 4, kImage25, L"bf2.exe",
     L" +modPath mods/sandbox +fullscreen 1 ' +menu 1 +szx 1680 +szy 1050 +fullscreen 0'"},
    {L"preset 1440x900, Special Forces", {}, nullptr, 3, kImage11, L"bf2.exe",
     L" +modPath mods/xpack +ignoreAsserts 1 ' +menu 1 +szx 1440 +szy 900 +fullscreen 1'"},
    {L"preset 1024x768, stock game", {}, nullptr, 1, kImage10, L"bf2.exe",
     L"' +menu 1 +szx 1024 +szy 768 +fullscreen 1'"},
    {L"port box ticked but empty", {ids::CheckBox1 + 4}, nullptr, -1, kImage10, L"bf2.exe",
     L" +fullscreen 1 +port '"},
    {L"port typed with seven digits keeps five", {ids::CheckBox1 + 4}, L"1234567", -1, kImage10, L"bf2.exe",
     L" +fullscreen 1 +port 12345'"},
    {L"a typed letter does not enter the port", {ids::CheckBox1 + 4}, L"12a45", -1, kImage10, L"bf2.exe",
     L" +fullscreen 1 +port 1245'"},
    {L"a port typed but its box not ticked", {}, L"27015", -1, kImage10, L"bf2.exe", L" +fullscreen 1'"},
};

const wchar_t* box_name(int id) {
    static const wchar_t* names[] = {L"CheckBox1", L"CheckBox2", L"CheckBox3", L"CheckBox4", L"CheckBox5"};
    return names[id - ids::CheckBox1];
}

void choose_preset(Context& c, HWND main, int item) {
    HWND radio = control(main, ids::RadioGroup1Item0 + item);
    c.check.require(radio != nullptr, L"RadioGroup1 item " + std::to_wstring(item) + L" exists");
    click_control(radio);
    c.check.require(wait_until(5000, [radio] { return checked(radio); }),
                    L"RadioGroup1 item " + std::to_wstring(item) + L" is chosen by a click");
}

void case_options(Context& c) {
    for (const OptionRow& row : kOptionRows) {
        run_row(row.name, [&] {
            lay_out_game(c.paths, c.game);
            Started s = start_to_main(c);
            unfold(c, s.main);
            if (row.preset >= 0) choose_preset(c, s.main, row.preset);
            for (int id : row.boxes) tick(c, s.main, id, box_name(id));
            if (row.port_keys) {
                type_port(c, s.main, row.port_keys);
                HWND edit = control(s.main, ids::Edit1);
                // Wait for the typing to be processed before the tile click reads the box.
                wait_until(3000, [&] {
                    const std::wstring t = text_of(edit);
                    std::wstring digits;
                    for (wchar_t ch : std::wstring(row.port_keys))
                        if (iswdigit(ch)) digits += ch;
                    return t == digits.substr(0, 5);
                });
                c.check.note(L"Edit1 holds " + shown(text_of(edit)));
            }
            click_area(s.main, row.tile);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
        });
    }
}

// A pasted text with a letter: the port must reach the game as digits only.
void case_port_paste(Context& c) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    unfold(c, s.main);
    tick(c, s.main, ids::CheckBox1 + 4, L"CheckBox5");
    c.check.require(put_on_clipboard(L"12a45"), L"\"12a45\" is on the clipboard");
    type_port(c, s.main, L"");
    HWND edit = control(s.main, ids::Edit1);
    press_with(VK_CONTROL, 'V');
    const std::wstring port = text_after_input(edit, L"");
    c.check.note(L"Edit1 after the paste: " + shown(port));
    click_area(s.main, kImage10);
    const auto code = s.launcher->wait_exit(kExitWait);
    c.check.that(code && *code == 0, L"the launcher ends with code 0 after the click");
    c.check.require(wait_until(kExitWait, [&] { return !read_stub_log(c.stub_log()).empty(); }),
                    L"the game was started");
    const std::wstring args = received_arguments(read_stub_log(c.stub_log()).front());
    const std::wstring head = L" +fullscreen 1 +port ";
    const bool shape = args.size() > head.size() && args.compare(0, head.size(), head) == 0 && args.back() == L'\'';
    c.check.require(shape, L"the arguments carry the port", L"arguments " + shown(args));
    const std::wstring sent = args.substr(head.size(), args.size() - head.size() - 1);
    bool digits = sent.size() <= 5;
    for (wchar_t ch : sent) digits = digits && iswdigit(ch);
    c.check.that(digits, L"the game gets only digits as the port (at most five)", L"port " + shown(sent));
}

// A missing program: an error naming it and the folder, and a non-zero exit code.
void case_missing_program(Context& c) {
    Layout layout;
    layout.bf2 = false;
    lay_out_game(c.paths, c.game, layout);
    Started s = start_to_main(c);
    click_area(s.main, kImage10);
    HWND box = s.watch->wait_message_box();
    c.check.require(box != nullptr, L"an error box tells the start failed", L"windows seen: " + s.watch->seen_text());
    const std::wstring text = message_text(box);
    c.check.that(text.find(L"bf2.exe") != std::wstring::npos, L"the error names bf2.exe", L"text: " + shown(text));
    c.check.that(text.find(c.game) != std::wstring::npos, L"the error names the game folder", L"text: " + shown(text));
    dismiss_message_box(c, box);
    const auto code = s.launcher->wait_exit(kExitWait);
    c.check.that(code.has_value(), L"the launcher ends after the error");
    if (code) c.check.that(*code != 0, L"the exit code is not 0", L"exit code " + std::to_wstring(*code));
    c.check.that(!file_exists(c.stub_log()), L"nothing was started");
}

// A game folder with blanks in its name is started and used as it is.
void case_folder_with_spaces(Context& c) {
    c.game = L"C:\\EA Games\\Battlefield 2";
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Started s = start_to_main(c);
    click_area(s.main, kImage9);
    expect_game_started(c, *s.launcher, L"Project Reality in a folder with blanks", L"pr.exe",
                        L" +modPath mods/pr +restart 1 +fullscreen 1'");
    c.check.equal_bytes(L"stock archive", kPrArchive, file_or_missing(stock_archive(c)));
    delete_tree(L"C:\\EA Games");
}

// A game folder registered with a trailing backslash: every path gets a doubled backslash,
// which the file system takes as one.
void case_folder_trailing_backslash(Context& c) {
    c.game = L"C:\\game\\";
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Started s = start_to_main(c);
    expect_settings(c, L"the folder is stored as registered", record("C:\\game\\", "en"));
    click_area(s.main, kImage9);
    expect_game_started(c, *s.launcher, L"Project Reality from C:\\game\\", L"pr.exe",
                        L" +modPath mods/pr +restart 1 +fullscreen 1'");
    c.check.equal_bytes(L"stock archive", kPrArchive, file_or_missing(stock_archive(c)));
    c.check.equal_bytes(L"the first start made the backup", kStock, file_or_missing(backup_archive(c)));
}

// A modification folder without its archive: its launch leaves the stock archive alone.
void case_mod_without_archive(Context& c) {
    lay_out_game(c.paths, c.game);
    DeleteFileW((c.game + L"\\mods\\opk2\\shaders_client.zip").c_str());
    Started s = start_to_main(c);
    click_area(s.main, kImage19);
    expect_game_started(c, *s.launcher, L"Operation Peacekeeper 2 without its archive", L"bf2.exe",
                        L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'");
    c.check.equal_bytes(L"the stock archive is unchanged", kStock, file_or_missing(stock_archive(c)));
}

// Waits until the launcher either shows a message box or ends; returns the box, if any.
HWND box_before_exit(WindowWatch& watch) { return watch.wait_message_box(kExitWait); }

// An archive held open with no sharing by another program when the tile is clicked: that
// copy fails for a reason other than rights, which is not reported; the game starts as
// always and the held file keeps its content.
void case_archive_locked(Context& c) {
    struct Row {
        const wchar_t* name;
        const wchar_t* held;  // below the game folder
        Area tile;
        const wchar_t* program;
        const wchar_t* arguments;
        const char* held_content;
        const char* stock_after;
    };
    const Row rows[] = {
        {L"stock archive held, Project Reality", L"\\mods\\bf2\\shaders_client.zip", kImage9, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1'", kStock, kStock},
        {L"stock archive held, stock game", L"\\mods\\bf2\\shaders_client.zip", kImage10, L"bf2.exe",
         L" +fullscreen 1'", kStock, kStock},
        {L"Project Reality archive held", L"\\mods\\pr\\shaders_client.zip", kImage9, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1'", kPrArchive, kStock},
        {L"backup held, Special Forces", L"\\mods\\bf2\\shaders\\shaders_client.zip", kImage11, L"bf2.exe",
         L" +modPath mods/xpack +ignoreAsserts 1  +fullscreen 1'", kBackup, kStock},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            Layout layout;
            layout.backup = kBackup;  // a copy from the backup shows
            lay_out_game(c.paths, c.game, layout);
            Started s = start_to_main(c);
            const std::wstring held_path = c.game + row.held;
            HeldFile held(held_path);
            c.check.require(held.held(), std::wstring(L"the file is held open with no sharing: ") + row.held);
            click_area(s.main, row.tile);
            HWND box = box_before_exit(*s.watch);
            c.check.that(box == nullptr, L"no message box", box ? L"text: " + shown(message_text(box)) : L"");
            if (box) dismiss_message_box(c, box);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
            held.release();
            c.check.equal_bytes(L"the held file is unchanged", row.held_content, file_or_missing(held_path));
            c.check.equal_bytes(L"stock archive afterwards", row.stock_after, file_or_missing(stock_archive(c)));
        });
    }
}

// A copy refused for lack of rights: the destination is a folder, which the copy may not
// replace (access denied whoever runs it). A warning names both files and tells what to do;
// after OK the game starts as always.
void case_archive_copy_denied(Context& c) {
    struct Row {
        const wchar_t* name;
        Area tile;
        const wchar_t* from;  // below the game folder
        const char* from_content;
        const wchar_t* program;
        const wchar_t* arguments;
    };
    const Row rows[] = {
        {L"Project Reality", kImage9, L"\\mods\\pr\\shaders_client.zip", kPrArchive, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1'"},
        {L"stock game", kImage10, L"\\mods\\bf2\\shaders\\shaders_client.zip", kBackup, L"bf2.exe",
         L" +fullscreen 1'"},
        {L"Forgotten Hope 2", kImage8, L"\\mods\\fh2\\shaders_client.zip", kFh2Archive, L"fh2.exe",
         L" +restart 1 +fullscreen 1'"},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            Layout layout;
            layout.backup = kBackup;  // so the start-up backup step leaves the folder alone
            lay_out_game(c.paths, c.game, layout);
            const std::wstring to = stock_archive(c);
            DeleteFileW(to.c_str());
            c.check.require(CreateDirectoryW(to.c_str(), nullptr) != 0, L"a folder takes the stock archive's name");
            const std::wstring from = c.game + row.from;
            Started s = start_to_main(c);
            click_area(s.main, row.tile);
            HWND box = box_before_exit(*s.watch);
            c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + s.watch->seen_text());
            const std::wstring text = message_text(box);
            c.check.note(L"text: " + shown(text));
            c.check.that(text.find(L"\"" + from + L"\"") != std::wstring::npos, L"the warning names the source " + from,
                         L"text: " + shown(text));
            c.check.that(text.find(L"\"" + to + L"\"") != std::wstring::npos, L"the warning names the destination " + to,
                         L"text: " + shown(text));
            c.check.that(text.find(L"administrator") != std::wstring::npos,
                         L"the warning tells to start Varnhold as administrator", L"text: " + shown(text));
            c.check.that(text.find(L"writable") != std::wstring::npos,
                         L"the warning tells to make the game folder writable", L"text: " + shown(text));
            c.check.that(!file_exists(c.stub_log()), L"the game is not started before the warning is answered");
            dismiss_message_box(c, box);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
            c.check.that(folder_exists(to), L"the folder in the stock archive's place is left as it was");
            c.check.equal_bytes(L"the source is left as it was", row.from_content, file_or_missing(from));
            RemoveDirectoryW(to.c_str());
        });
    }
}

// InstallDir of the wrong type stops the start-up before the game folder is known. The
// error box says how to mend the value; a tile then starts nothing (not even the program
// lying at the root of the launcher's current drive, where the empty folder's paths lead),
// copies nothing, tells the player in the stored language, and the window stays open.
void case_wrong_type_tile_starts_nothing(Context& c) {
    struct Row {
        const wchar_t* name;
        const char* stored;  // the settings file's language; nullptr: no settings file
        const wchar_t* text;
    };
    const Row rows[] = {
        {L"no settings file", nullptr,
         L"Varnhold does not know the game folder, so it cannot start anything: its start-up stopped before "
         L"finding the folder (see the message shown at start-up).\r\nClose Varnhold, fix the problem that "
         L"message names, and start Varnhold again."},
        {L"Italian stored", "it",
         L"Varnhold non conosce la cartella del gioco, quindi non pu\u00f2 avviare nulla: l'avvio di Varnhold si "
         L"\u00e8 fermato prima di trovarla (vedi il messaggio mostrato all'avvio).\r\nChiudi Varnhold, risolvi il "
         L"problema indicato da quel messaggio e avvia di nuovo Varnhold."},
    };
    // The launcher runs in C:\ (see Launcher), so "\bf2.exe" is this one.
    const std::wstring planted = L"C:\\bf2.exe";
    const std::wstring planted_log = L"C:\\varnhold_stub.log";
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            reset_machine(c.game);
            DeleteFileW(planted_log.c_str());
            lay_out_game(c.paths, c.game);
            copy_stub(c.paths, planted);
            const DWORD number = 4;
            set_install_dir_raw(REG_DWORD, &number, sizeof number);
            std::string stored;
            if (row.stored) {
                stored = record(narrow(c.game), row.stored);
                write_settings(stored);
            }
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND error = watch.wait_message_box();
            c.check.require(error != nullptr, L"the registry error box appears", L"windows seen: " + watch.seen_text());
            const std::wstring error_text = message_text(error);
            c.check.note(L"registry error: " + shown(error_text));
            c.check.that(error_text.find(L"REG_DWORD") != std::wstring::npos, L"the error names the value's type",
                         L"text: " + shown(error_text));
            c.check.that(error_text.find(L"Reinstall") != std::wstring::npos &&
                             error_text.find(L"correct the value") != std::wstring::npos &&
                             error_text.find(L"delete it") != std::wstring::npos,
                         L"the error tells to reinstall, or to correct or delete the value", L"text: " + shown(error_text));
            c.check.that(error_text.find(L"when Varnhold asks") == std::wstring::npos,
                         L"the error no longer promises a question that never comes", L"text: " + shown(error_text));
            dismiss_message_box(c, error);
            HWND main = expect_main_window(c, watch);

            click_area(main, kImage10);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"a box tells that the game folder is unknown",
                            L"windows seen: " + watch.seen_text() + L"; " + g_last_click);
            c.check.equal(L"unknown folder text", row.text, message_text(box));
            dismiss_message_box(c, box);
            Sleep(1000);  // a start, had there been one, would have been recorded by now
            c.check.that(launcher.running(), L"the launcher goes on after the box");
            c.check.that(!gone(main), L"the main window stays open");
            c.check.that(!file_exists(planted_log), L"the program at the drive's root was not started",
                         planted_log + L" exists");
            c.check.that(!file_exists(c.stub_log()), L"the game was not started either");
            c.check.that(!folder_exists(L"C:\\mods"), L"no copy under the drive's root");
            close_main_window(c, launcher, main);
            if (row.stored) c.check.equal_bytes(L"the settings file is left as it was", stored, settings_bytes());
            else c.check.that(!file_exists(settings_file()), L"no settings file is made", settings_file());
        });
    }
    DeleteFileW(planted.c_str());
    DeleteFileW(planted_log.c_str());
}

// A read-only stock archive: the warning calls it read-only (rights or an administrator
// would not help), the archive and its attribute stay as they were, and the game starts.
void case_archive_read_only(Context& c) {
    Layout layout;
    layout.backup = kBackup;
    lay_out_game(c.paths, c.game, layout);
    const std::wstring to = stock_archive(c);
    c.check.require(SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY) != 0, L"the stock archive is made read-only");
    Started s = start_to_main(c, "it");
    click_area(s.main, kImage9);
    HWND box = box_before_exit(*s.watch);
    c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + s.watch->seen_text());
    const std::wstring text = message_text(box);
    c.check.note(L"text: " + shown(text));
    c.check.that(text.find(L"\"" + to + L"\"") != std::wstring::npos, L"the warning names the stock archive",
                 L"text: " + shown(text));
    c.check.that(text.find(L"sola lettura") != std::wstring::npos, L"the warning, in Italian, calls it read-only",
                 L"text: " + shown(text));
    c.check.that(text.find(L"amministratore") == std::wstring::npos, L"the warning does not send to an administrator",
                 L"text: " + shown(text));
    dismiss_message_box(c, box);
    expect_game_started(c, *s.launcher, L"Project Reality", L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'");
    c.check.equal_bytes(L"the stock archive is unchanged", kStock, file_or_missing(to));
    const DWORD attributes = GetFileAttributesW(to.c_str());
    c.check.that(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY),
                 L"the stock archive is still read-only");
    c.check.that(!file_exists(to + L".varnhold-copy"), L"no temporary file is left");
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The game on a nearly full drive: X:, a small RAM drive that small_drive.sh mounts and
// maps for this case. The Project Reality archive does not fit; the stock archive must
// come through whole (it was lost when copies overwrote in place), the temporary copy must
// go, a warning must name the file and the reason, and the game still starts.
void case_disk_full_copy(Context& c) {
    const std::wstring drive = L"X:\\";
    ULARGE_INTEGER free_bytes = {}, total = {}, total_free = {};
    c.check.require(GetDiskFreeSpaceExW(drive.c_str(), &free_bytes, &total, &total_free) != 0,
                    L"drive X: exists (the case runs through small_drive.sh, which maps it)",
                    L"error " + std::to_wstring(GetLastError()));
    c.check.require(total.QuadPart < 256ull * 1024 * 1024, L"drive X: is a small drive",
                    std::to_wstring(total.QuadPart) + L" bytes");
    const std::wstring game = c.game;
    c.game = L"X:\\game";
    Layout layout;
    layout.shaders_folder = false;  // as measured: no backup folder, so no backup either
    lay_out_game(c.paths, c.game, layout);
    std::string stock(1024 * 1024, '\0');
    for (std::size_t i = 0; i < stock.size(); ++i) stock[i] = kStock[i % 5];
    const std::string pr_archive(3 * 1024 * 1024, 'R');
    write_file(stock_archive(c), stock);
    write_file(c.game + L"\\mods\\pr\\shaders_client.zip", pr_archive);
    copy_stub(c.paths, c.game + L"\\pr.exe");
    const std::string program = read_file(c.paths.stub).value_or(std::string());

    // Leave room for the program copy (it goes first and fits) and 300 KiB more.
    GetDiskFreeSpaceExW(drive.c_str(), &free_bytes, &total, &total_free);
    const unsigned long long keep = program.size() + 300 * 1024;
    c.check.require(free_bytes.QuadPart > keep, L"the drive has room for the game",
                    std::to_wstring(free_bytes.QuadPart) + L" bytes free");
    write_file(drive + L"filler", std::string(static_cast<std::size_t>(free_bytes.QuadPart - keep), 'F'));
    GetDiskFreeSpaceExW(drive.c_str(), &free_bytes, &total, &total_free);
    c.check.note(L"free on X: before the click: " + std::to_wstring(free_bytes.QuadPart / 1024) + L" KiB");
    c.check.require(free_bytes.QuadPart < 1024 * 1024, L"less room is left than the stock archive takes");

    write_settings(record(narrow(c.game), "en"));
    {
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        click_area(main, kImage9);
        HWND box = box_before_exit(watch);
        c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + watch.seen_text());
        const std::wstring text = message_text(box);
        c.check.note(L"text: " + shown(text));
        c.check.that(text.find(L"\"" + stock_archive(c) + L"\"") != std::wstring::npos,
                     L"the warning names the stock archive", L"text: " + shown(text));
        c.check.that(text.find(L"\"" + c.game + L"\\mods\\pr\\shaders_client.zip\"") != std::wstring::npos,
                     L"the warning names the Project Reality archive", L"text: " + shown(text));
        c.check.that(text.find(L"not enough free space") != std::wstring::npos,
                     L"the warning gives the lack of space as the reason", L"text: " + shown(text));
        c.check.that(!file_exists(c.stub_log()), L"the game is not started before the warning is answered");
        dismiss_message_box(c, box);
        expect_game_started(c, launcher, L"Project Reality on a full drive", L"pr.exe",
                            L" +modPath mods/pr +restart 1 +fullscreen 1'");
    }
    const std::string after = file_or_missing(stock_archive(c));
    c.check.that(after == stock, L"the stock archive is byte for byte as it was (1 MiB)",
                 L"it now holds " + std::to_wstring(after.size()) + L" bytes");
    c.check.equal_bytes(L"the program copy went through", program, file_or_missing(c.game + L"\\pr.exe"));
    std::vector<std::wstring> left;
    for (const wchar_t* folder : {L"\\mods\\bf2", L"", L"\\mods\\pr"}) {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((c.game + folder + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring name = found.cFileName;
            if (name.find(L"varnhold-copy") != std::wstring::npos || name.find(L".tmp") != std::wstring::npos)
                left.push_back(c.game + folder + L"\\" + name);
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    std::wstring names;
    for (const auto& n : left) names += n + L" ";
    c.check.that(left.empty(), L"no temporary file is left", names);
    delete_tree(c.game);
    DeleteFileW((drive + L"filler").c_str());
    c.game = game;
}

// ---------------------------------------------------------------------------------------
// Cases: screen sizes

struct ScreenRow {
    int width, height;
    bool enabled[5];
    bool native;  // native choice shown (and the start-up default set)
};

// On 1024x768 whether the native choice is offered is the implementer's choice; both
// answers are accepted as long as the window and the arguments agree.
void check_screen(Context& c, int width, int height, const bool enabled[5], std::optional<bool> native) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    for (int item = 0; item < 5; ++item) {
        HWND radio = control(s.main, ids::RadioGroup1Item0 + item);
        c.check.require(radio != nullptr, L"RadioGroup1 item " + std::to_wstring(item) + L" exists");
        c.check.equal(L"RadioGroup1 item " + std::to_wstring(item) + L" (" + text_of(radio) + L") enabled",
                      enabled[item], IsWindowEnabled(radio) != FALSE);
        c.check.that(!checked(radio), L"RadioGroup1 item " + std::to_wstring(item) + L" not chosen at start");
    }
    HWND button = control(s.main, ids::RadioButton1);
    c.check.require(button != nullptr, L"RadioButton1 exists");
    const bool shown_native = IsWindowVisible(button) != FALSE;
    if (native) c.check.equal(L"RadioButton1 visible", *native, shown_native);
    // With the native choice the group widens to take the button into its frame.
    if (HWND group = control(s.main, ids::RadioGroup1)) {
        const RECT r = client_rect_of(group);
        const RECT want = shown_native ? RECT{8, 285, 8 + 195, 285 + 114} : RECT{24, 285, 24 + 120, 285 + 114};
        c.check.that(EqualRect(&r, &want), L"RadioGroup1 placement",
                     L"expected " + std::to_wstring(want.left) + L"," + std::to_wstring(want.top) + L" " +
                         std::to_wstring(want.right - want.left) + L"x" + std::to_wstring(want.bottom - want.top) +
                         L", actual " + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " +
                         std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top));
    }
    const std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
    std::wstring expected = L" +fullscreen 1'";
    if (shown_native) {
        c.check.equal(L"RadioButton1 caption", size, text_of(button));
        c.check.that(!checked(button), L"RadioButton1 itself is not checked");
        expected = L"' +menu 1 +fullscreen 1 +szx " + std::to_wstring(width) + L" +szy " +
                   std::to_wstring(height) + L" +fullscreen 1'";
    }
    click_area(s.main, kImage10);
    expect_game_started(c, *s.launcher, L"stock game without a choice on " + size, L"bf2.exe", expected);
}

void case_screen_1024x768(Context& c) {
    const bool enabled[5] = {true, true, false, false, false};
    check_screen(c, 1024, 768, enabled, std::nullopt);
}
void case_screen_1280x800(Context& c) {
    const bool enabled[5] = {true, true, false, false, false};
    check_screen(c, 1280, 800, enabled, true);
}
void case_screen_1680x1050(Context& c) {
    const bool enabled[5] = {true, true, true, true, true};
    check_screen(c, 1680, 1050, enabled, false);
}

// A click on a disabled item chooses nothing.
void case_disabled_item_not_chosen(Context& c) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    unfold(c, s.main);
    HWND item4 = control(s.main, ids::RadioGroup1Item0 + 4);
    c.check.require(item4 && !IsWindowEnabled(item4), L"item 4 (1680x1050) is disabled on 1024x768");
    click_control(item4);
    HWND button = control(s.main, ids::RadioButton1);
    const std::wstring expected = button && IsWindowVisible(button)
                                      ? L"' +menu 1 +fullscreen 1 +szx 1024 +szy 768 +fullscreen 1'"
                                      : L" +fullscreen 1'";
    click_area(s.main, kImage10);
    c.check.that(!checked(item4), L"the disabled item did not become chosen");
    expect_game_started(c, *s.launcher, L"stock game after clicking a disabled item", L"bf2.exe", expected);
}

// 1280x800: the native choice clicked, and a preset clicked after it.
void case_native_choice(Context& c) {
    struct Row {
        const wchar_t* name;
        int preset_after;  // -1: none
        const wchar_t* arguments;
    };
    const Row rows[] = {
        {L"native choice clicked", -1, L"' +menu 1 +szx 1280 +szy 800 +fullscreen 1'"},
        {L"preset 1024x768 after the native choice", 1, L"' +menu 1 +szx 1024 +szy 768 +fullscreen 1'"},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            lay_out_game(c.paths, c.game);
            Started s = start_to_main(c);
            unfold(c, s.main);
            HWND button = control(s.main, ids::RadioButton1);
            c.check.require(button && IsWindowVisible(button), L"RadioButton1 is shown on 1280x800");
            click_control(button);
            c.check.require(wait_until(5000, [button] { return checked(button); }),
                            L"RadioButton1 is checked by a click");
            if (row.preset_after >= 0) {
                choose_preset(c, s.main, row.preset_after);
                c.check.that(wait_until(3000, [button] { return !checked(button); }),
                             L"choosing a preset unchecks the native choice");
            } else {
                for (int item = 0; item < 5; ++item)
                    c.check.that(!checked(control(s.main, ids::RadioGroup1Item0 + item)),
                                 L"item " + std::to_wstring(item) + L" unchecked after the native choice");
            }
            click_area(s.main, kImage10);
            expect_game_started(c, *s.launcher, row.name, L"bf2.exe", row.arguments);
        });
    }
}

// At 144 pixels per inch every designed measure grows by half: the window, the places of
// the controls, and where the tiles take their clicks.
void case_high_dpi(Context& c) {
    struct Row {
        const wchar_t* name;
        int preset;               // RadioGroup1 item, -1 for none
        bool windowed;            // CheckBox1 ticked
        Area tile;
        const wchar_t* program;
        const wchar_t* arguments;
    };
    const Row rows[] = {
        {L"stock game, nothing chosen", -1, false, kImage10, L"bf2.exe", L" +fullscreen 1'"},
        {L"windowed, preset 1280x1024, Project Reality", 2, true, kImage9, L"pr.exe",
         L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    };
    struct Place {
        int id;
        const wchar_t* name;
        RECT designed;  // left, top, right, bottom
        bool whole;     // the size is fixed too (a label's may grow with the system's font)
    };
    const Place places[] = {
        {ids::CheckBox1, L"CheckBox1", {216, 335, 216 + 97, 335 + 17}, true},
        {ids::Edit1, L"Edit1", {266, 397, 266 + 49, 397 + 21}, true},
        {ids::RadioGroup1, L"RadioGroup1", {24, 285, 24 + 120, 285 + 114}, true},
        {label(4), L"Label4", {290, 236, 290 + 148, 236 + 13}, false},
        {label(1), L"Label1", {319, 336, 319 + 79, 336 + 13}, false},
    };
    auto size_text = [](SIZE s) { return std::to_wstring(s.cx) + L"x" + std::to_wstring(s.cy); };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            lay_out_game(c.paths, c.game);
            Started s = start_to_main(c);
            const SIZE folded{px(446), px(253)};
            const SIZE start = client_size(s.main);
            c.check.that(start.cx == folded.cx && start.cy == folded.cy,
                         L"client area at start " + size_text(folded), L"actual " + size_text(start));
            for (const Place& p : places) {
                HWND h = control(s.main, p.id);
                if (!c.check.that(h != nullptr, std::wstring(p.name) + L" exists")) continue;
                const RECT r = client_rect_of(h);
                const RECT want{px(p.designed.left), px(p.designed.top), px(p.designed.right), px(p.designed.bottom)};
                const std::wstring detail = L"expected " + std::to_wstring(want.left) + L"," + std::to_wstring(want.top) +
                                            L"-" + std::to_wstring(want.right) + L"," + std::to_wstring(want.bottom) +
                                            L", actual " + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) +
                                            L"-" + std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
                if (p.whole)
                    c.check.that(EqualRect(&r, &want) != FALSE, std::wstring(p.name) + L" place and size", detail);
                else
                    c.check.that(r.left == want.left && r.top == want.top, std::wstring(p.name) + L" place", detail);
            }
            unfold(c, s.main);
            c.check.equal(L"unfolded width", px(446), client_size(s.main).cx);
            if (row.preset >= 0) choose_preset(c, s.main, row.preset);
            if (row.windowed) tick(c, s.main, ids::CheckBox1, L"CheckBox1");
            click_area(s.main, row.tile);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
        });
    }
}

// ---------------------------------------------------------------------------------------
// Cases: folding

void case_fold_toggle(Context& c) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    const LONG style = GetWindowLongW(s.main, GWL_STYLE);
    c.check.that((style & WS_SYSMENU) && (style & WS_CAPTION) == WS_CAPTION,
                 L"the main window has a title bar with the system menu");
    c.check.that(!(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)), L"the main window has no minimize or maximize box");
    c.check.that(!(style & WS_THICKFRAME), L"the main window's border is fixed (not sizeable)");
    SIZE size = client_size(s.main);
    c.check.equal(L"client width at start", 446, size.cx);
    c.check.equal(L"client height at start (folded)", 253, size.cy);
    for (int round = 1; round <= 3; ++round) {
        const std::wstring n = L" (round " + std::to_wstring(round) + L")";
        click_area(s.main, kToggle);
        c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == 426; }), L"unfolded height 426" + n,
                     L"height " + std::to_wstring(client_size(s.main).cy));
        c.check.equal(L"unfolded width" + n, 446, client_size(s.main).cx);
        HWND edit = control(s.main, ids::Edit1);
        c.check.that(edit && IsWindowVisible(edit), L"Edit1 is visible unfolded" + n);
        click_area(s.main, kToggle);
        c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == 253; }), L"folded height 253" + n,
                     L"height " + std::to_wstring(client_size(s.main).cy));
        c.check.equal(L"folded width" + n, 446, client_size(s.main).cx);
    }
    close_main_window(c, *s.launcher, s.main);
}

// ---------------------------------------------------------------------------------------
// Cases: language

// Chooses item `item` of the language dialog's combo box with the keyboard, then OK.
void answer_language_dialog(Context& c, HWND dialog, int item) {
    HWND combo = control(dialog, ids::Form2ComboBox1);
    c.check.require(combo != nullptr, L"ComboBox1 exists");
    c.check.equal(L"the combo box starts on Inglese", L"Inglese", text_of(combo));
    bring_to_front(dialog);
    for (int i = 0; i < item; ++i) press(VK_DOWN);
    if (item > 0)
        c.check.that(wait_until(3000, [combo, item] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == item; }),
                     L"the arrow key selects item " + std::to_wstring(item),
                     L"selected " + std::to_wstring(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    click_control(control(dialog, ids::Form2Button1));
    c.check.that(wait_until(kWindowWait, [dialog] { return gone(dialog); }), L"the language dialog closes on OK",
                 g_last_click);
}

// The first start: the language dialog before anything else, even before the folder warning.
void case_dialog_comes_first(Context& c) {
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    c.check.equal(L"windows seen when the language dialog shows", L"TForm2", watch.seen_text());
    c.check.equal(L"language dialog caption", L"Select language", text_of(dialog));
    const SIZE size = client_size(dialog);
    c.check.that(size.cx == 162 && size.cy == 79, L"language dialog client area 162x79",
                 std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy));
    HWND combo = control(dialog, ids::Form2ComboBox1);
    c.check.require(combo != nullptr, L"ComboBox1 exists");
    c.check.equal(L"combo items", 2, SendMessageW(combo, CB_GETCOUNT, 0, 0));
    c.check.that(wait_until(3000, [combo] { return focus_within(combo); }), L"ComboBox1 has the focus at first");
    // OK is neither the default nor the cancel button: Enter and Esc leave the dialog open.
    bring_to_front(dialog);
    press(VK_RETURN);
    press(VK_ESCAPE);
    DWORD_PTR ignored;
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    c.check.that(!wait_until(1000, [dialog] { return gone(dialog); }), L"Enter and Esc do not close the dialog");
    answer_language_dialog(c, dialog, 1);
    // Italian is chosen, so the folder texts come in Italian.
    HWND browser = expect_warning_then_browser(c, watch, kWarningIt, kPromptIt);
    cancel_browser(c, browser);
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"the closing error box appears");
    c.check.equal(L"closing text", kClosingIt, message_text(box));
    dismiss_message_box(c, box);
    const auto code = launcher.wait_exit(kExitWait);
    c.check.that(code && *code == 0, L"the launcher ends with code 0");
    // The file was made empty at load, then the language stored into it.
    expect_settings(c, L"after the first start", record("", "it"));
}

// Choosing Italiano stores "it" and leaves Path byte for byte as it was, including the
// bytes past its length, and bytes after the record stay too.
void case_italian_keeps_path(Context& c) {
    const std::string before = record("C:\\game", "", 'x') + "bytes after the record";
    write_settings(before);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears with no stored language");
    answer_language_dialog(c, dialog, 1);
    HWND main = expect_main_window(c, watch);
    std::string expected = before;
    expected[101] = 2;
    expected.replace(102, 2, "it");
    expect_settings(c, L"after choosing Italiano", expected);
    close_main_window(c, launcher, main);
}

struct TextRow {
    int id;
    const wchar_t* name;
    const wchar_t* text;
};

void check_texts(Context& c, HWND main, const std::vector<TextRow>& rows) {
    for (const TextRow& row : rows) {
        HWND h = control(main, row.id);
        if (!c.check.that(h != nullptr, std::wstring(row.name) + L" exists")) continue;
        c.check.equal(std::wstring(row.name) + L" text", row.text, text_of(h));
    }
}

// Texts that both languages keep as designed.
const std::vector<TextRow> kCommonTexts = {
    {label(3), L"Label3", L"No intro"},
    {label(7), L"Label7", L"Varnhold"},
    {label(8), L"Label8", L"Operation"},
    {label(10), L"Label10", L"Peacekeeper 2"},
    {label(2), L"Label2", L"Sandbox"},
    {ids::CheckBox1, L"CheckBox1", L"+fullscreen 0"},
    {ids::CheckBox1 + 1, L"CheckBox2", L"+restart"},
    {ids::CheckBox1 + 2, L"CheckBox3", L"+multi"},
    {ids::CheckBox1 + 3, L"CheckBox4", L"+playNow"},
    {ids::CheckBox1 + 4, L"CheckBox5", L"+port"},
    {ids::RadioGroup1Item0, L"RadioGroup1 item 0", L"800x600"},
    {ids::RadioGroup1Item0 + 4, L"RadioGroup1 item 4", L"1680x1050"},
};

void case_italian_texts(Context& c) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears");
    answer_language_dialog(c, dialog, 1);
    HWND main = expect_main_window(c, watch);
    expect_settings(c, L"after choosing Italiano", record("C:\\game", "it"));
    check_texts(c, main,
                {
                    {ids::RadioGroup1, L"RadioGroup1 caption", L"Risoluzione"},
                    {label(1), L"Label1", L"Modalit\u00e0 finestra"},
                    {label(4), L"Label4", L"Creato da Ferrobruno per il clan Ventara"},
                    {label(6), L"Label6", L"Multi istanza"},
                    {label(9), L"Label9", L"Inizia subito una partita"},
                    {label(11), L"Label11", L"Specifica quale porta\r\ndi rete utilizzare"},
                });
    check_texts(c, main, kCommonTexts);
    if (HWND l4 = control(main, label(4))) c.check.equal(L"Label4 left edge", 267, client_rect_of(l4).left);
    close_main_window(c, launcher, main);
}

void case_english_texts(Context& c) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c, "en");
    c.check.that(!s.watch->saw(L"TForm2"), L"a stored \"en\" shows no language dialog");
    check_texts(c, s.main,
                {
                    {ids::RadioGroup1, L"RadioGroup1 caption", L"Resolution"},
                    {label(1), L"Label1", L"Windowed mode"},
                    {label(4), L"Label4", L"By Ferrobruno for the Ventara clan"},
                    {label(6), L"Label6", L"Multi instance"},
                    {label(9), L"Label9", L"Starts playing immediately"},
                    {label(11), L"Label11", L"Specifies the network\r\nport to be used"},
                });
    check_texts(c, s.main, kCommonTexts);
    if (HWND l4 = control(s.main, label(4))) c.check.equal(L"Label4 left edge", 290, client_rect_of(l4).left);
    close_main_window(c, *s.launcher, s.main);
}

// The about box in the stored language, opened twice.
void case_about_box(Context& c) {
    struct Row {
        const char* language;
        const wchar_t* line2;
        int left2;
        const wchar_t* line3;
        int left3;
    };
    const Row rows[] = {
        {"it", L"Un'utility per Battlefield 2", 241, L"creata da Ferrobruno", 250},
        {"en", L"A Battlefield 2 utility created", 231, L"by Ferrobruno", 271},
        {"", L"A Battlefield 2 utility created", 231, L"by Ferrobruno", 271},
    };
    for (const Row& row : rows) {
        run_row(L"stored language " + shown(from_utf8(row.language)), [&] {
            lay_out_game(c.paths, c.game);
            write_settings(record(narrow(c.game), row.language));
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            if (!*row.language) {
                // An empty field asks first; closing the dialog keeps the field empty.
                HWND dialog = watch.wait_class(ids::kLanguageClass);
                c.check.require(dialog != nullptr, L"the language dialog appears");
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            HWND main = expect_main_window(c, watch);
            for (int opening = 1; opening <= 2; ++opening) {
                const std::wstring n = L" (opening " + std::to_wstring(opening) + L")";
                click_area(main, kImage3);
                HWND about = watch.wait_class(ids::kAboutClass);
                c.check.require(about != nullptr, L"the about box opens" + n);
                c.check.equal(L"about box caption" + n, L"Form3", text_of(about));
                check_texts(c, about,
                            {{ids::Form3Label1, L"about Label1", L"Varnhold"},
                             {ids::Form3Label1 + 1, L"about Label2", row.line2},
                             {ids::Form3Label1 + 2, L"about Label3", row.line3}});
                if (HWND l2 = control(about, ids::Form3Label1 + 1))
                    c.check.equal(L"about Label2 left edge" + n, row.left2, client_rect_of(l2).left);
                if (HWND l3 = control(about, ids::Form3Label1 + 2))
                    c.check.equal(L"about Label3 left edge" + n, row.left3, client_rect_of(l3).left);
                if (opening == 1) {
                    HWND ok = control(about, ids::Form3Button1);
                    c.check.require(ok != nullptr, L"about box OK button exists");
                    click_control(ok);
                    c.check.require(wait_until(kWindowWait, [about] { return gone(about); }),
                                    L"OK closes the about box" + n, g_last_click);
                } else {
                    // What the title-bar close button sends; it behaves like OK.
                    PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
                    c.check.require(wait_until(kWindowWait, [about] { return gone(about); }),
                                    L"the title-bar close closes the about box" + n);
                }
            }
            close_main_window(c, launcher, main);
        });
    }
}

// Closing the dialog with its title-bar button stores nothing; it comes back next time.
void case_dialog_closed(Context& c) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    for (int start = 1; start <= 2; ++start) {
        say(L"-- start " + std::to_wstring(start));
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND dialog = watch.wait_class(ids::kLanguageClass);
        c.check.require(dialog != nullptr, L"the language dialog appears at start " + std::to_wstring(start));
        // What the title-bar close button sends.
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND main = expect_main_window(c, watch);
        expect_settings(c, L"after closing the dialog", record("C:\\game", ""));
        if (HWND l1 = control(main, label(1))) c.check.equal(L"Label1 stays English", L"Windowed mode", text_of(l1));
        if (HWND l11 = control(main, label(11)))
            c.check.equal(L"Label11 gets its English text", L"Specifies the network\r\nport to be used", text_of(l11));
        close_main_window(c, launcher, main);
    }
}

// Text typed into the combo box leaves no item selected: OK stores "en".
void case_typed_text_stores_en(Context& c) {
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears");
    HWND combo = control(dialog, ids::Form2ComboBox1);
    c.check.require(combo != nullptr, L"ComboBox1 exists");
    bring_to_front(dialog);
    press(VK_DOWN);  // "Italiano" first, so a wrong "it" would show
    wait_until(3000, [combo] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == 1; });
    press(VK_END);
    press_with(VK_SHIFT, VK_HOME);
    type_keys(L"xyz");
    c.check.that(wait_until(3000, [combo] { return text_of(combo) == L"xyz"; }), L"the typed text is in the box",
                 L"box holds " + shown(text_of(combo)));
    c.check.note(L"selected item after typing: " + std::to_wstring(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    click_control(control(dialog, ids::Form2Button1));
    HWND main = expect_main_window(c, watch);
    expect_settings(c, L"after OK with typed text", record("C:\\game", "en"));
    close_main_window(c, launcher, main);
}

// ---------------------------------------------------------------------------------------
// Cases: the command line (shortcuts and other launchers)

// Watches the launcher's windows until it ends by itself (or the wait runs out), so that
// any window it shows on the way is seen. Returns its exit code.
std::optional<DWORD> watch_until_exit(Launcher& launcher, WindowWatch& watch) {
    watch.wait_for([](HWND) { return false; }, kExitWait);
    return launcher.wait_exit(0);
}

void expect_no_main_window(Context& c, const WindowWatch& watch) {
    c.check.that(!watch.saw(ids::kMainClass), L"the main window is never shown", L"windows seen: " + watch.seen_text());
}

// Nothing was started, copied or written: no game start, the archives and the settings as
// they were.
void expect_nothing_started(Context& c, const std::string& settings_before) {
    c.check.that(read_stub_log(c.stub_log()).empty(), L"no game program was started", c.stub_log());
    c.check.equal_bytes(L"the stock archive is untouched", kStock, file_or_missing(stock_archive(c)));
    c.check.that(!file_exists(backup_archive(c)), L"no backup is made", backup_archive(c));
    c.check.that(!file_exists(c.game + L"\\pr.exe"), L"pr.exe is not copied");
    c.check.equal_bytes(L"the settings file is as it was", settings_before,
                        read_file(settings_file()).value_or(std::string("(missing)")));
}

struct CommandLineRow {
    const wchar_t* name;
    const wchar_t* arguments;  // after the program name, as a shortcut holds them
    const wchar_t* program;
    const wchar_t* game_arguments;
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

// A shortcut's command line: the game starts as from a click on the tile with the same
// choices, and no window of the launcher ever shows.
void case_command_line_play(Context& c) {
    for (const CommandLineRow& row : kCommandLineRows) {
        run_row(row.name, [&] {
            Layout layout;
            layout.backup = kBackup;
            lay_out_game(c.paths, c.game, layout);
            const std::string stored = record(narrow(c.game), "en");
            write_settings(stored);
            Launcher launcher(c.paths.launcher, row.arguments);
            WindowWatch watch(launcher);
            const auto code = watch_until_exit(launcher, watch);
            expect_no_main_window(c, watch);
            c.check.equal(L"no window of the launcher shows at all", L"(none)", watch.seen_text());
            expect_game_started(c, launcher, row.name, row.program, row.game_arguments);
            c.check.that(code.has_value(), L"the launcher ended by itself");
            c.check.equal_bytes(std::wstring(row.name) + L": stock archive afterwards", row.stock_after,
                                file_or_missing(stock_archive(c)));
            const bool pr = std::wstring(row.program) == L"pr.exe";
            c.check.that(file_exists(c.game + L"\\pr.exe") == pr, L"pr.exe is copied only for Project Reality");
            expect_settings(c, L"after the start", stored);
        });
    }
}

// The first start from a shortcut: the language dialog comes as always, then the game
// starts; the main window never shows.
void case_command_line_first_run(Context& c) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher, L"--play opk2 --windowed");
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    answer_language_dialog(c, dialog, 0);
    watch_until_exit(launcher, watch);
    expect_no_main_window(c, watch);
    expect_game_started(c, launcher, L"Operation Peacekeeper 2", L"bf2.exe",
                        L" +modPath mods/opk2 +fullscreen 1  +fullscreen 0'");
    expect_settings(c, L"after the first start", record("C:\\game", "en"));
    c.check.equal_bytes(L"the stock archive was backed up", kStock, file_or_missing(backup_archive(c)));
    c.check.equal_bytes(L"the modification's archive is in place", kOpk2Archive, file_or_missing(stock_archive(c)));
}

// A start-up that an error abandons launches nothing and ends with a non-zero code, after
// the same error box the window would show.
void case_command_line_startup_error(Context& c) {
    const DWORD number = 42;
    run_row(L"registry value of the wrong type", [&] {
        reset_machine(c.game);
        lay_out_game(c.paths, c.game);
        set_install_dir_raw(REG_DWORD, &number, sizeof number);
        Launcher launcher(c.paths.launcher, L"--play bf2");
        WindowWatch watch(launcher);
        HWND box = watch.wait_message_box();
        c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
        const std::wstring text = message_text(box);
        c.check.that(text.find(L"InstallDir") != std::wstring::npos, L"the error names the value InstallDir",
                     L"text: " + shown(text));
        dismiss_message_box(c, box);
        const auto code = watch_until_exit(launcher, watch);
        c.check.require(code.has_value(), L"the launcher ends after the error box");
        c.check.that(*code != 0, L"the exit code is not 0", L"exit code " + std::to_wstring(*code));
        expect_no_main_window(c, watch);
        expect_nothing_started(c, "(missing)");
    });
    // Here the folder is known, yet the start-up stopped before its backup step.
    run_row(L"settings folder is a plain file, folder known", [&] {
        reset_machine(c.game);
        lay_out_game(c.paths, c.game);
        const std::string plain = "a plain file where the settings folder belongs";
        make_folders(app_data());
        write_file(settings_dir(), plain);
        set_install_dir(c.game);
        Launcher launcher(c.paths.launcher, L"--play pr --windowed");
        WindowWatch watch(launcher);
        HWND box = watch.wait_message_box();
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
        c.check.equal_bytes(L"the stock archive is untouched", kStock, file_or_missing(stock_archive(c)));
        c.check.equal_bytes(L"the plain file is left as it was", plain, file_or_missing(settings_dir()));
        DeleteFileW(settings_dir().c_str());
    });
}

const wchar_t kBadLead[] = L"Varnhold cannot follow its command line, so it starts nothing.\r\n\r\n";
const wchar_t kBadTail[] =
    L"\r\n\r\nUsage:\r\nVarnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] "
    L"[--play-now] [--port N]\r\nVarnhold.exe --help explains each option.";
const wchar_t kValidTargets[] = L"Valid targets: bf2, sf, pr, fh2, opk2, sandbox.";

// A command line that cannot be followed: one error box naming the problem and the valid
// values, exit code 2, and nothing else: no start-up, no game, no file touched.
void case_command_line_bad(Context& c) {
    struct Row {
        const wchar_t* name;
        const wchar_t* arguments;
        const wchar_t* problem;
        const wchar_t* valid;
    };
    const Row rows[] = {
        {L"unknown target", L"--play bf3 --windowed", L"\"bf3\" is not a target of --play.", kValidTargets},
        {L"a resolution this screen does not offer", L"--play bf2 --resolution 1920x1080",
         L"\"1920x1080\" is not a resolution the window offers on this screen.",
         L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050."},
        {L"a port of six digits", L"--play pr --port 123456", L"\"123456\" is not a port number.",
         L"A port number is 1 to 5 digits (0 to 9), such as 16567."},
        {L"a missing value", L"--play", L"--play needs a target after it.", kValidTargets},
        {L"an unknown option", L"--play bf2 --fullscreen", L"Varnhold does not know the argument \"--fullscreen\".",
         L"Valid options: --play, --resolution, --windowed, --no-intro, --multi, --play-now, --port, --help, /?."},
        {L"a quoted argument is one argument", L"\"--play bf2\"",
         L"Varnhold does not know the argument \"--play bf2\".",
         L"Valid options: --play, --resolution, --windowed, --no-intro, --multi, --play-now, --port, --help, /?."},
        {L"options without --play", L"--windowed --multi",
         L"--windowed is given without --play TARGET, so there is nothing to start.", kValidTargets},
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
            c.check.equal(L"windows seen", L"message box", watch.seen_text());
            expect_nothing_started(c, stored);
        });
    }
}

// --help and /? show the usage, with the resolutions of this screen, and end with code 0.
void case_command_line_help(Context& c) {
    for (const wchar_t* arguments : {L"--help", L"/?", L"--play bf2 --help"}) {
        run_row(arguments, [&] {
            reset_machine(c.game);
            lay_out_game(c.paths, c.game);
            Launcher launcher(c.paths.launcher, arguments);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"a box appears", L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.equal(L"box caption", L"Varnhold", text_of(box));
            for (const wchar_t* part :
                 {L"Usage:\r\nVarnhold.exe --play TARGET [--resolution WxH] [--windowed] [--no-intro] [--multi] "
                  L"[--play-now] [--port N]\r\n",
                  L"  sandbox\tSandbox\r\n",
                  L"Valid resolutions on this screen (1680x1050): 800x600, 1024x768, 1280x1024, 1440x900, 1680x1050.",
                  L"  --windowed\t+fullscreen 0 (windowed mode)\r\n", L"  --port N\t+port"})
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

// ---------------------------------------------------------------------------------------
// The case table

// ---------------------------------------------------------------------------------------
// Cases: a window whole on a small screen

RECT window_rect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

std::wstring rect_text(const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"-" + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
}

bool lies_inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The work area of the monitor a window is on (Wine under Xvfb: one monitor, no taskbar).
RECT work_area_of(HWND h) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

void expect_centred_inside(Context& c, const std::wstring& what, HWND h) {
    const RECT work = work_area_of(h);
    const RECT r = window_rect(h);
    const std::wstring detail = L"window " + rect_text(r) + L", work area " + rect_text(work);
    c.check.that(lies_inside(work, r), what + L" lies whole inside the work area", detail);
    const int dx = (r.left + r.right) - (work.left + work.right);
    const int dy = (r.top + r.bottom) - (work.top + work.bottom);
    c.check.that(std::abs(dx) <= 2 && std::abs(dy) <= 2, what + L" is centred on the work area", detail);
}

// 1366x768 at 120 pixels per inch: the folded window opens centred; unfolded it grows by
// 173 designed pixels, which from the centre would run below the screen, so it moves up as
// far as needed and no further; folded again it stays whole. Its dialogs open centred.
void case_small_screen_window_whole(Context& c) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    c.check.note(L"work area " + rect_text(work_area_of(s.main)));
    expect_centred_inside(c, L"the folded main window", s.main);

    const RECT folded = window_rect(s.main);
    unfold(c, s.main);
    const RECT work = work_area_of(s.main);
    wait_until(3000, [&] { return lies_inside(work, window_rect(s.main)); });
    const RECT unfolded = window_rect(s.main);
    const std::wstring detail = L"window " + rect_text(unfolded) + L", work area " + rect_text(work);
    c.check.that(unfolded.bottom <= work.bottom, L"the unfolded window's bottom edge is on the screen", detail);
    c.check.that(lies_inside(work, unfolded), L"the unfolded window lies whole inside the work area", detail);
    c.check.equal(L"the unfolded window keeps its left edge", folded.left, unfolded.left);
    const bool fits_below = folded.top + (unfolded.bottom - unfolded.top) <= work.bottom;
    c.check.equal(L"the unfolded window moves up only as far as needed",
                  fits_below ? folded.top : work.bottom - (unfolded.bottom - unfolded.top), unfolded.top);

    click_area(s.main, kImage3);
    HWND about = s.watch->wait_class(ids::kAboutClass);
    c.check.require(about != nullptr, L"the about box opens");
    expect_centred_inside(c, L"the about box", about);
    PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    c.check.require(wait_until(kWindowWait, [about] { return gone(about); }), L"the about box closes");

    click_area(s.main, kToggle);
    c.check.that(wait_until(5000, [&] { return client_size(s.main).cy == px(253); }), L"the window folds again");
    c.check.that(lies_inside(work, window_rect(s.main)), L"the folded-again window lies whole inside the work area",
                 L"window " + rect_text(window_rect(s.main)));
    close_main_window(c, *s.launcher, s.main);
}

struct Case {
    const wchar_t* name;
    int width, height;  // the screen the case is written for
    void (*run)(Context&);
    int dpi = 96;       // and its pixel density
};

const Case kCases[] = {
    {L"startup.registry_first_run", 1680, 1050, case_registry_first_run},
    {L"startup.registry_replaces_stored_folder", 1680, 1050, case_registry_replaces_stored_folder},
    {L"startup.stored_folder", 1680, 1050, case_stored_folder},
    {L"startup.no_folder_cancel", 1680, 1050, case_no_folder_cancel},
    {L"startup.no_folder_choose", 1680, 1050, case_no_folder_choose},
    {L"startup.short_settings_file", 1680, 1050, case_short_settings_file},
    {L"startup.settings_file_locked", 1680, 1050, case_settings_file_locked},
    {L"startup.settings_folder_is_file", 1680, 1050, case_settings_folder_is_file},
    {L"startup.settings_file_read_only", 1680, 1050, case_settings_file_read_only},
    {L"startup.registry_wrong_type", 1680, 1050, case_registry_wrong_type},
    {L"startup.long_registry_folder", 1680, 1050, case_long_registry_folder},
    {L"startup.registry_folder_forms", 1680, 1050, case_registry_folder_forms},
    {L"launch.tiles", 1680, 1050, case_tiles},
    {L"launch.backup_made_once", 1680, 1050, case_backup_made_once},
    {L"launch.no_backup_folder", 1680, 1050, case_no_backup_folder},
    {L"launch.options", 1680, 1050, case_options},
    {L"launch.port_paste", 1680, 1050, case_port_paste},
    {L"launch.missing_program", 1680, 1050, case_missing_program},
    {L"launch.folder_with_spaces", 1680, 1050, case_folder_with_spaces},
    {L"launch.folder_trailing_backslash", 1680, 1050, case_folder_trailing_backslash},
    {L"launch.mod_without_archive", 1680, 1050, case_mod_without_archive},
    {L"launch.archive_locked", 1680, 1050, case_archive_locked},
    {L"launch.archive_copy_denied", 1680, 1050, case_archive_copy_denied},
    {L"fold.toggle", 1680, 1050, case_fold_toggle},
    {L"language.dialog_comes_first", 1680, 1050, case_dialog_comes_first},
    {L"language.italian_keeps_path", 1680, 1050, case_italian_keeps_path},
    {L"language.italian_texts", 1680, 1050, case_italian_texts},
    {L"language.english_texts", 1680, 1050, case_english_texts},
    {L"language.about_box", 1680, 1050, case_about_box},
    {L"language.dialog_closed", 1680, 1050, case_dialog_closed},
    {L"language.typed_text_stores_en", 1680, 1050, case_typed_text_stores_en},
    {L"screen.1680x1050", 1680, 1050, case_screen_1680x1050},
    {L"screen.1280x800", 1280, 800, case_screen_1280x800},
    {L"screen.native_choice", 1280, 800, case_native_choice},
    {L"screen.1024x768", 1024, 768, case_screen_1024x768},
    {L"screen.disabled_item_not_chosen", 1024, 768, case_disabled_item_not_chosen},
    {L"screen.144dpi", 1680, 1050, case_high_dpi, 144},
    {L"cmdline.play", 1680, 1050, case_command_line_play},
    {L"cmdline.first_run", 1680, 1050, case_command_line_first_run},
    {L"cmdline.startup_error", 1680, 1050, case_command_line_startup_error},
    {L"cmdline.bad", 1680, 1050, case_command_line_bad},
    {L"cmdline.help", 1680, 1050, case_command_line_help},
    {L"screen.window_whole_1366x768_120dpi", 1366, 768, case_small_screen_window_whole, 120},
    {L"startup.wrong_type_tile_starts_nothing", 1680, 1050, case_wrong_type_tile_starts_nothing},
    {L"launch.disk_full_copy", 1680, 1050, case_disk_full_copy},
    {L"launch.archive_read_only", 1680, 1050, case_archive_read_only},
};

// The density the system gives the screen (this program asks as one that handles any
// density, so it is told the truth, and sees the launcher's windows in real pixels).
int system_dpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi;
}

// Without this, under a density above 96 the system would show this program scaled
// positions and sizes of the launcher's windows, and scale its clicks.
void become_dpi_aware() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    auto set_context = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, as the launcher's own manifest asks.
    if (set_context && set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
    SetProcessDPIAware();
}

int run_case(const Case& cs, const Paths& paths) {
    Context c;
    c.paths = paths;
    say(std::wstring(L"CASE ") + cs.name);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (w != cs.width || h != cs.height) {
        say(L"FAIL the screen is " + std::to_wstring(w) + L"x" + std::to_wstring(h) + L", the case needs " +
            std::to_wstring(cs.width) + L"x" + std::to_wstring(cs.height));
        return 1;
    }
    const int dpi = system_dpi();
    if (dpi != cs.dpi) {
        say(L"FAIL the screen has " + std::to_wstring(dpi) + L" pixels per inch, the case needs " +
            std::to_wstring(cs.dpi));
        return 1;
    }
    g_dpi = cs.dpi;
    if (!file_exists(paths.launcher) || !file_exists(paths.stub)) {
        say(L"FAIL missing program: " + (file_exists(paths.launcher) ? paths.stub : paths.launcher));
        return 1;
    }
    reset_machine(c.game);
    park_pointer();
    try {
        cs.run(c);
    } catch (const Abort&) {
        say(L"     (case stopped here)");
    }
    reset_machine(c.game);
    say(std::wstring(L"RESULT ") + cs.name + (c.check.failures() ? L": FAIL (" + std::to_wstring(c.check.failures()) +
                                                                        L" failed checks)"
                                                                  : L": PASS"));
    return c.check.failures() ? 1 : 0;
}

// The build registers the cases by name; a case missing there would never run, a name
// missing here would always fail. `registered` is the build's list, comma-separated.
int check_case_list(const std::wstring& registered) {
    std::set<std::wstring> names;
    for (std::size_t at = 0; at <= registered.size();) {
        std::size_t end = registered.find(L',', at);
        if (end == std::wstring::npos) end = registered.size();
        if (end > at) names.insert(registered.substr(at, end - at));
        at = end + 1;
    }
    Check check;
    for (const Case& cs : kCases)
        check.that(names.erase(cs.name) == 1, std::wstring(L"case ") + cs.name + L" is registered with ctest");
    for (const auto& extra : names) check.that(false, L"registered case " + extra + L" exists in the driver");
    return check.failures() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Helpers for the demo script

// Waits for the launcher's windows by class (the demo starts it, not this program),
// answers the language dialog with English and clicks the stock game's tile.
int demo_click() {
    Deadline deadline(60000);
    for (;;) {
        if (HWND dialog = FindWindowW(ids::kLanguageClass, nullptr); dialog && IsWindowVisible(dialog)) {
            if (HWND ok = control(dialog, ids::Form2Button1)) click_control(ok);
            wait_until(10000, [dialog] { return gone(dialog); });
        }
        HWND main = FindWindowW(ids::kMainClass, nullptr);
        if (main && IsWindowVisible(main)) {
            click_area(main, kImage10);
            return 0;
        }
        if (deadline.passed()) {
            say(L"demo: the launcher's window did not appear");
            return 1;
        }
        Sleep(100);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    become_dpi_aware();
    Paths paths;
    paths.launcher = this_program_folder() + L"\\Varnhold.exe";
    paths.stub = this_program_folder() + L"\\stub_game.exe";
    std::vector<std::wstring> rest;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--exe" && i + 1 < argc) paths.launcher = windows_path(argv[++i]);
        else if (a == L"--stub" && i + 1 < argc) paths.stub = windows_path(argv[++i]);
        else if (a == L"--row" && i + 1 < argc) g_row_filter = argv[++i];
        else if (a == L"--verbose") g_verbose = true;
        else rest.push_back(a);
    }
    if (rest.empty()) {
        say(L"usage: e2e_driver.exe [--exe PATH] [--stub PATH] <case> | --list | layout <folder> | "
            L"register <folder> | demo-click");
        return 2;
    }
    const std::wstring& command = rest[0];
    try {
        if (command == L"--list") {
            for (const Case& cs : kCases) say(cs.name);
            return 0;
        }
        if (command == L"--check-list" && rest.size() == 2) return check_case_list(rest[1]);
        if (command == L"layout" && rest.size() == 2) {
            lay_out_game(paths, windows_path(rest[1]));
            return 0;
        }
        if (command == L"register" && rest.size() == 2) {
            set_install_dir(windows_path(rest[1]));
            return 0;
        }
        if (command == L"demo-click") return demo_click();
    } catch (const Abort&) {
        return 1;
    }
    for (const Case& cs : kCases)
        if (command == cs.name) return run_case(cs, paths);
    say(L"FAIL unknown case " + command);
    return 2;
}

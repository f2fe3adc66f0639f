#include "tests/e2e/machine.h"

#include <shlobj.h>
#include <wincrypt.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cwctype>

#include "tests/support/check.h"
#include "tests/support/utf8.h"

namespace varnhold::e2e {

std::wstring lower(std::wstring text) {
    for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// The snapshot is a copy taken at one moment, so modules loaded later are not in it. If it cannot
// be taken the map is empty, and of two modules with the same file name the later one stays.
std::map<std::wstring, std::wstring> loaded_modules(DWORD pid) {
    std::map<std::wstring, std::wstring> modules;
    const ScopedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    if (!snapshot) return modules;
    MODULEENTRY32W entry{};
    // Module32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry))
        modules[lower(entry.szModule)] = entry.szExePath;
    return modules;
}

bool is_common_controls_6(const std::wstring& path) {
    const std::wstring p = lower(path);
    // In the store's folder names the version follows the assembly name and a key token, so it is
    // looked for separately. The dot in "_6." keeps a token that merely begins with 6 from
    // matching.
    return p.find(L"\\winsxs\\") != std::wstring::npos &&
           p.find(L"microsoft.windows.common-controls_") != std::wstring::npos && p.find(L"_6.") != std::wstring::npos;
}

using namespace varnhold::testing;

// ---------------------------------------------------------------------------------------
// Files

namespace {
// Beyond MAX_PATH the file functions need the extended-length form, which takes the path as
// written: a run of backslashes (a folder given with its trailing one) becomes one first.
std::wstring long_path(const std::wstring& path) {
    // The limit is below MAX_PATH because CreateDirectoryW already refuses plain paths from 248
    // characters on. The extended form is not normalised by Windows, so a long path must come in
    // absolute and with backslashes.
    if (path.size() < 240 || path.rfind(L"\\\\?\\", 0) == 0) return path;
    std::wstring out = L"\\\\?\\";
    // The size test stops the prefix's own last backslash from counting as the start of a run. The
    // tail of a long path such as \a\\b comes out as \a\b.
    for (const wchar_t ch : path)
        if (!(ch == L'\\' && !out.empty() && out.back() == L'\\' && out.size() > 4)) out += ch;
    return out;
}
}  // namespace

bool file_exists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(long_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool folder_exists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(long_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> read_file(const std::wstring& path) {
    // Sharing both reads and writes lets a file be read while another program still has it open
    // for writing. An empty file gives an empty string, and only a failed open gives nullopt.
    const ScopedFile h(CreateFileW(long_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return std::nullopt;
    std::string data;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h.get(), buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
    return data;
}

std::string file_or_missing(const std::wstring& path) {
    return read_file(path).value_or(std::string("(missing)"));
}

void write_file(const std::wstring& path, const std::string& data) {
    // CREATE_ALWAYS drops any earlier content, but the folder must exist already.
    const ScopedFile h(CreateFileW(long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
        say(L"ERROR cannot create " + path);
        throw Abort{};
    }
    DWORD written = 0;
    WriteFile(h.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

void make_folders(const std::wstring& path) {
    // Starting at 3 skips the drive root. For C:\a\b the prefixes are C:\a at i = 4 and C:\a\b at
    // i = 6, parents first; a folder that exists already just makes its call fail, which is
    // harmless.
    for (std::size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\') CreateDirectoryW(long_path(path.substr(0, i)).c_str(), nullptr);
}

void delete_tree(const std::wstring& path) {
    const std::wstring p = long_path(path);
    const DWORD a = GetFileAttributesW(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return;
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        // DeleteFileW refuses a read-only file, so the attributes are cleared first.
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(p.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(long_path(path + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            // Following "." or ".." would recurse without end or climb out of the tree. The
            // recursion passes the plain path on, and each level applies long_path for itself.
            if (name != L"." && name != L"..") delete_tree(path + L"\\" + name);
        } while (FindNextFileW(find, &fd));
        // The search handle is closed before the folder is removed, since an open one can keep the
        // folder in place. RemoveDirectoryW also needs it empty, so the children go first.
        FindClose(find);
    }
    RemoveDirectoryW(p.c_str());
}

// A share mode of 0 is what shuts others out. The file must exist already, and an open that fails
// shows only through held().
HeldFile::HeldFile(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

// The result has no trailing backslash; a path without any backslash comes back whole, because
// substr then runs to the end.
std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring windows_path(std::wstring path) {
    // Only a leading slash marks a Unix path: /tmp/x becomes Z:\tmp\x, and anything else is
    // returned unchanged.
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
// The game's registry value

const wchar_t kGameKey[] = L"SOFTWARE\\Electronic Arts\\EA Games\\battlefield 2";
// Where the game's 32-bit installer writes: the 32-bit view of HKLM\SOFTWARE. The same for
// every build of the driver, so the 64-bit stand-in of the launcher finds the value only if it
// reads that view as the players' 32-bit exe does.
constexpr REGSAM kInstallerView = KEY_WOW64_32KEY;

void set_install_dir_raw(DWORD type, const void* data, DWORD bytes) {
    HKEY raw = nullptr;
    // This opens the key if it exists and creates it otherwise. Writing under HKLM needs
    // administrator rights.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS | kInstallerView, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        say(L"ERROR cannot create the game's registry key");
        throw Abort{};
    }
    const ScopedKey key(raw);
    const LSTATUS status = RegSetValueExW(key.get(), L"InstallDir", 0, type, static_cast<const BYTE*>(data), bytes);
    if (status != ERROR_SUCCESS) {
        say(L"ERROR cannot store InstallDir (error " + std::to_wstring(status) + L")");
        throw Abort{};
    }
}

void set_install_dir(const std::wstring& folder) {
    // The size is in bytes and includes the terminating NUL: a folder of 6 characters is stored as
    // (6 + 1) * 2 = 14 bytes.
    set_install_dir_raw(REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

std::optional<std::pair<DWORD, DWORD>> install_dir_shape() {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_QUERY_VALUE | kInstallerView, &raw) != ERROR_SUCCESS) return std::nullopt;
    const ScopedKey key(raw);
    DWORD type = 0, bytes = 0;
    // With no data buffer the call succeeds and fills in just the type and size, so a value of any
    // type or length can be examined.
    const LSTATUS status = RegQueryValueExW(key.get(), L"InstallDir", nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, bytes);
}

void remove_install_dir() {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_ALL_ACCESS | kInstallerView, &raw) == ERROR_SUCCESS) {
        const ScopedKey key(raw);
        // Only the value goes; the key stays.
        RegDeleteValueW(key.get(), L"InstallDir");
    }
}

// ---------------------------------------------------------------------------------------
// The settings file

std::wstring app_data() {
    wchar_t buf[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}
std::wstring settings_dir() { return app_data() + L"\\Varnhold"; }
std::wstring settings_file() { return settings_dir() + L"\\settings.ini"; }

std::string record(const std::string& path, const std::string& language, char path_filler) {
    // For the path C:\BF2 and language EN, byte 0 is 6, bytes 1 to 6 hold the path, 7 to 100 the
    // filler, byte 101 is 2 and 102 to 103 hold EN. The path must fit in 100 bytes and the
    // language in 2, or the fields run over.
    std::string r(104, '\0');
    r[0] = static_cast<char>(path.size());
    for (std::size_t i = 1; i <= 100; ++i) r[i] = path_filler;
    r.replace(1, path.size(), path);
    r[101] = static_cast<char>(language.size());
    r.replace(102, language.size(), language);
    return r;
}

void write_settings(const std::string& bytes) {
    // write_file does not create folders, so this comes first.
    make_folders(settings_dir());
    write_file(settings_file(), bytes);
}

// Each character is cut down to one byte, so this suits ASCII text alone.
std::string narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }
std::string settings_bytes() { return read_file(settings_file()).value_or(std::string()); }

// ---------------------------------------------------------------------------------------
// The game folder

const char kStock[] = "STOCK";
const char kBackup[] = "BACKUP";
const char kPrArchive[] = "PR";
const char kFh2Archive[] = "FH2";
const char kOpk2Archive[] = "OPK2";

void copy_stub(const Paths& paths, const std::wstring& to) {
    if (!CopyFileW(paths.stub.c_str(), long_path(to).c_str(), FALSE)) {
        say(L"ERROR cannot copy the stub " + paths.stub + L" to " + to);
        throw Abort{};
    }
}

void lay_out_game(const Paths& paths, const std::wstring& game, const Layout& layout) {
    // Clearing the old tree first keeps leftovers of an earlier layout out of this one. The
    // folders must then exist before the stubs and archives are put in them.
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
    // Without the shaders folder, layout.backup is ignored.
    if (layout.shaders_folder) {
        make_folders(game + L"\\mods\\bf2\\shaders");
        if (layout.backup) write_file(game + L"\\mods\\bf2\\shaders\\shaders_client.zip", layout.backup);
    }
}

void reset_machine(const std::wstring& game) {
    // delete_tree reports no failure, so programs and held files from the previous case must be
    // finished with before this runs.
    delete_tree(game);
    delete_tree(settings_dir());
    remove_install_dir();
}

// ---------------------------------------------------------------------------------------
// The default profile

std::wstring profiles_folder() {
    wchar_t documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
        say(L"ERROR the prefix has no Documents folder");
        throw Abort{};
    }
    return std::wstring(documents) + L"\\Battlefield 2\\Profiles";
}

namespace {

std::string hex(const BYTE* data, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string protected_password(const std::string& password, const char* entropy) {
    std::string plain = password + '\0';
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    std::string extra = entropy ? entropy : "";
    DATA_BLOB salt{static_cast<DWORD>(extra.size()), reinterpret_cast<BYTE*>(&extra[0])};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Battlefield 2 profile", entropy ? &salt : nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        say(L"ERROR CryptProtectData failed (error " + std::to_wstring(GetLastError()) + L")");
        throw Abort{};
    }
    const ScopedLocal<BYTE> owned(out.pbData);
    return hex(out.pbData, out.cbData);
}

void write_profile(const std::string& nick, const std::string& stored_password) {
    const std::wstring profiles = profiles_folder();
    make_folders(profiles + L"\\0001");
    write_file(profiles + L"\\Global.con", "GlobalSettings.setDefaultUser \"0001\"\r\nGlobalSettings.setNamePrefix \"\"\r\n");
    write_file(profiles + L"\\0001\\Profile.con",
               "LocalProfile.setName \"" + nick + "\"\r\nLocalProfile.setNick \"" + nick +
                   "\"\r\nLocalProfile.setGamespyNick \"" + nick + "\"\r\nLocalProfile.setPassword \"" +
                   stored_password + "\"\r\nLocalProfile.setNumTimesLoggedIn 3\r\n");
}

void remove_profiles() { delete_tree(folder_of(profiles_folder())); }

// ---------------------------------------------------------------------------------------
// The stub game's log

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
            if (line.rfind("clock_ms=", 0) == 0) current.clock_ms = std::strtoull(line.c_str() + 9, nullptr, 10);
        }
    }
    return starts;
}

}  // namespace varnhold::e2e

#pragma once
// The machine a case runs on, set up and read back: files and folders, the game's registry
// value, the settings file, the stand-in game folder and the stub game's log.
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/win32_handles.h"

namespace varnhold::e2e {

// ---------------------------------------------------------------------------------------
// Processes

// The DLLs a process has loaded: their full paths by lower-case file name.
std::map<std::wstring, std::wstring> loaded_modules(DWORD pid);
std::wstring lower(std::wstring text);
// The path is comctl32 version 6 from the system's side-by-side store, which brings the
// visual styles the manifest asks for (any other comctl32 draws the old controls).
bool is_common_controls_6(const std::wstring& path);

// ---------------------------------------------------------------------------------------
// Files

bool file_exists(const std::wstring& path);
bool folder_exists(const std::wstring& path);
std::optional<std::string> read_file(const std::wstring& path);
// The file's bytes, or "(missing)".
std::string file_or_missing(const std::wstring& path);
// Throws Abort when the file cannot be made.
void write_file(const std::wstring& path, const std::string& data);
void make_folders(const std::wstring& path);
void delete_tree(const std::wstring& path);

// A file another program holds open with no sharing at all, for as long as this lives:
// every other open of it fails with a sharing violation.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path);
    bool held() const { return handle_.valid(); }
    void release() { handle_.reset(); }

private:
    ScopedFile handle_;
};

std::wstring folder_of(const std::wstring& path);
// Unix paths from the build (ctest passes them) name Wine's Z: drive.
std::wstring windows_path(std::wstring path);
std::wstring this_program_folder();

// ---------------------------------------------------------------------------------------
// The game's registry value

extern const wchar_t kGameKey[];

void set_install_dir(const std::wstring& folder);
// Stores InstallDir exactly as given: any type, and a byte count that may leave out the
// terminating NUL (as a careless installer might).
void set_install_dir_raw(DWORD type, const void* data, DWORD bytes);
// The type and byte count InstallDir has in the registry now (to confirm a case's setup).
std::optional<std::pair<DWORD, DWORD>> install_dir_shape();
void remove_install_dir();

// ---------------------------------------------------------------------------------------
// The settings file

std::wstring app_data();
std::wstring settings_dir();
std::wstring settings_file();
// The 104-byte record: Path length, 100 ANSI bytes, Language length, 2 bytes.
std::string record(const std::string& path, const std::string& language, char path_filler = '\0');
void write_settings(const std::string& bytes);
// The settings file's bytes, empty when there is none.
std::string settings_bytes();
std::string narrow(const std::wstring& ascii);

// ---------------------------------------------------------------------------------------
// The game folder

struct Paths {
    std::wstring launcher;
    std::wstring stub;
};

// Distinguishable archive contents, so a copy shows which archive it came from.
extern const char kStock[];
extern const char kBackup[];
extern const char kPrArchive[];
extern const char kFh2Archive[];
extern const char kOpk2Archive[];

struct Layout {
    bool shaders_folder = true;         // mods\bf2\shaders exists (the backup can be made)
    const char* backup = nullptr;       // an existing backup's content
    bool bf2 = true;                    // bf2.exe present
};

// Copies the stub game to `to`; throws Abort when it cannot.
void copy_stub(const Paths& paths, const std::wstring& to);

// The stub copied in as bf2.exe, fh2.exe and mods\pr\pr.exe, and the archives.
void lay_out_game(const Paths& paths, const std::wstring& game, const Layout& layout = {});

// Every case starts from nothing: no game folder, no settings, no registry value.
void reset_machine(const std::wstring& game);

// ---------------------------------------------------------------------------------------
// The default profile, as the game keeps it in the Documents folder

// Documents\Battlefield 2\Profiles; throws Abort when the prefix has no Documents folder.
std::wstring profiles_folder();
// The password as the game stores it: its text and a NUL, protected for this user (with
// `entropy`, another program's secret that the game does not know, when given), in hex.
std::string protected_password(const std::string& password, const char* entropy = nullptr);
// Profile 0001, the default one, with this nick and stored password.
void write_profile(const std::string& nick, const std::string& stored_password);
void remove_profiles();

// ---------------------------------------------------------------------------------------
// The stub game's log

struct StubStart {
    std::wstring cmdline, args, cwd, module;
    std::uint64_t clock_ms = 0;  // when it started, on the system's clock (clock_ms())
};

std::vector<StubStart> read_stub_log(const std::wstring& path);

}  // namespace varnhold::e2e

#pragma once
// The narrow interfaces through which the core reaches the operating system. core/'s own
// files (these ports, errors, language, text, windows_path, wipe) are what every room of
// the core uses: game/, join/, servers/ and command_line/, each seeing only those below it.
// win32/ carries them out for real; tests/unit/fakes.h records what is asked of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnhold {

// An open settings file. Every call is checked: a failing call throws SettingsIoError
// with the system's code. The destructor closes a file still open (without throwing), so
// an error part-way through an operation never leaks the handle.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    // Bytes actually read; fewer than `size` at end of file.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
    // Bytes actually written.
    virtual std::size_t write(const void* buffer, std::size_t size) = 0;
    virtual void seek(std::uint64_t offset) = 0;
    // Makes what was written reach the disk before the call returns, so that a power cut
    // after it cannot leave the file short.
    virtual void flush() = 0;
    virtual void close() = 0;
};

// How a copy ended. Only the causes a player can do something about are told apart; every
// other failure (a missing source, a file held open by another program) is Failed.
enum class CopyResult { Copied, ReadOnly, AccessDenied, DiskFull, Failed };

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool file_exists(const std::wstring& path) = 0;
    // One level only; every failure (an existing folder included) is ignored by callers.
    virtual bool create_folder(const std::wstring& path) = 0;
    // Read and write, never creates, shared for reading and writing with other programs.
    virtual std::unique_ptr<RecordFile> open_existing(const std::wstring& path) = 0;
    // Creates an empty file with normal attributes, replacing any file of that name.
    virtual std::unique_ptr<RecordFile> create(const std::wstring& path) = 0;
    // Puts the file `from` in the place of `to` in one step (a rename within one folder),
    // replacing an existing `to`. Throws SettingsIoError.
    virtual void replace_file(const std::wstring& from, const std::wstring& to) = 0;
    // Deletes a file; a missing file, or one that cannot be deleted, is left as it is.
    virtual void delete_file(const std::wstring& path) = 0;
    // Replaces an existing destination in one step (see replace_by_copy), creates no
    // folders. A failed copy leaves the destination as it was.
    virtual CopyResult copy_file(const std::wstring& from, const std::wstring& to) = 0;
    virtual bool folder_exists(const std::wstring& path) = 0;
    // A small file of another program's, read whole for reading only and shared with every
    // other program; nullopt when it is missing, cannot be read or is over `limit` bytes.
    virtual std::optional<std::string> read_small_file(const std::wstring& path, std::size_t limit) = 0;
};

// What a destination holds before a copy replaces it.
struct Destination {
    bool exists = false;
    bool folder = false;
    bool read_only = false;
};

// The single steps of a copy that never leaves its destination half-written; the file
// system port carries them out for real and hands them to replace_by_copy.
class CopySteps {
public:
    virtual ~CopySteps() = default;
    virtual Destination inspect(const std::wstring& path) = 0;
    // Copies content and attributes into a new file, replacing one of that name.
    virtual CopyResult copy(const std::wstring& from, const std::wstring& to) = 0;
    // Makes a finished copy ready to take its destination's place: writable (a read-only
    // source makes a read-only copy, which would then refuse every later copy over it) and
    // flushed to the disk (a rename can reach the disk before the data it names).
    virtual CopyResult seal(const std::wstring& path) = 0;
    // Puts `from` in the place of `to` in one step, replacing an existing `to`.
    virtual CopyResult replace(const std::wstring& from, const std::wstring& to) = 0;
    // Deletes a file, read-only or not; a missing file is no error.
    virtual void remove(const std::wstring& path) = 0;
};

struct RegistryRead {
    enum class Kind { Missing, String, WrongType };
    Kind kind = Kind::Missing;
    std::wstring text;       // String: up to the first NUL, not expanded
    std::uint32_t type = 0;  // WrongType: the registry type found
    // String: stored as an expandable string (REG_EXPAND_SZ), whose %NAME% parts its
    // reader replaces; given back with the same type, it means what it meant.
    bool expandable = false;
};

class Registry {
public:
    virtual ~Registry() = default;
    // HKEY_LOCAL_MACHINE, opened for reading only and never created.
    virtual RegistryRead read_machine_string(const std::wstring& key, const std::wstring& value) = 0;

    // HKEY_CURRENT_USER\Software\Classes\`key`: the one place the launcher writes, and only
    // for the links it handles. An empty `value` is the key's default value. Writing creates
    // the key; removing a value or a key that is not there is no failure.
    virtual RegistryRead read_user_class(const std::wstring& key, const std::wstring& value) = 0;
    virtual bool write_user_class(const std::wstring& key, const std::wstring& value, const std::wstring& text) = 0;
    // The same, as an expandable string (REG_EXPAND_SZ).
    virtual bool write_user_class_expandable(const std::wstring& key, const std::wstring& value,
                                             const std::wstring& text) = 0;
    virtual bool delete_user_class_value(const std::wstring& key, const std::wstring& value) = 0;
    // The key with everything below it.
    virtual bool delete_user_class_tree(const std::wstring& key) = 0;
};

// The system's ANSI code page.
class AnsiCodec {
public:
    virtual ~AnsiCodec() = default;
    // `lossy` is set when a character had to be replaced by the default character.
    virtual std::string encode(const std::wstring& text, bool* lossy) = 0;
    virtual std::wstring decode(const std::string& bytes) = 0;
    // True for the first byte of a double-byte character. Knows only the double-byte code
    // pages: under UTF-8 it is false for every byte.
    virtual bool is_lead_byte(unsigned char byte) = 0;
    // The code page's number (65001 for UTF-8).
    virtual std::uint32_t code_page() = 0;
};

enum class MessageKind { Warning, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal box with a single OK button.
    virtual void message_box(const std::wstring& text, MessageKind kind) = 0;
    // Modal shell folder browser; nullopt when the user cancels.
    virtual std::optional<std::wstring> browse_for_folder(const std::wstring& prompt) = 0;
};

struct ShellResult {
    bool started = false;
    std::uint32_t error = 0;  // system error code when not started
};

// Everything else the process asks of the system.
class System {
public:
    virtual ~System() = default;
    // Roaming application-data folder; empty when the shell cannot tell.
    virtual std::wstring roaming_app_data() = 0;
    virtual ShellResult shell_open(const std::wstring& file, const std::wstring& parameters,
                                   const std::wstring& directory) = 0;
    // Primary screen in physical pixels.
    virtual int screen_width() = 0;
    virtual int screen_height() = 0;
    // Ends the process at once. Fakes return, so callers return right after calling it.
    virtual void exit_process(int code) = 0;
    // Human-readable text for a system error code (used in messages).
    virtual std::wstring error_text(std::uint32_t code) = 0;
    // The player's Documents folder; empty when the shell cannot tell.
    virtual std::wstring documents_folder() = 0;
    // Data that the system's data protection (DPAPI) protected for this Windows user with
    // `purpose` as its extra secret (empty: none), as it was before; nullopt when it cannot
    // be unprotected here, or was protected with another purpose.
    virtual std::optional<std::string> unprotect_for_user(const std::string& protected_data,
                                                          const std::string& purpose) = 0;
    // `data` protected by the system's data protection (DPAPI) for this Windows user only,
    // with `purpose` as its extra secret and `description` stored beside it: bytes that only
    // unprotect_for_user with the same purpose, run by the same user, turns back; nullopt
    // when the system cannot protect it.
    virtual std::optional<std::string> protect_for_user(const std::string& data, const std::string& purpose,
                                                        const std::wstring& description) = 0;
    // Whether a process of this user runs the program at `path` (a full path).
    virtual bool program_running(const std::wstring& path) = 0;
    // The first of `paths` (full paths) that a process of this user runs; paths.size() when
    // none. One look at the processes for all of them, where the system allows it.
    virtual std::size_t first_program_running(const std::vector<std::wstring>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (program_running(paths[i])) return i;
        return paths.size();
    }
    // This program's own full path.
    virtual std::wstring own_program_path() = 0;
};

struct Ports {
    FileSystem& files;
    Registry& registry;
    AnsiCodec& ansi;
    Dialogs& dialogs;
    System& system;
};

}  // namespace varnhold

#pragma once
// In-memory stand-ins for the ports. Each fake records what the core asked of it, both in
// its own list and in one journal shared by all of them, so a test can check the order of
// calls across ports (settings file, registry, dialogs, shell, main window).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/game/launcher_state.h"
#include "core/ports.h"

namespace varnhold::testing {

using Journal = std::vector<std::wstring>;

// A 104-byte record laid out by hand: length byte at 0, path bytes from 1 (the rest of the
// 100-byte field filled with `path_fill`), language length at 101, language bytes at 102.
std::string make_record(std::uint8_t path_length, const std::string& path, std::uint8_t language_length,
                        const std::string& language, char path_fill = '\0');

enum class FileOp { CreateFolder, OpenExisting, Create, Read, Write, Seek, Flush, Close, Replace };

class FakeFileSystem : public FileSystem {
public:
    explicit FakeFileSystem(Journal* journal = nullptr) : journal_(journal) {}

    // Paths are compared as Windows compares them for our purposes: a run of backslashes
    // counts as one ("D:\\mods" and "D:\mods" are the same file).
    void add_folder(const std::wstring& path);
    void put_file(const std::wstring& path, const std::string& bytes);
    void remove_file(const std::wstring& path);
    bool has_file(const std::wstring& path) const;
    bool has_folder(const std::wstring& path) const;
    // Contents of a file; empty when it does not exist (check has_file first).
    std::string bytes(const std::wstring& path) const;

    // The next calls of `op` on `path` fail with the system error `code`, once `succeed_first`
    // calls of it have gone through.
    void fail(FileOp op, const std::wstring& path, std::uint32_t code, int succeed_first = 0);
    // Each write to `path` stores at most `limit` bytes (a full disk).
    void limit_writes(const std::wstring& path, std::size_t limit);
    // copy_file with `path` as source or destination reports `result` and copies nothing.
    void refuse_copy(const std::wstring& path, CopyResult result);

    // Every call in order: "file_exists P", "create_folder P", "open_existing P", "create P",
    // "read N", "write N", "seek N", "flush", "close", "replace_file A -> B", "delete_file P",
    // "copy A -> B".
    const std::vector<std::wstring>& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    int open_handles() const { return open_handles_; }

    bool file_exists(const std::wstring& path) override;
    bool create_folder(const std::wstring& path) override;
    std::unique_ptr<RecordFile> open_existing(const std::wstring& path) override;
    std::unique_ptr<RecordFile> create(const std::wstring& path) override;
    // A failure injected for Replace on `to` makes the rename onto it fail.
    void replace_file(const std::wstring& from, const std::wstring& to) override;
    void delete_file(const std::wstring& path) override;
    CopyResult copy_file(const std::wstring& from, const std::wstring& to) override;
    bool folder_exists(const std::wstring& path) override;
    // "read_small_file P"; nullopt for a missing file, one failed with FileOp::Read, or one
    // over the limit.
    std::optional<std::string> read_small_file(const std::wstring& path, std::size_t limit) override;

private:
    friend class FakeRecordFile;
    struct Failure {
        std::uint32_t code;
        int succeed_first;
    };
    static std::wstring key(const std::wstring& path);
    bool parent_exists(const std::wstring& key) const;
    void log(const std::wstring& call);
    // Throws SettingsIoError when a failure is injected for this call.
    void check(FileOp op, const std::wstring& path, const std::wstring& action);

    Journal* journal_;
    std::vector<std::wstring> calls_;
    std::map<std::wstring, std::string> files_;
    std::set<std::wstring> folders_;
    std::map<std::pair<FileOp, std::wstring>, Failure> failures_;
    std::map<std::wstring, std::size_t> write_limits_;
    std::map<std::wstring, CopyResult> refused_copies_;
    int open_handles_ = 0;
};

class FakeRegistry : public Registry {
public:
    explicit FakeRegistry(Journal* journal = nullptr) : journal_(journal) {}
    void set_string(const std::wstring& text) { answer = {RegistryRead::Kind::String, text, 0}; }
    void set_missing() { answer = {}; }
    void set_wrong_type(std::uint32_t type) { answer = {RegistryRead::Kind::WrongType, L"", type}; }

    RegistryRead answer;
    struct Read {
        std::wstring key, value;
    };
    std::vector<Read> reads;

    RegistryRead read_machine_string(const std::wstring& key, const std::wstring& value) override;

    // HKEY_CURRENT_USER\Software\Classes: key (as written, compared in any case) -> value
    // name -> text. Only strings; a key with no values is not kept.
    std::map<std::wstring, std::map<std::wstring, std::wstring>> user_classes;
    // What the machine's classes answer for one key (key and value joined by " / "), before
    // `answer`, which stands for the game's value.
    std::map<std::wstring, std::wstring> machine_classes;
    // The values of `user_classes` stored as expandable strings: "KEY / VALUE", compared in
    // any case.
    std::set<std::wstring> expandable;
    // Every write and delete fails from the `fail_writes_after`th on (0: the first).
    std::optional<int> fail_writes_after;
    std::vector<std::wstring> class_writes;  // "write K / V", "write expandable K / V", "delete K / V",
                                             // "delete tree K"

    RegistryRead read_user_class(const std::wstring& key, const std::wstring& value) override;
    bool write_user_class(const std::wstring& key, const std::wstring& value, const std::wstring& text) override;
    bool write_user_class_expandable(const std::wstring& key, const std::wstring& value,
                                     const std::wstring& text) override;
    bool delete_user_class_value(const std::wstring& key, const std::wstring& value) override;
    bool delete_user_class_tree(const std::wstring& key) override;

private:
    bool may_write(const std::wstring& call);
    bool write_string(const std::wstring& call, const std::wstring& key, const std::wstring& value,
                      const std::wstring& text, bool as_expandable);
    // Forgets the expandable marks of one value, or (`value` null) of a key and its subkeys.
    void forget_expandable(const std::wstring& key, const std::wstring* value);
    Journal* journal_;
};

// Latin1: one byte per character up to U+00FF, anything else becomes '?'.
// ShiftJis: a double-byte code page in miniature: ASCII is one byte, a handful of kanji are
// two bytes with a lead byte in 0x81-0x9F or 0xE0-0xFC (表 has a backslash as its trail
// byte, as in the real code page), anything else becomes '?'.
// Utf8: code page 65001, every character in one to four bytes; a lone surrogate becomes
// U+FFFD. As with the real IsDBCSLeadByte under that code page, no byte is a lead byte.
class FakeAnsiCodec : public AnsiCodec {
public:
    enum class Mode { Latin1, ShiftJis, Utf8 };
    Mode mode = Mode::Latin1;

    std::string encode(const std::wstring& text, bool* lossy) override;
    std::wstring decode(const std::string& bytes) override;
    bool is_lead_byte(unsigned char byte) override;
    std::uint32_t code_page() override;
};

// The steps of a replacing copy over a map of files, each step able to fail on demand.
// Every step is recorded: "inspect P", "copy A -> B", "seal P", "replace A -> B", "remove P".
// Sealing makes the copy writable, as the real step clears the read-only attribute.
class FakeCopySteps : public CopySteps {
public:
    std::map<std::wstring, std::string> files;
    std::set<std::wstring> folders;
    std::set<std::wstring> read_only;
    // The copy step fails with this result after writing `partial_bytes` of the source.
    std::optional<CopyResult> copy_fails;
    std::size_t partial_bytes = 0;
    std::optional<CopyResult> seal_fails;
    std::optional<CopyResult> replace_fails;

    std::vector<std::wstring> steps;

    Destination inspect(const std::wstring& path) override;
    CopyResult copy(const std::wstring& from, const std::wstring& to) override;
    CopyResult seal(const std::wstring& path) override;
    CopyResult replace(const std::wstring& from, const std::wstring& to) override;
    void remove(const std::wstring& path) override;
};

struct ShownMessage {
    std::wstring text;
    MessageKind kind;
};

class FakeDialogs : public Dialogs {
public:
    explicit FakeDialogs(Journal* journal = nullptr) : journal_(journal) {}
    // Answers for the folder browser, in order; nullopt (or none left) is a cancel.
    std::deque<std::optional<std::wstring>> browse_answers;

    std::vector<ShownMessage> messages;
    std::vector<std::wstring> browse_prompts;
    // Runs while each message box is up, as the player might act meanwhile.
    std::function<void()> while_box_open;

    void message_box(const std::wstring& text, MessageKind kind) override;
    std::optional<std::wstring> browse_for_folder(const std::wstring& prompt) override;

private:
    Journal* journal_;
};

struct ShellCall {
    std::wstring file, parameters, directory;
};

class FakeSystem : public System {
public:
    explicit FakeSystem(Journal* journal = nullptr) : journal_(journal) {}
    std::wstring roaming = L"C:\\Users\\player\\AppData\\Roaming";
    ShellResult shell_result{true, 0};
    int width = 1680;
    int height = 1050;

    std::wstring documents = L"C:\\Users\\player\\Documents";
    std::wstring own_program = L"C:\\Games\\Varnhold\\Varnhold.exe";
    std::set<std::wstring> running;  // full paths of running programs
    // Data "protected" for this user: the prefix kFakeProtection before the data. Anything
    // else cannot be unprotected, as data of another user or machine.
    static constexpr const char* kFakeProtection = "protected for player:";
    // With a purpose, it follows the prefix between two \x01 bytes: such data unprotects only
    // with the same purpose, and data without one only without.
    static std::string fake_protect(const std::string& data, const std::string& purpose = std::string()) {
        return kFakeProtection + (purpose.empty() ? std::string() : "\x01" + purpose + "\x01") + data;
    }

    std::vector<ShellCall> shell_calls;
    std::vector<int> exit_codes;
    int unprotect_calls = 0;
    bool protection_fails = false;  // protect_for_user answers nullopt

    std::wstring roaming_app_data() override;
    ShellResult shell_open(const std::wstring& file, const std::wstring& parameters,
                           const std::wstring& directory) override;
    int screen_width() override;
    int screen_height() override;
    void exit_process(int code) override;
    std::wstring error_text(std::uint32_t code) override;
    std::wstring documents_folder() override;
    std::optional<std::string> unprotect_for_user(const std::string& protected_data,
                                                  const std::string& purpose) override;
    std::optional<std::string> protect_for_user(const std::string& data, const std::string& purpose,
                                                const std::wstring& description) override;
    std::wstring last_protection_description;
    bool program_running(const std::wstring& path) override;
    std::wstring own_program_path() override;

private:
    Journal* journal_;
};

// What the main window shows in the language it was told, copied out of the core's pointers.
struct AppliedTexts {
    Lang lang;
    std::wstring windowed_label, port_label;
};

// The main window as the start-up sequence sees it. Its language dialog behaves like the
// real one: its own record copy (zero at first), its own settings path, and on OK the
// language store; an error on OK is shown by the dialog itself and does not leave it.
class FakeFrontEnd : public FrontEnd {
public:
    FakeFrontEnd(FileSystem& files, System& system, Journal* journal = nullptr)
        : files_(files), system_(system), journal_(journal) {}

    // Item selected when the player presses OK; nullopt closes the dialog with its
    // title-bar button, storing nothing.
    std::optional<int> language_item;
    // Runs while the dialog is open, before OK (another program touching the file, say).
    std::function<void()> while_dialog_open;

    int language_dialogs = 0;
    std::vector<std::wstring> dialog_errors;
    SettingsRecord dialog_copy;  // the dialog's own copy of the record
    std::vector<AppliedTexts> applied;
    std::vector<ScreenChoices> prepared;

    void show_language_dialog() override;
    void apply_language(Lang lang) override;
    void prepare_resolutions(const ScreenChoices& choices) override;

private:
    FileSystem& files_;
    System& system_;
    Journal* journal_;
};

// All fakes wired together, as a test fixture member.
struct FakeWorld {
    Journal journal;
    FakeFileSystem files{&journal};
    FakeRegistry registry{&journal};
    FakeAnsiCodec ansi;
    FakeDialogs dialogs{&journal};
    FakeSystem system{&journal};
    FakeFrontEnd front{files, system, &journal};
    Ports ports{files, registry, ansi, dialogs, system};
};

}  // namespace varnhold::testing

#include "core/errors.h"

namespace varnhold::testing {

// The settings folder and file of a player whose roaming folder is the FakeSystem default.
inline const std::wstring kRoaming = L"C:\\Users\\player\\AppData\\Roaming";
inline const std::wstring kSettingsDir = L"C:\\Users\\player\\AppData\\Roaming\\Varnhold";
inline const std::wstring kSettingsFile = L"C:\\Users\\player\\AppData\\Roaming\\Varnhold\\settings.ini";
// Where a new settings file is written before it is renamed into place.
inline const std::wstring kSettingsTemp = L"C:\\Users\\player\\AppData\\Roaming\\Varnhold\\settings.varnhold-copy.ini";

// The code of the SettingsIoError that `f` throws; nullopt when it throws none.
template <class F>
std::optional<std::uint32_t> io_error_code(F&& f) {
    try {
        f();
    } catch (const SettingsIoError& e) {
        return e.code();
    }
    return std::nullopt;
}

}  // namespace varnhold::testing

#pragma once
// The 104-byte settings record and every operation that reads or writes it.
#include <array>
#include <cstdint>
#include <string>

#include "core/language.h"
#include "core/ports.h"

namespace varnhold {

// Byte layout is the file format: the game folder (length + 100 ANSI bytes), then the
// language code (length + 2). Other copies of Varnhold read these bytes: never reorder them.
struct SettingsRecord {
    static constexpr std::size_t kSize = 104;
    static constexpr std::size_t kPathCapacity = 100;
    static constexpr std::size_t kLanguageCapacity = 2;

    std::uint8_t path_length = 0;
    char path[kPathCapacity] = {};
    std::uint8_t language_length = 0;
    char language_code[kLanguageCapacity] = {};

    std::array<std::uint8_t, kSize> to_bytes() const;
    static SettingsRecord from_bytes(const std::uint8_t* bytes);

    // Bytes of the folder in use. A damaged length byte above the capacity is read as the
    // capacity: the field can never hold more, and the rest of the file stays usable.
    std::string path_bytes() const;
    std::string language() const;
    void set_language(const std::string& code);
};
static_assert(sizeof(SettingsRecord) == SettingsRecord::kSize, "record layout is the file format");

// Result of storing a folder into the record.
struct PathStore {
    bool exact = true;      // false when the folder was cut or had characters replaced
    bool cut = false;       // longer than the field: only its first characters were kept
    bool replaced = false;  // characters the code page lacks became the default character
};

// Converts `folder` to ANSI and keeps as many whole characters as fit in 100 bytes (a
// double-byte character, or a UTF-8 sequence under code page 65001, is kept whole or left
// out). Bytes past the new length keep what the record held.
PathStore set_path(SettingsRecord& record, const std::wstring& folder, AnsiCodec& ansi);
std::wstring get_path(const SettingsRecord& record, AnsiCodec& ansi);

// Only length 2 and exactly "it" select Italian.
bool is_italian(const SettingsRecord& record);
// The language whose texts the record selects.
Lang language_of(const SettingsRecord& record);

// Read record 0 of `file` (must exist) into `record`.
void read_settings(FileSystem& fs, const std::wstring& file, SettingsRecord& record);
// Write `record` as record 0, creating folder and file when the file is missing.
void save_settings(FileSystem& fs, const std::wstring& dir, const std::wstring& file,
           const SettingsRecord& record);
// Write `record` as record 0 of an existing file.
void store_folder(FileSystem& fs, const std::wstring& file, const SettingsRecord& record);
// Read-modify-write of the language code on `copy` (the language dialog's own record).
void store_language(FileSystem& fs, const std::wstring& file, SettingsRecord& copy,
                    const std::string& code);

// Record 0 of an existing `file` into `record`, or, when the file is missing, the folder
// `dir` (one level, failure ignored) and a new file holding `record`. True when it existed.
bool load_or_create(FileSystem& fs, const std::wstring& dir, const std::wstring& file,
                    SettingsRecord& record);

}  // namespace varnhold

#include "core/game/settings_file.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/windows_path.h"
#include "core/text.h"

namespace varnhold {

std::array<std::uint8_t, SettingsRecord::kSize> SettingsRecord::to_bytes() const {
    std::array<std::uint8_t, kSize> bytes{};
    bytes[0] = path_length;
    std::memcpy(&bytes[1], path, kPathCapacity);
    bytes[101] = language_length;
    std::memcpy(&bytes[102], language_code, kLanguageCapacity);
    return bytes;
}

SettingsRecord SettingsRecord::from_bytes(const std::uint8_t* bytes) {
    SettingsRecord r;
    r.path_length = bytes[0];
    std::memcpy(r.path, bytes + 1, kPathCapacity);
    r.language_length = bytes[101];
    std::memcpy(r.language_code, bytes + 102, kLanguageCapacity);
    return r;
}

std::string SettingsRecord::path_bytes() const {
    return std::string(path, std::min<std::size_t>(path_length, kPathCapacity));
}

std::string SettingsRecord::language() const {
    return std::string(language_code, std::min<std::size_t>(language_length, kLanguageCapacity));
}

void SettingsRecord::set_language(const std::string& code) {
    const std::size_t n = std::min(code.size(), kLanguageCapacity);
    language_length = static_cast<std::uint8_t>(n);
    std::memcpy(language_code, code.data(), n);
}

namespace {

constexpr std::uint32_t kUtf8CodePage = 65001;

// Bytes of the character that starts at `at`. IsDBCSLeadByte knows nothing of UTF-8, so
// under that code page the sequence's own first byte tells its length.
std::size_t character_width(const std::string& bytes, std::size_t at, AnsiCodec& ansi, bool utf8) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    std::size_t width = 1;
    if (utf8) {
        if (first >= 0xF0 && first <= 0xF7) width = 4;
        else if (first >= 0xE0) width = 3;
        else if (first >= 0xC0) width = 2;
        if (first > 0xF7) width = 1;
        // Only the continuation bytes actually there belong to it.
        std::size_t n = 1;
        while (n < width && at + n < bytes.size() &&
               (static_cast<unsigned char>(bytes[at + n]) & 0xC0) == 0x80)
            ++n;
        return n;
    }
    if (ansi.is_lead_byte(first)) width = 2;
    return std::min(width, bytes.size() - at);
}

}  // namespace

PathStore set_path(SettingsRecord& record, const std::wstring& folder, AnsiCodec& ansi) {
    bool lossy = false;
    const std::string bytes = ansi.encode(folder, &lossy);
    const bool utf8 = ansi.code_page() == kUtf8CodePage;
    std::size_t keep = 0;
    while (keep < bytes.size()) {
        const std::size_t width = character_width(bytes, keep, ansi, utf8);
        if (keep + width > SettingsRecord::kPathCapacity) break;
        keep += width;
    }
    record.path_length = static_cast<std::uint8_t>(keep);
    std::memcpy(record.path, bytes.data(), keep);
    PathStore result;
    result.cut = keep < bytes.size();
    result.replaced = lossy;
    result.exact = !result.cut && !result.replaced;
    return result;
}

std::wstring get_path(const SettingsRecord& record, AnsiCodec& ansi) {
    return ansi.decode(record.path_bytes());
}

Lang language_of(const SettingsRecord& record) {
    return is_italian(record) ? Lang::Italian : Lang::English;
}

bool is_italian(const SettingsRecord& record) {
    return record.language_length == 2 && record.language_code[0] == 'i' && record.language_code[1] == 't';
}

namespace {

void read_record(RecordFile& f, const std::wstring& file, SettingsRecord& record) {
    std::uint8_t buffer[SettingsRecord::kSize];
    const std::size_t got = f.read(buffer, sizeof buffer);
    if (got < sizeof buffer)
        throw SettingsIoError(SettingsIoError::kShortRead, file, L"read",
                              L"the file is shorter than one settings record (" +
                                  decimal_text(got) + L" of 104 bytes)");
    record = SettingsRecord::from_bytes(buffer);
}

void write_record(RecordFile& f, const std::wstring& file, const SettingsRecord& record) {
    const auto bytes = record.to_bytes();
    const std::size_t put = f.write(bytes.data(), bytes.size());
    if (put < bytes.size())
        throw SettingsIoError(SettingsIoError::kShortWrite, file, L"write",
                              L"only " + decimal_text(put) +
                                  L" of 104 bytes could be written (is the disk full?)");
    f.flush();
}

// A new settings file is written beside its place and renamed into it: a crash or a full
// disk part-way then leaves no file at all, never a short one that would stop every later
// start with a read error.
void create_settings_file(FileSystem& fs, const std::wstring& file, const SettingsRecord& record) {
    const std::wstring temporary = temporary_copy_path(file);
    try {
        auto f = fs.create(temporary);
        write_record(*f, file, record);
        f->close();
        fs.replace_file(temporary, file);
    } catch (const SettingsIoError& e) {
        fs.delete_file(temporary);
        throw e.told_of(file);
    }
}

}  // namespace

void read_settings(FileSystem& fs, const std::wstring& file, SettingsRecord& record) {
    auto f = fs.open_existing(file);
    read_record(*f, file, record);
    f->close();
}

void save_settings(FileSystem& fs, const std::wstring& dir, const std::wstring& file,
           const SettingsRecord& record) {
    if (!fs.file_exists(file)) {
        fs.create_folder(dir);
        create_settings_file(fs, file, record);
        return;
    }
    auto f = fs.open_existing(file);
    write_record(*f, file, record);
    f->close();
}

void store_folder(FileSystem& fs, const std::wstring& file, const SettingsRecord& record) {
    auto f = fs.open_existing(file);
    write_record(*f, file, record);
    f->close();
}

void store_language(FileSystem& fs, const std::wstring& file, SettingsRecord& copy,
                    const std::string& code) {
    if (fs.file_exists(file)) {
        auto f = fs.open_existing(file);
        read_record(*f, file, copy);
        copy.set_language(code);
        f->seek(0);
        write_record(*f, file, copy);
        f->close();
    } else {
        copy.set_language(code);
        create_settings_file(fs, file, copy);
    }
}

bool load_or_create(FileSystem& fs, const std::wstring& dir, const std::wstring& file,
                    SettingsRecord& record) {
    if (fs.file_exists(file)) {
        read_settings(fs, file, record);
        return true;
    }
    fs.create_folder(dir);
    create_settings_file(fs, file, record);
    return false;
}

}  // namespace varnhold

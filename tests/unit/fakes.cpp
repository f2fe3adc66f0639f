#include "tests/unit/fakes.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"

namespace varnhold::testing {

// The two length bytes are stored exactly as given and are not checked against the text, so a test
// can lay out a record whose lengths disagree with its contents. A path over 100 bytes or a
// language over 2 is cut to its field and cannot spill into the next one.
std::string make_record(std::uint8_t path_length, const std::string& path, std::uint8_t language_length,
                        const std::string& language, char path_fill) {
    std::string r(104, '\0');
    r[0] = static_cast<char>(path_length);
    // The whole field is filled first and the path laid over it, so path_fill survives just in the
    // tail. With a 3-byte path, bytes 1 to 3 hold the path and 4 to 100 the fill.
    std::fill(r.begin() + 1, r.begin() + 101, path_fill);
    std::copy(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(path.size(), 100)),
              r.begin() + 1);
    r[101] = static_cast<char>(language_length);
    std::copy(language.begin(),
              language.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(language.size(), 2)),
              r.begin() + 102);
    return r;
}

// ---- files -------------------------------------------------------------------------------

class FakeRecordFile : public RecordFile {
public:
    // The handle is counted from construction, so open_handles() shows a test whether the core has
    // left a file open.
    FakeRecordFile(FakeFileSystem& fs, std::wstring path) : fs_(fs), path_(std::move(path)) {
        ++fs_.open_handles_;
    }
    // Skips check(), since an injected Close failure would throw out of a destructor. After an
    // explicit close() open_ is false, so neither a second log entry nor a second decrement
    // happens.
    ~FakeRecordFile() override {
        // Like the real port: a file still open when its owner goes away is closed quietly.
        if (open_) {
            fs_.log(L"close");
            open_ = false;
            --fs_.open_handles_;
        }
    }

    // Reads from the current position and returns a short count at the end of the data. With 10
    // bytes stored and the position at 8, a request for 5 returns 2, and the next one returns 0.
    std::size_t read(void* buffer, std::size_t size) override {
        fs_.log(L"read " + std::to_wstring(size));
        fs_.check(FileOp::Read, path_, L"read");
        const std::string& data = fs_.files_[FakeFileSystem::key(path_)];
        const std::size_t n = pos_ >= data.size() ? 0 : std::min(size, data.size() - pos_);
        if (n) std::memcpy(buffer, data.data() + pos_, n);
        pos_ += n;
        return n;
    }

    // Returns the number of bytes stored, which is below size when a write limit applies, and the
    // position moves by that number alone. The limit holds per call, not in total: with a limit of
    // 4, two writes of 10 bytes store 4 each.
    std::size_t write(const void* buffer, std::size_t size) override {
        fs_.log(L"write " + std::to_wstring(size));
        fs_.check(FileOp::Write, path_, L"write");
        std::size_t n = size;
        const auto limit = fs_.write_limits_.find(FakeFileSystem::key(path_));
        if (limit != fs_.write_limits_.end()) n = std::min(n, limit->second);
        std::string& data = fs_.files_[FakeFileSystem::key(path_)];
        // Grows the file to the end of this write. After a seek past the end, the gap between the
        // old data and the position is filled with zero bytes.
        if (data.size() < pos_ + n) data.resize(pos_ + n, '\0');
        std::memcpy(&data[pos_], buffer, n);
        pos_ += n;
        return n;
    }

    // An offset beyond the end is accepted: a read there returns 0 and a write extends the file.
    // An injected failure throws before the position changes.
    void seek(std::uint64_t offset) override {
        fs_.log(L"seek " + std::to_wstring(offset));
        fs_.check(FileOp::Seek, path_, L"seek in");
        pos_ = static_cast<std::size_t>(offset);
    }

    void flush() override {
        fs_.log(L"flush");
        fs_.check(FileOp::Flush, path_, L"flush");
    }

    // The handle is given up before the failure check, so a close that throws still counts as
    // closed and the destructor does not close it again. A repeated call is logged again but
    // leaves the count alone.
    void close() override {
        fs_.log(L"close");
        if (open_) {
            open_ = false;
            --fs_.open_handles_;
        }
        fs_.check(FileOp::Close, path_, L"close");
    }

private:
    FakeFileSystem& fs_;
    std::wstring path_;
    std::size_t pos_ = 0;
    bool open_ = true;
};

// Gives the spelling under which files, folders, failures, limits and refusals are stored, so each
// lookup has to go through it. Letter case is kept, so paths differing in case are different
// entries here.
std::wstring FakeFileSystem::key(const std::wstring& path) {
    std::wstring k;
    for (wchar_t c : path)
        if (!(c == L'\\' && !k.empty() && k.back() == L'\\')) k += c;
    if (k.size() > 1 && k.back() == L'\\' && k[k.size() - 2] != L':') k.pop_back();
    return k;
}

// Expects a path already passed through key(). For D:\a\b the parent D:\a must be in folders_; for
// D:\a the parent is D:, which counts as present without having been added.
bool FakeFileSystem::parent_exists(const std::wstring& k) const {
    const auto cut = k.rfind(L'\\');
    if (cut == std::wstring::npos || cut == 0) return true;  // relative, or at the drive's root
    const std::wstring parent = k.substr(0, cut);
    if (parent.back() == L':') return true;  // "C:"
    return folders_.count(parent) > 0;
}

void FakeFileSystem::log(const std::wstring& call) {
    calls_.push_back(call);
    if (journal_) journal_->push_back(L"files: " + call);
}

// Counts down succeed_first and throws once it is zero. With succeed_first 2, the first two calls
// pass and the third and later ones throw, because the entry stays in failures_. The error carries
// the path as the caller wrote it, not its key.
void FakeFileSystem::check(FileOp op, const std::wstring& path, const std::wstring& action) {
    const auto it = failures_.find({op, key(path)});
    if (it == failures_.end()) return;
    if (it->second.succeed_first > 0) {
        --it->second.succeed_first;
        return;
    }
    throw SettingsIoError(it->second.code, path, action,
                          L"injected system error " + std::to_wstring(it->second.code));
}

void FakeFileSystem::add_folder(const std::wstring& path) {
    // Adds the whole chain, so a test names only the deepest folder it needs.
    const std::wstring k = key(path);
    // Walks one step past the end so that the full path is added as well as each prefix before a
    // backslash. D:\a\b is cut at 2, 4 and 6, giving D:, which is skipped as a bare drive, then
    // D:\a and D:\a\b.
    for (std::size_t i = 0; i <= k.size(); ++i)
        if (i == k.size() || (k[i] == L'\\' && i > 0)) {
            const std::wstring part = k.substr(0, i);
            if (!part.empty() && part.back() != L':') folders_.insert(part);
        }
}

// Set-up calls such as this one bypass log(), which keeps the recorded calls down to what the core
// asked for. The parent folder is not required to exist.
void FakeFileSystem::put_file(const std::wstring& path, const std::string& bytes) {
    files_[key(path)] = bytes;
}

void FakeFileSystem::remove_file(const std::wstring& path) { files_.erase(key(path)); }

bool FakeFileSystem::has_file(const std::wstring& path) const { return files_.count(key(path)) > 0; }

bool FakeFileSystem::has_folder(const std::wstring& path) const { return folders_.count(key(path)) > 0; }

std::string FakeFileSystem::bytes(const std::wstring& path) const {
    const auto it = files_.find(key(path));
    return it == files_.end() ? std::string() : it->second;
}

// A second call for the same operation and path replaces the earlier code and countdown.
void FakeFileSystem::fail(FileOp op, const std::wstring& path, std::uint32_t code, int succeed_first) {
    failures_[{op, key(path)}] = Failure{code, succeed_first};
}

void FakeFileSystem::limit_writes(const std::wstring& path, std::size_t limit) {
    write_limits_[key(path)] = limit;
}

void FakeFileSystem::refuse_copy(const std::wstring& path, CopyResult result) {
    refused_copies_[key(path)] = result;
}

bool FakeFileSystem::file_exists(const std::wstring& path) {
    log(L"file_exists " + path);
    return has_file(path);
}

// Reports trouble by returning false, so the injected failure is looked up here directly; check()
// would throw. A folder that already exists also gives false, as does a missing parent, since just
// one level is created.
bool FakeFileSystem::create_folder(const std::wstring& path) {
    log(L"create_folder " + path);
    const std::wstring k = key(path);
    const auto it = failures_.find({FileOp::CreateFolder, k});
    if (it != failures_.end()) return false;
    if (folders_.count(k) || !parent_exists(k)) return false;
    folders_.insert(k);
    return true;
}

// Moves the bytes and overwrites an existing target. The failure check and the missing-source
// check both come before any change, so a throw leaves both files as they were.
void FakeFileSystem::replace_file(const std::wstring& from, const std::wstring& to) {
    log(L"replace_file " + from + L" -> " + to);
    check(FileOp::Replace, to, L"create");
    if (!has_file(from)) throw SettingsIoError(2, to, L"create", L"The system cannot find the file specified.");
    files_[key(to)] = files_[key(from)];
    files_.erase(key(from));
}

// Deleting a file that does not exist is silently accepted.
void FakeFileSystem::delete_file(const std::wstring& path) {
    log(L"delete_file " + path);
    files_.erase(key(path));
}

std::unique_ptr<RecordFile> FakeFileSystem::open_existing(const std::wstring& path) {
    log(L"open_existing " + path);
    check(FileOp::OpenExisting, path, L"open");
    if (!has_file(path)) throw SettingsIoError(2, path, L"open", L"The system cannot find the file specified.");
    return std::make_unique<FakeRecordFile>(*this, path);
}

// Empties an existing file at once, before anything is written. The failure and parent checks run
// first, so a create that throws leaves the old contents in place.
std::unique_ptr<RecordFile> FakeFileSystem::create(const std::wstring& path) {
    log(L"create " + path);
    check(FileOp::Create, path, L"create");
    if (!parent_exists(key(path)))
        throw SettingsIoError(3, path, L"create", L"The system cannot find the path specified.");
    // The index operator adds the entry when the file is new, so the file exists, empty, from this
    // point on.
    files_[key(path)].clear();
    return std::make_unique<FakeRecordFile>(*this, path);
}

CopyResult FakeFileSystem::copy_file(const std::wstring& from, const std::wstring& to) {
    log(L"copy " + from + L" -> " + to);
    // The source is looked up first, so when both paths are refused the source's result is the one
    // returned.
    for (const auto* p : {&from, &to}) {
        const auto it = refused_copies_.find(key(*p));
        if (it != refused_copies_.end()) return it->second;
    }
    if (!has_file(from) || !parent_exists(key(to))) return CopyResult::Failed;
    files_[key(to)] = files_[key(from)];
    return CopyResult::Copied;
}

bool FakeFileSystem::folder_exists(const std::wstring& path) {
    log(L"folder_exists " + path);
    return has_folder(path);
}

// A file of exactly limit bytes is still returned. An injected read failure gives nullopt here,
// not an exception, unlike a read through an open record file.
std::optional<std::string> FakeFileSystem::read_small_file(const std::wstring& path, std::size_t limit) {
    log(L"read_small_file " + path);
    if (failures_.count({FileOp::Read, key(path)})) return std::nullopt;
    const auto it = files_.find(key(path));
    if (it == files_.end() || it->second.size() > limit) return std::nullopt;
    return it->second;
}

// ---- registry ----------------------------------------------------------------------------

namespace {

// Folds ASCII letters alone; other characters compare exactly.
std::wstring lower_case(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// The stored spelling of a key or value name that matches `name` in any case, as the
// registry compares them; `name` itself when none does.
template <class Map>
std::wstring stored_name(const Map& map, const std::wstring& name) {
    for (const auto& entry : map)
        if (lower_case(entry.first) == lower_case(name)) return entry.first;
    return name;
}

}  // namespace

// Looks up the exact key and value spelling in machine_classes, then falls back to answer for any
// other name. The read is recorded either way.
RegistryRead FakeRegistry::read_machine_string(const std::wstring& key, const std::wstring& value) {
    reads.push_back({key, value});
    if (journal_) journal_->push_back(L"registry: read " + key + L" / " + value);
    const auto it = machine_classes.find(key + L" / " + value);
    if (it != machine_classes.end()) return {RegistryRead::Kind::String, it->second, 0};
    return answer;
}

// A missing key or value gives a default RegistryRead, the same as set_missing() uses. The call is
// recorded neither in reads nor in the journal.
RegistryRead FakeRegistry::read_user_class(const std::wstring& key, const std::wstring& value) {
    const auto k = user_classes.find(stored_name(user_classes, key));
    if (k == user_classes.end()) return {};
    const auto v = k->second.find(stored_name(k->second, value));
    if (v == k->second.end()) return {};
    RegistryRead read{RegistryRead::Kind::String, v->second, 0};
    for (const std::wstring& marked : expandable)
        if (lower_case(marked) == lower_case(key + L" / " + value)) read.expandable = true;
    return read;
}

// The marks are plain "KEY / VALUE" strings, so dropping a key means matching by prefix. For key
// A, the marks "A / x" and "A\B / y" go, while "AB / x" stays because the prefixes include the
// separator.
void FakeRegistry::forget_expandable(const std::wstring& key, const std::wstring* value) {
    const std::wstring one = lower_case(key + L" / " + (value ? *value : L""));
    const std::wstring below = lower_case(key) + L"\\";
    for (auto it = expandable.begin(); it != expandable.end();) {
        const std::wstring marked = lower_case(*it);
        // The 3 is the length of " / ", so the compared slice is as long as the key plus its
        // separator.
        const bool gone = value ? marked == one
                                : marked.compare(0, lower_case(key).size() + 3, lower_case(key) + L" / ") == 0 ||
                                      marked.compare(0, below.size(), below) == 0;
        if (gone) it = expandable.erase(it);
        else ++it;
    }
}

// Every write and delete passes here before touching user_classes, so a refused one is recorded
// but changes nothing. With fail_writes_after at 2, two calls pass and bring it to 0, and it stays
// there, failing the rest.
bool FakeRegistry::may_write(const std::wstring& call) {
    class_writes.push_back(call);
    if (journal_) journal_->push_back(L"registry: " + call);
    if (!fail_writes_after) return true;
    if (*fail_writes_after > 0) {
        --*fail_writes_after;
        return true;
    }
    return false;
}

bool FakeRegistry::write_string(const std::wstring& call, const std::wstring& key, const std::wstring& value,
                                const std::wstring& text, bool as_expandable) {
    if (!may_write(call + L" " + key + L" / " + value)) return false;
    // Writing under the stored spelling keeps names that differ just in case as one entry; the
    // spelling of the first write remains.
    auto& values = user_classes[stored_name(user_classes, key)];
    values[stored_name(values, value)] = text;
    // Clears the old mark before setting a new one. Without this, a plain string written over an
    // expandable one would still read back as expandable, and marks in different case could pile
    // up.
    forget_expandable(key, &value);
    if (as_expandable) expandable.insert(key + L" / " + value);
    return true;
}

bool FakeRegistry::write_user_class(const std::wstring& key, const std::wstring& value, const std::wstring& text) {
    return write_string(L"write", key, value, text, false);
}

bool FakeRegistry::write_user_class_expandable(const std::wstring& key, const std::wstring& value,
                                               const std::wstring& text) {
    return write_string(L"write expandable", key, value, text, true);
}

// Succeeds even when the key or value is absent; false comes just from an injected failure.
bool FakeRegistry::delete_user_class_value(const std::wstring& key, const std::wstring& value) {
    if (!may_write(L"delete " + key + L" / " + value)) return false;
    forget_expandable(key, &value);
    const auto k = user_classes.find(stored_name(user_classes, key));
    if (k == user_classes.end()) return true;
    k->second.erase(stored_name(k->second, value));
    // Removes a key along with its last value, which keeps the rule that user_classes holds no key
    // emptied by a delete.
    if (k->second.empty()) user_classes.erase(k);
    return true;
}

// Removes the key and whatever lies below it. The prefix ends in a backslash, so deleting "Foo"
// takes "Foo\shell" but leaves "Foobar". A key that is not there still counts as success.
bool FakeRegistry::delete_user_class_tree(const std::wstring& key) {
    if (!may_write(L"delete tree " + key)) return false;
    forget_expandable(key, nullptr);
    const std::wstring prefix = lower_case(key) + L"\\";
    for (auto it = user_classes.begin(); it != user_classes.end();) {
        const std::wstring k = lower_case(it->first);
        if (k == lower_case(key) || k.compare(0, prefix.size(), prefix) == 0) it = user_classes.erase(it);
        else ++it;
    }
    return true;
}

// ---- ANSI --------------------------------------------------------------------------------

namespace {
// One row serves both directions: encode() searches by character, decode() by the byte pair.
struct DoubleByte {
    wchar_t ch;
    unsigned char lead, trail;
};
// Shift-JIS codes of a few characters.
const DoubleByte kShiftJis[] = {
    {L'\u65E5', 0x93, 0xFA},  // 日
    {L'\u672C', 0x96, 0x7B},  // 本
    {L'\u8A9E', 0x8C, 0xEA},  // 語
    {L'\u8868', 0x95, 0x5C},  // 表
};
}  // namespace

namespace {

// Does not check its input: surrogates and values above 0x10FFFF must be replaced beforehand, as
// utf8_encode() does. For example U+20AC takes the three-byte branch and gives E2 82 AC.
void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Splits a character above U+FFFF into a surrogate pair where wchar_t has 16 bits: U+1F600 becomes
// D83D DE00. With a wider wchar_t it is stored whole.
void put_wide(std::wstring& out, char32_t c) {
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
    }
}

std::string utf8_encode(const std::wstring& text, bool* lossy) {
    std::string out;
    bool replaced = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        // Joins a high and a low surrogate into one character and skips the second unit. A high
        // surrogate at the end of the text, or one without a low one after it, falls to the next
        // branch and becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
            replaced = true;
        }
        put_utf8(out, c);
    }
    if (lossy) *lossy = replaced;
    return out;
}

std::wstring utf8_decode(const std::string& bytes) {
    std::wstring out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Width 0 marks a byte that cannot start a sequence, such as a stray continuation byte (80
        // to BF) or C0 and C1; it turns into one U+FFFD and decoding moves on by one byte.
        std::size_t width = b < 0x80 ? 1 : b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        char32_t c = width == 1 ? b : width == 2 ? (b & 0x1F) : width == 3 ? (b & 0x0F) : (b & 0x07);
        std::size_t n = 1;
        // Takes six bits from each continuation byte and stops at the first byte that is not one.
        // E6 97 A5 builds 6, 0x197, then 0x65E5. In E6 97 41 it stops after two bytes, so the
        // result is one U+FFFD followed by a normally decoded A.
        while (width > 1 && n < width && i + n < bytes.size() &&
               (static_cast<unsigned char>(bytes[i + n]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + n]) & 0x3F);
            ++n;
        }
        if (width == 0 || n < width) {
            put_wide(out, 0xFFFD);  // a broken sequence, as the real conversion shows it
            i += n;
            continue;
        }
        put_wide(out, c);
        i += n;
    }
    return out;
}

}  // namespace

// Outside Utf8 mode the text is converted one wchar_t at a time, so a surrogate pair comes out as
// two question marks. lossy may be null; otherwise it is set on each call, to false as well as
// true.
std::string FakeAnsiCodec::encode(const std::wstring& text, bool* lossy) {
    if (mode == Mode::Utf8) return utf8_encode(text, lossy);
    std::string out;
    bool replaced = false;
    for (wchar_t c : text) {
        if (mode == Mode::Latin1) {
            if (static_cast<unsigned>(c) < 0x100) {
                out += static_cast<char>(c);
            } else {
                out += '?';
                replaced = true;
            }
            continue;
        }
        if (static_cast<unsigned>(c) < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* hit = std::find_if(std::begin(kShiftJis), std::end(kShiftJis),
                                       [c](const DoubleByte& d) { return d.ch == c; });
        if (hit != std::end(kShiftJis)) {
            out += static_cast<char>(hit->lead);
            out += static_cast<char>(hit->trail);
        } else {
            out += '?';
            replaced = true;
        }
    }
    if (lossy) *lossy = replaced;
    return out;
}

// In ShiftJis mode the lead byte is tested first, so the 5C in 95 5C is consumed as a trail byte
// and not taken for a backslash.
std::wstring FakeAnsiCodec::decode(const std::string& bytes) {
    if (mode == Mode::Utf8) return utf8_decode(bytes);
    std::wstring out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (mode == Mode::Latin1) {
            // Each byte becomes the character with the same number, the inverse of encode() for
            // characters below 0x100.
            out += static_cast<wchar_t>(b);
        } else if (is_lead_byte(b) && i + 1 < bytes.size()) {
            const auto t = static_cast<unsigned char>(bytes[++i]);
            const auto* hit = std::find_if(std::begin(kShiftJis), std::end(kShiftJis),
                                           [b, t](const DoubleByte& d) { return d.lead == b && d.trail == t; });
            // Both bytes of a pair missing from the table are used up, giving a single question
            // mark.
            out += hit != std::end(kShiftJis) ? hit->ch : L'?';
        } else {
            // Reached for a lead byte with nothing after it too, which therefore decodes to a
            // question mark.
            out += b < 0x80 ? static_cast<wchar_t>(b) : L'?';
        }
    }
    return out;
}

bool FakeAnsiCodec::is_lead_byte(unsigned char byte) {
    return mode == Mode::ShiftJis && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

std::uint32_t FakeAnsiCodec::code_page() {
    switch (mode) {
    case Mode::Latin1: return 1252;
    case Mode::ShiftJis: return 932;
    case Mode::Utf8: return 65001;
    }
    // Reached just when mode holds a value outside its three enumerators.
    return 0;
}

// ---- replacing copy ----------------------------------------------------------------------

Destination FakeCopySteps::inspect(const std::wstring& path) {
    steps.push_back(L"inspect " + path);
    Destination d;
    d.folder = folders.count(path) > 0;
    d.exists = d.folder || files.count(path) > 0;
    d.read_only = read_only.count(path) > 0;
    return d;
}

CopyResult FakeCopySteps::copy(const std::wstring& from, const std::wstring& to) {
    steps.push_back(L"copy " + from + L" -> " + to);
    // These conditions come before the injected failure, so a missing source or an unwritable
    // target gives Failed even when copy_fails holds another result.
    if (!files.count(from) || folders.count(to) || read_only.count(to)) return CopyResult::Failed;
    if (copy_fails) {
        // Leaves a truncated target behind, so a test can see whether the caller cleans up. With
        // partial_bytes at 0 the target exists but is empty.
        files[to] = files[from].substr(0, partial_bytes);
        return *copy_fails;
    }
    files[to] = files[from];
    if (read_only.count(from)) read_only.insert(to);  // attributes go with the copy
    return CopyResult::Copied;
}

// An injected failure returns before the read-only mark is cleared, so the copy remains read-only.
CopyResult FakeCopySteps::seal(const std::wstring& path) {
    steps.push_back(L"seal " + path);
    if (seal_fails) return *seal_fails;
    if (!files.count(path)) return CopyResult::Failed;
    read_only.erase(path);
    return CopyResult::Copied;
}

// Here the injected result wins over the other conditions, and neither file changes. On success
// the source is gone and its read-only mark has moved to the target.
CopyResult FakeCopySteps::replace(const std::wstring& from, const std::wstring& to) {
    steps.push_back(L"replace " + from + L" -> " + to);
    if (replace_fails) return *replace_fails;
    if (!files.count(from) || folders.count(to) || read_only.count(to)) return CopyResult::Failed;
    files[to] = files[from];
    files.erase(from);
    if (read_only.erase(from)) read_only.insert(to);
    else read_only.erase(to);
    return CopyResult::Copied;
}

void FakeCopySteps::remove(const std::wstring& path) {
    steps.push_back(L"remove " + path);
    files.erase(path);
    read_only.erase(path);
}

// ---- dialogs -----------------------------------------------------------------------------

void FakeDialogs::message_box(const std::wstring& text, MessageKind kind) {
    messages.push_back({text, kind});
    if (while_box_open) while_box_open();
    if (journal_) journal_->push_back(kind == MessageKind::Warning ? L"dialogs: warning box" : L"dialogs: error box");
}

std::optional<std::wstring> FakeDialogs::browse_for_folder(const std::wstring& prompt) {
    browse_prompts.push_back(prompt);
    if (journal_) journal_->push_back(L"dialogs: browse");
    if (browse_answers.empty()) return std::nullopt;
    // Each call uses up one answer, so a second browse does not get the first one's folder again.
    auto answer = browse_answers.front();
    browse_answers.pop_front();
    return answer;
}

// ---- system ------------------------------------------------------------------------------

std::wstring FakeSystem::roaming_app_data() {
    if (journal_) journal_->push_back(L"system: roaming_app_data");
    return roaming;
}

ShellResult FakeSystem::shell_open(const std::wstring& file, const std::wstring& parameters,
                                   const std::wstring& directory) {
    shell_calls.push_back({file, parameters, directory});
    if (journal_) journal_->push_back(L"system: shell_open " + file);
    return shell_result;
}

int FakeSystem::screen_width() {
    if (journal_) journal_->push_back(L"system: screen_width");
    return width;
}

int FakeSystem::screen_height() {
    if (journal_) journal_->push_back(L"system: screen_height");
    return height;
}

// Records the code and returns, so the calling code carries on after asking to exit and may record
// more than one code.
void FakeSystem::exit_process(int code) {
    exit_codes.push_back(code);
    if (journal_) journal_->push_back(L"system: exit " + std::to_wstring(code));
}

// Like the real port's text: the system's words with their closing full stop trimmed.
std::wstring FakeSystem::error_text(std::uint32_t code) {
    return L"system error " + std::to_wstring(code);
}

std::wstring FakeSystem::documents_folder() { return documents; }

std::optional<std::string> FakeSystem::unprotect_for_user(const std::string& protected_data,
                                                           const std::string& purpose) {
    ++unprotect_calls;
    const std::string prefix = fake_protect(std::string(), purpose);
    if (protected_data.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    // Data protected with a purpose does not unprotect without one.
    if (purpose.empty() && protected_data.size() > prefix.size() && protected_data[prefix.size()] == '\x01')
        return std::nullopt;
    return protected_data.substr(prefix.size());
}

std::optional<std::string> FakeSystem::protect_for_user(const std::string& data, const std::string& purpose,
                                                         const std::wstring& description) {
    if (protection_fails) return std::nullopt;
    last_protection_description = description;
    return fake_protect(data, purpose);
}

// Needs the same spelling as in running, letter case included.
bool FakeSystem::program_running(const std::wstring& path) {
    if (journal_) journal_->push_back(L"system: program_running " + path);
    return running.count(path) > 0;
}

std::wstring FakeSystem::own_program_path() { return own_program; }

// ---- main window -------------------------------------------------------------------------

void FakeFrontEnd::show_language_dialog() {
    ++language_dialogs;
    if (journal_) journal_->push_back(L"front: language dialog");
    // The path is worked out as the dialog opens, before while_dialog_open runs and even if the
    // dialog is then closed without OK.
    const std::wstring file = settings_file_path(system_);
    if (while_dialog_open) while_dialog_open();
    // language_item is not reset afterwards, so each later dialog gets the same answer until the
    // test changes it.
    if (!language_item) return;
    // A LauncherError from the item lookup or the store ends up in dialog_errors and the caller
    // carries on; exceptions of other types pass through.
    try {
        store_language(files_, file, dialog_copy, language_code_for_item(*language_item));
    } catch (const LauncherError& e) {
        dialog_errors.push_back(e.message());
    }
}

void FakeFrontEnd::apply_language(Lang lang) {
    // Both labels are looked up and copied at the time of the call, so a test can compare the
    // texts of successive languages.
    applied.push_back({lang, text(TextId::WindowedLabel, lang), text(TextId::PortLabel, lang)});
    if (journal_) journal_->push_back(L"front: apply_language " + applied.back().windowed_label);
}

void FakeFrontEnd::prepare_resolutions(const ScreenChoices& choices) {
    prepared.push_back(choices);
    if (journal_) journal_->push_back(L"front: prepare_resolutions");
}

}  // namespace varnhold::testing

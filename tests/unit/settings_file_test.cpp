// The 104-byte settings record and the operations that read and write it.
#include <gtest/gtest.h>

#include <functional>

#include "core/errors.h"
#include "tests/unit/fakes.h"
#include "core/game/game_folder.h"
#include "core/game/launcher_state.h"
#include "core/game/settings_file.h"

namespace varnhold {
namespace {

using testing::FakeAnsiCodec;
using testing::FakeFileSystem;
using testing::FakeWorld;
using testing::FileOp;
using testing::io_error_code;
using testing::kSettingsDir;
using testing::kSettingsFile;
using testing::kSettingsTemp;
using testing::make_record;

// Gives the record the same type as make_record's result, so that whole files can be compared with
// one equality, NUL bytes included.
std::string as_string(const std::array<std::uint8_t, SettingsRecord::kSize>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// from_bytes receives a bare pointer and no length, so the string must hold at least the 104 bytes
// of a record.
SettingsRecord record_of(const std::string& bytes) {
    return SettingsRecord::from_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

// ---- record layout -----------------------------------------------------------------------

TEST(SettingsRecord, FieldsSitAtTheirFileOffsets) {
    // The layout is one length byte, 100 Path bytes, one length byte and two language characters:
    // 1 + 100 + 1 + 2 = 104. The path here has 12 characters, so bytes 1 to 12 are in use and 13
    // to 100 stay zero.
    FakeAnsiCodec ansi;
    SettingsRecord r;
    set_path(r, L"C:\\Games\\BF2", ansi);
    r.set_language("en");
    const auto b = r.to_bytes();
    ASSERT_EQ(b.size(), 104u);
    EXPECT_EQ(b[0], 12);  // Path length
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 13), "C:\\Games\\BF2");
    for (int i = 13; i <= 100; ++i) EXPECT_EQ(b[i], 0) << "unused Path byte " << i << " of a fresh record";
    EXPECT_EQ(b[101], 2);  // Language length
    EXPECT_EQ(b[102], 'e');
    EXPECT_EQ(b[103], 'n');
}

TEST(SettingsRecord, ReadsEveryByteOfTheRecordBack) {
    // Unused Path bytes are not zero in a file written by an older copy of the record; they
    // must survive a read and a write unchanged.
    const std::string bytes = make_record(7, "E:\\BF2x", 2, "it", 'Q');
    const SettingsRecord r = record_of(bytes);
    EXPECT_EQ(r.path_length, 7);
    EXPECT_EQ(r.path_bytes(), "E:\\BF2x");
    EXPECT_EQ(r.language_length, 2);
    EXPECT_EQ(r.language(), "it");
    EXPECT_EQ(r.path[99], 'Q');
    EXPECT_EQ(as_string(r.to_bytes()), bytes);
}

TEST(SettingsRecord, PathLengthAboveCapacityReadsAsOneHundredBytes) {
    FakeAnsiCodec ansi;
    // A length byte can hold up to 255 but Path holds only 100 bytes. The reader has to clamp the
    // length, or it would run on into the language field and past the record.
    for (int length : {101, 150, 255}) {
        SCOPED_TRACE(length);
        const SettingsRecord r = record_of(make_record(static_cast<std::uint8_t>(length), std::string(100, 'A'), 2, "en"));
        EXPECT_EQ(r.path_bytes(), std::string(100, 'A'));
        EXPECT_EQ(get_path(r, ansi), std::wstring(100, L'A'));
    }
}

TEST(SettingsRecord, OnlyExactlyLowerCaseItSelectsItalian) {
    struct Case {
        std::uint8_t length;
        const char* chars;
        bool italian;
    } const cases[] = {
        {2, "it", true},  {2, "en", false}, {0, "it", false}, {1, "it", false},
        {2, "IT", false}, {2, "ti", false}, {2, "iT", false}, {0, "", false},
    };
    // The length byte counts as much as the characters: "it" with a length of 0 or 1 is not
    // Italian, although both letters are present in the record.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " '" + c.chars + "'");
        EXPECT_EQ(is_italian(record_of(make_record(0, "", c.length, c.chars))), c.italian);
    }
}

// ---- storing a folder into Path ----------------------------------------------------------

struct PathCase {
    const char* name;
    FakeAnsiCodec::Mode mode;
    std::wstring folder;
    std::string stored;  // the Path bytes in use afterwards
    // True only if the stored bytes stand for the whole folder, with nothing cut off and no
    // character replaced.
    bool exact;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of dumping the struct's bytes.
inline void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SetPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SetPath, StoresTheAnsiBytesCutToOneHundredWithoutSplittingACharacter) {
    const PathCase& c = GetParam();
    FakeAnsiCodec ansi;
    ansi.mode = c.mode;
    SettingsRecord r;
    const PathStore result = set_path(r, c.folder, ansi);
    EXPECT_EQ(r.path_length, c.stored.size());
    EXPECT_EQ(r.path_bytes(), c.stored);
    EXPECT_EQ(result.exact, c.exact);
}

const std::wstring kHundred = L"C:\\" + std::wstring(97, L'x');

// The lambda at the end turns each case name into part of the test name, so names must be unique
// and made of letters, digits or underscores. The double-byte cases sit around the limit: 98 + 2
// bytes fill Path exactly, while 99 + 2 would need 101, so the last character is dropped and 99
// bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Folders, SetPath,
    ::testing::Values(
        PathCase{"Plain", FakeAnsiCodec::Mode::Latin1, L"C:\\Program Files\\EA Games\\Battlefield 2",
                 "C:\\Program Files\\EA Games\\Battlefield 2", true},
        PathCase{"AccentInCodePage", FakeAnsiCodec::Mode::Latin1, L"C:\\Giochi\\Citt\u00e0",
                 "C:\\Giochi\\Citt\xe0", true},
        PathCase{"CharactersOutsideCodePageReplaced", FakeAnsiCodec::Mode::Latin1, L"C:\\\u0418\u0433\u0440\u044b",
                 "C:\\????", false},
        PathCase{"ExactlyOneHundred", FakeAnsiCodec::Mode::Latin1, kHundred, "C:\\" + std::string(97, 'x'), true},
        PathCase{"HundredAndTwentyCutToFirstHundred", FakeAnsiCodec::Mode::Latin1,
                 L"C:\\" + std::wstring(97, L'x') + std::wstring(20, L'y'),
                 "C:\\" + std::string(97, 'x'), false},
        PathCase{"DriveRoot", FakeAnsiCodec::Mode::Latin1, L"D:\\", "D:\\", true},
        PathCase{"DoubleByte", FakeAnsiCodec::Mode::ShiftJis, L"C:\\\u65e5\u672c\u8a9e",
                 "C:\\\x93\xfa\x96\x7b\x8c\xea", true},
        PathCase{"DoubleByteEndingAtByteHundred", FakeAnsiCodec::Mode::ShiftJis, std::wstring(98, L'a') + L"\u65e5",
                 std::string(98, 'a') + "\x93\xfa", true},
        PathCase{"DoubleByteAcrossByteHundredLeftOut", FakeAnsiCodec::Mode::ShiftJis,
                 std::wstring(99, L'a') + L"\u65e5", std::string(99, 'a'), false},
        // 表 has a backslash as its second byte; only lead bytes start a character.
        PathCase{"TrailByteIsABackslash", FakeAnsiCodec::Mode::ShiftJis, L"A" + std::wstring(50, L'\u8868'),
                 [] {
                     // Builds the expected 1 + 49 * 2 = 99 bytes. The fiftieth character would end
                     // at byte 101 and is left out whole. A cut that took the trail byte 0x5C for
                     // a real backslash would find the wrong boundary.
                     std::string s = "A";
                     for (int i = 0; i < 49; ++i) s += "\x95\x5c";
                     return s;
                 }(),
                 false},
        PathCase{"DoubleByteCodePageReplacesUnknown", FakeAnsiCodec::Mode::ShiftJis, L"C:\\Citt\u00e0",
                 "C:\\Citt?", false}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Code page 65001: a character is one to four bytes, and the system's lead-byte test knows
// none of them, so the cut must find the character boundaries itself.
TEST(SetPathUtf8, KeepsWholeCharactersAndTellsWhyTheFolderIsNotExact) {
    struct Case {
        const char* name;
        std::wstring folder;
        std::size_t kept;  // bytes of Path in use afterwards
        bool cut, replaced;
    } const cases[] = {
        {"fits exactly", L"ab" + std::wstring(49, L'\u00e8'), 100, false, false},
        {"two-byte character across byte 100", L"abc" + std::wstring(49, L'\u00e8'), 99, true, false},
        {"three-byte character across byte 100", std::wstring(98, L'a') + L"\u65e5", 98, true, false},
        {"three-byte character ending at byte 100", std::wstring(97, L'a') + L"\u65e5", 100, false, false},
        {"four-byte character across byte 100", std::wstring(97, L'a') + L"\U0001F600", 97, true, false},
        {"lone surrogate", L"C:\\a" + std::wstring(1, static_cast<wchar_t>(0xD800)), 7, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAnsiCodec ansi;
        ansi.mode = FakeAnsiCodec::Mode::Utf8;
        SettingsRecord r;
        const PathStore result = set_path(r, c.folder, ansi);
        EXPECT_EQ(r.path_length, c.kept);
        EXPECT_EQ(result.cut, c.cut);
        EXPECT_EQ(result.replaced, c.replaced);
        EXPECT_EQ(result.exact, !c.cut && !c.replaced);
        // What is kept reads back as the folder's first characters, none broken.
        const std::wstring back = get_path(r, ansi);
        // A replaced character no longer equals the one in the folder, so the prefix comparison
        // holds only for the other cases.
        if (!c.replaced) {
            EXPECT_EQ(back, c.folder.substr(0, back.size()));
        }
        // The lone surrogate is the last character of its folder, so the replacement must be the
        // last one read back. In a folder that was merely cut, a U+FFFD would mean a character was
        // split.
        EXPECT_EQ(back.find(L'\uFFFD'), c.replaced ? back.size() - 1 : std::wstring::npos);
    }
}

TEST(SetPathBytes, UnusedBytesKeepWhatTheRecordHeld) {
    FakeAnsiCodec ansi;
    // Starts from a full Path so that leftovers show. Storing 4 bytes must leave the other 96 as Z
    // and the language as it was.
    SettingsRecord r = record_of(make_record(100, std::string(100, 'Z'), 2, "it"));
    set_path(r, L"C:\\A", ansi);
    EXPECT_EQ(as_string(r.to_bytes()), make_record(4, "C:\\A", 2, "it", 'Z'));
}

// Takes the folder through the file as well as the record. The last case includes a character
// whose second byte is a backslash, which must not be read back as a path separator. The
// 120-character folder returns as its first 100.
TEST(SetPathBytes, FolderComesBackFromTheFileAsItWasStored) {
    struct Case {
        FakeAnsiCodec::Mode mode;
        std::wstring folder;
        std::wstring back;
    } const cases[] = {
        {FakeAnsiCodec::Mode::Latin1, L"C:\\Giochi\\Citt\u00e0", L"C:\\Giochi\\Citt\u00e0"},
        {FakeAnsiCodec::Mode::Latin1, L"C:\\\u0418\u0433\u0440\u044b", L"C:\\????"},
        {FakeAnsiCodec::Mode::Latin1, L"C:\\" + std::wstring(117, L'x'), L"C:\\" + std::wstring(97, L'x')},
        {FakeAnsiCodec::Mode::ShiftJis, L"C:\\\u8868\u65e5\u672c\u8a9e", L"C:\\\u8868\u65e5\u672c\u8a9e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.folder));
        FakeFileSystem fs;
        fs.add_folder(kSettingsDir);
        FakeAnsiCodec ansi;
        ansi.mode = c.mode;
        SettingsRecord written;
        set_path(written, c.folder, ansi);
        save_settings(fs, kSettingsDir, kSettingsFile, written);
        // A fresh record, so whatever get_path returns below has come from the file and not from
        // the copy that was written.
        SettingsRecord read;
        read_settings(fs, kSettingsFile, read);
        EXPECT_EQ(get_path(read, ansi), c.back);
    }
}

// ---- operations on the file --------------------------------------------------------------

class SettingsFileOps : public ::testing::Test {
protected:
    // Only the parent of the settings folder exists at first. A test that needs the settings
    // folder or a file in it adds them itself, and those setup calls do not appear in the call
    // log.
    SettingsFileOps() {
        w.files.add_folder(testing::kRoaming);
        state.settings_folder = kSettingsDir;
        state.settings_file = kSettingsFile;
    }
    std::vector<std::wstring> calls() const { return w.files.calls(); }

    FakeWorld w;
    LauncherState state;
};

TEST_F(SettingsFileOps, LoadReadsRecordZeroAndTakesTheStoredFolder) {
    w.files.add_folder(kSettingsDir);
    // Four bytes follow the record. Load must ask for 104 bytes only and leave the file as it
    // found it. The folder's closing backslash is kept too, as it is part of the 13 stored bytes.
    const std::string file = make_record(13, "D:\\Games\\BF2\\", 2, "it", 'q') + "more";
    w.files.put_file(kSettingsFile, file);
    state.game_folder = L"C:\\From\\Registry";  // replaced by what the file holds

    load_settings(state, w.ports);

    EXPECT_EQ(state.game_folder, L"D:\\Games\\BF2\\");
    EXPECT_EQ(as_string(state.settings.to_bytes()), file.substr(0, 104));
    EXPECT_EQ(calls(), (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile,
                                                  L"read 104", L"close"}));
    EXPECT_EQ(w.files.bytes(kSettingsFile), file);
    EXPECT_EQ(w.files.open_handles(), 0);
}

TEST_F(SettingsFileOps, LoadOfAnEmptyStoredFolderLeavesTheFolderUnknown) {
    w.files.add_folder(kSettingsDir);
    w.files.put_file(kSettingsFile, make_record(0, "", 2, "en"));
    load_settings(state, w.ports);
    EXPECT_EQ(state.game_folder, L"");
}

TEST_F(SettingsFileOps, LoadOfADamagedLengthTakesOneHundredBytes) {
    w.files.add_folder(kSettingsDir);
    // The length byte says 200, so the clamp to 100 has to apply on the load path as well, where
    // the result becomes the game folder.
    w.files.put_file(kSettingsFile, make_record(200, "C:\\" + std::string(97, 'B'), 0, ""));
    load_settings(state, w.ports);
    EXPECT_EQ(state.game_folder, L"C:\\" + std::wstring(97, L'B'));
}

TEST_F(SettingsFileOps, CreateWritesAZeroRecordIntoANewFolder) {
    // Each pass uses its own world, since the first one leaves a file behind. The expected calls
    // are the same for both: create_folder is issued without asking first, so a folder that
    // already exists must not count as an error.
    for (bool folder_exists : {false, true}) {
        SCOPED_TRACE(folder_exists ? "folder already there" : "no folder yet");
        FakeWorld fresh;
        fresh.files.add_folder(folder_exists ? kSettingsDir : testing::kRoaming);
        LauncherState s;
        s.settings_folder = kSettingsDir;
        s.settings_file = kSettingsFile;

        load_settings(s, fresh.ports);

        // The order matters: the record is written, flushed and closed under the temporary name,
        // and only then renamed. The settings file thus appears complete or not at all.
        EXPECT_EQ(fresh.files.calls(),
                  (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"create_folder " + kSettingsDir,
                                             L"create " + kSettingsTemp, L"write 104", L"flush", L"close",
                                         L"replace_file " + kSettingsTemp + L" -> " + kSettingsFile}));
        EXPECT_EQ(fresh.files.bytes(kSettingsFile), std::string(104, '\0'));
        EXPECT_TRUE(fresh.files.has_folder(kSettingsDir));
        EXPECT_EQ(s.game_folder, L"");
        EXPECT_EQ(fresh.files.open_handles(), 0);
    }
}

TEST_F(SettingsFileOps, CreateWithoutTheParentFolderFailsWithTheSystemCode) {
    FakeWorld bare;  // not even the roaming folder exists
    LauncherState s;
    s.settings_folder = kSettingsDir;
    s.settings_file = kSettingsFile;
    // create_folder makes one level only, so without the roaming folder the system's code 3
    // reaches the caller.
    EXPECT_EQ(io_error_code([&] { load_settings(s, bare.ports); }), 3u);
    EXPECT_FALSE(bare.files.has_file(kSettingsFile));
}

TEST_F(SettingsFileOps, SaveOpensAnExistingFileAndCreatesAMissingOne) {
    SettingsRecord r;
    set_path(r, L"E:\\BF2", w.ansi);
    r.set_language("en");

    // Nothing exists yet, so this save takes the route for a new file: folder, temporary file,
    // rename.
    save_settings(w.files, kSettingsDir, kSettingsFile, r);
    EXPECT_EQ(calls(), (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"create_folder " + kSettingsDir,
                                                  L"create " + kSettingsTemp, L"write 104", L"flush", L"close",
                                         L"replace_file " + kSettingsTemp + L" -> " + kSettingsFile}));
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(6, "E:\\BF2", 2, "en"));

    // Empties the log so that the next comparison covers the second save alone. The file exists
    // now and is overwritten in place, with no temporary file or rename; that is how bytes behind
    // the record can survive a save.
    w.files.clear_calls();
    set_path(r, L"F:\\G", w.ansi);
    save_settings(w.files, kSettingsDir, kSettingsFile, r);
    EXPECT_EQ(calls(), (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile,
                                                  L"write 104", L"flush", L"close"}));
    // The shorter folder leaves the old bytes behind its length, as the copy in hand held them.
    EXPECT_EQ(w.files.bytes(kSettingsFile), make_record(4, "F:\\GF2", 2, "en"));
    EXPECT_EQ(w.files.open_handles(), 0);
}

TEST_F(SettingsFileOps, FolderStoreNeverCreatesTheFile) {
    w.files.add_folder(kSettingsDir);
    SettingsRecord r;
    set_path(r, L"E:\\BF2", w.ansi);
    // store_folder opens an existing file and has no fallback, so without one the caller gets the
    // system's code 2.
    EXPECT_EQ(io_error_code([&] { store_folder(w.files, kSettingsFile, r); }), 2u);
    EXPECT_FALSE(w.files.has_file(kSettingsFile));
}

TEST_F(SettingsFileOps, BytesAfterTheRecordSurviveEveryUpdate) {
    // The length of 7 is given because the text holds a NUL, which would otherwise end it after
    // five characters. With the 300 letters the tail is 307 bytes, longer than two records.
    const std::string tail = std::string("TAIL\x01\x00\xff", 7) + std::string(300, 'z');
    struct Case {
        const char* name;
        std::function<void(FakeWorld&)> update;
        std::string record_after;
    } const cases[] = {
        {"save_settings",
         [](FakeWorld& fw) {
             SettingsRecord r;
             set_path(r, L"E:\\BF2", fw.ansi);
             r.set_language("en");
             save_settings(fw.files, kSettingsDir, kSettingsFile, r);
         },
         make_record(6, "E:\\BF2", 2, "en")},
        {"folder store",
         [](FakeWorld& fw) {
             // This record never gets a language. store_folder writes the record it is given
             // without reading the file first, so the stored "en" is replaced by an empty language
             // in the expected result.
             SettingsRecord r;
             set_path(r, L"E:\\BF2", fw.ansi);
             store_folder(fw.files, kSettingsFile, r);
         },
         make_record(6, "E:\\BF2", 0, "")},
        {"language store",
         [](FakeWorld& fw) {
             // The copy starts empty, yet the expected record keeps C:\BF: the language store
             // takes the folder from the file and not from the copy.
             SettingsRecord copy;
             store_language(fw.files, kSettingsFile, copy, "it");
         },
         make_record(5, "C:\\BF", 2, "it")},
        {"registry folder",
         [](FakeWorld& fw) {
             LauncherState s;
             s.settings_folder = kSettingsDir;
             s.settings_file = kSettingsFile;
             // A folder found in the registry is also written to the settings file. The record is
             // read first, which is why "en" is still there afterwards.
             fw.registry.set_string(L"E:\\BF2");
             find_game_folder(s, fw.ports);
         },
         make_record(6, "E:\\BF2", 2, "en")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, make_record(5, "C:\\BF", 2, "en") + tail);
        c.update(fw);
        EXPECT_EQ(fw.files.bytes(kSettingsFile), c.record_after + tail);
        EXPECT_EQ(fw.files.open_handles(), 0);
    }
}

// Each operation that reads record 0 from an existing file.
struct Reader {
    const char* name;
    std::function<void(FakeWorld&)> run;
    std::vector<std::wstring> calls;  // up to and including the failing read
};

// Shared by the short-file test and the one for exactly one record. Each entry builds its own
// records and state inside the lambda, so it can run many times without carrying anything over.
// The operations that go on to write are listed as well, since a failed read has to stop them
// before the write.
std::vector<Reader> readers() {
    const std::wstring f = kSettingsFile;
    return {
        {"re-read",
         [](FakeWorld& fw) {
             SettingsRecord r;
             read_settings(fw.files, kSettingsFile, r);
         },
         {L"open_existing " + f, L"read 104"}},
        {"load",
         [](FakeWorld& fw) {
             LauncherState s;
             s.settings_folder = kSettingsDir;
             s.settings_file = kSettingsFile;
             load_settings(s, fw.ports);
         },
         {L"file_exists " + f, L"open_existing " + f, L"read 104"}},
        {"language store",
         [](FakeWorld& fw) {
             SettingsRecord copy;
             store_language(fw.files, kSettingsFile, copy, "it");
         },
         {L"file_exists " + f, L"open_existing " + f, L"read 104"}},
        {"registry folder",
         [](FakeWorld& fw) {
             LauncherState s;
             s.settings_folder = kSettingsDir;
             s.settings_file = kSettingsFile;
             fw.registry.set_string(L"E:\\BF2");
             find_game_folder(s, fw.ports);
         },
         {L"file_exists " + f, L"open_existing " + f, L"read 104"}},
    };
}

TEST(SettingsShortFile, ReadingLessThanOneRecordFailsWithCode100AndClosesTheFile) {
    for (const Reader& op : readers()) {
        // An empty file, a single byte, and one byte less than a record: the sizes at both ends of
        // "too short".
        for (std::size_t size : {0u, 1u, 103u}) {
            SCOPED_TRACE(std::string(op.name) + ", file of " + std::to_string(size) + " bytes");
            FakeWorld fw;
            fw.files.add_folder(kSettingsDir);
            const std::string content(size, 'A');
            fw.files.put_file(kSettingsFile, content);

            EXPECT_EQ(io_error_code([&] { op.run(fw); }), SettingsIoError::kShortRead);

            // Stops at the read: nothing written, and the file is closed all the same.
            std::vector<std::wstring> expected = op.calls;
            expected.push_back(L"close");
            EXPECT_EQ(fw.files.calls(), expected);
            EXPECT_EQ(fw.files.open_handles(), 0);
            EXPECT_EQ(fw.files.bytes(kSettingsFile), content);
        }
    }
}

TEST(SettingsShortFile, ExactlyOneRecordIsEnough) {
    for (const Reader& op : readers()) {
        SCOPED_TRACE(op.name);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        fw.files.put_file(kSettingsFile, make_record(3, "D:\\", 2, "en"));
        // No value means that no SettingsIoError was raised, so 104 bytes with nothing behind them
        // satisfy every reader.
        EXPECT_EQ(io_error_code([&] { op.run(fw); }), std::nullopt);
    }
}

TEST(SettingsShortWrite, WritingLessThanOneRecordFailsWithCode101AndClosesTheFile) {
    struct Case {
        const char* name;
        bool file_exists;
        std::function<void(FakeWorld&)> run;
    } const cases[] = {
        {"save_settings, existing file", true,
         [](FakeWorld& fw) { save_settings(fw.files, kSettingsDir, kSettingsFile, SettingsRecord{}); }},
        {"save_settings, new file", false,
         [](FakeWorld& fw) { save_settings(fw.files, kSettingsDir, kSettingsFile, SettingsRecord{}); }},
        {"folder store", true, [](FakeWorld& fw) { store_folder(fw.files, kSettingsFile, SettingsRecord{}); }},
        {"language store, existing file", true,
         [](FakeWorld& fw) {
             SettingsRecord copy;
             store_language(fw.files, kSettingsFile, copy, "en");
         }},
        {"language store, new file", false,
         [](FakeWorld& fw) {
             SettingsRecord copy;
             store_language(fw.files, kSettingsFile, copy, "en");
         }},
        {"create on load", false,
         [](FakeWorld& fw) {
             LauncherState s;
             s.settings_folder = kSettingsDir;
             s.settings_file = kSettingsFile;
             load_settings(s, fw.ports);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        if (c.file_exists) fw.files.put_file(kSettingsFile, make_record(2, "C:", 2, "it"));
        // Sixty bytes is less than a record, so the write comes up short. Both names are limited
        // because an existing file is written in place and a new one under the temporary name; one
        // setup then serves all cases.
        fw.files.limit_writes(kSettingsFile, 60);
        fw.files.limit_writes(kSettingsTemp, 60);

        EXPECT_EQ(io_error_code([&] { c.run(fw); }), SettingsIoError::kShortWrite);
        // Stops the case here if the log is empty, because back() on an empty vector is undefined.
        ASSERT_FALSE(fw.files.calls().empty());
        // A new file is written beside its place first: a full disk leaves no settings file
        // at all, rather than a short one that every later start would fail to read.
        EXPECT_EQ(fw.files.calls().back(), c.file_exists ? L"close" : L"delete_file " + kSettingsTemp);
        EXPECT_EQ(fw.files.has_file(kSettingsFile), c.file_exists);
        EXPECT_FALSE(fw.files.has_file(kSettingsTemp));
        EXPECT_EQ(fw.files.open_handles(), 0);
    }
}

TEST(SettingsSystemErrors, AFailingCallCarriesTheSystemCodeAndStopsTheOperation) {
    struct Case {
        const char* name;
        FileOp op;
        std::uint32_t code;
        bool file_exists;
        std::function<void(FakeWorld&)> run;
        // The whole log, from the first call through the failing one to the clean-up. A handle
        // that was opened is closed, and a failed new file ends with delete_file on the temporary
        // name, even when the create itself was what failed.
        std::vector<std::wstring> calls;
    } const cases[] = {
        {"open for re-read, access denied", FileOp::OpenExisting, 5, true,
         [](FakeWorld& fw) {
             SettingsRecord r;
             read_settings(fw.files, kSettingsFile, r);
         },
         {L"open_existing " + kSettingsFile}},
        {"open for folder store, sharing violation", FileOp::OpenExisting, 32, true,
         [](FakeWorld& fw) { store_folder(fw.files, kSettingsFile, SettingsRecord{}); },
         {L"open_existing " + kSettingsFile}},
        {"create for save, access denied", FileOp::Create, 5, false,
         [](FakeWorld& fw) { save_settings(fw.files, kSettingsDir, kSettingsFile, SettingsRecord{}); },
         {L"file_exists " + kSettingsFile, L"create_folder " + kSettingsDir, L"create " + kSettingsTemp,
          L"delete_file " + kSettingsTemp}},
        {"read, CRC error", FileOp::Read, 23, true,
         [](FakeWorld& fw) {
             SettingsRecord r;
             read_settings(fw.files, kSettingsFile, r);
         },
         {L"open_existing " + kSettingsFile, L"read 104", L"close"}},
        {"write, disk full", FileOp::Write, 112, true,
         [](FakeWorld& fw) { save_settings(fw.files, kSettingsDir, kSettingsFile, SettingsRecord{}); },
         {L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile, L"write 104", L"close"}},
        {"flush after the write, disk full", FileOp::Flush, 112, true,
         [](FakeWorld& fw) { save_settings(fw.files, kSettingsDir, kSettingsFile, SettingsRecord{}); },
         {L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile, L"write 104", L"flush", L"close"}},
        {"rename of a new file into place, access denied", FileOp::Replace, 5, false,
         [](FakeWorld& fw) { save_settings(fw.files, kSettingsDir, kSettingsFile, SettingsRecord{}); },
         {L"file_exists " + kSettingsFile, L"create_folder " + kSettingsDir, L"create " + kSettingsTemp,
          L"write 104", L"flush", L"close", L"replace_file " + kSettingsTemp + L" -> " + kSettingsFile,
          L"delete_file " + kSettingsTemp}},
        {"seek before the language write", FileOp::Seek, 131, true,
         [](FakeWorld& fw) {
             // The read succeeds and the seek fails, so the new language exists only in memory and
             // the file must still hold its old record.
             SettingsRecord copy;
             store_language(fw.files, kSettingsFile, copy, "it");
         },
         {L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile, L"read 104", L"seek 0", L"close"}},
        {"close after folder store", FileOp::Close, 6, true,
         [](FakeWorld& fw) { store_folder(fw.files, kSettingsFile, SettingsRecord{}); },
         {L"open_existing " + kSettingsFile, L"write 104", L"flush", L"close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        const std::string before = make_record(2, "C:", 2, "en");
        if (c.file_exists) fw.files.put_file(kSettingsFile, before);
        // The failure is set for both names, as the operation may touch the settings file directly
        // or go through the temporary one.
        fw.files.fail(c.op, kSettingsFile, c.code);
        fw.files.fail(c.op, kSettingsTemp, c.code);

        std::wstring file_named;
        // Caught by hand because the file named in the error is checked along with the code. If
        // nothing is thrown, ADD_FAILURE fails the case.
        try {
            c.run(fw);
            ADD_FAILURE() << "no error raised";
        } catch (const SettingsIoError& e) {
            EXPECT_EQ(e.code(), c.code);
            file_named = e.file();
        }
        // Even when the failing call worked on the temporary file, the error names the settings
        // file, which is the one the caller asked for.
        EXPECT_EQ(file_named, kSettingsFile);
        EXPECT_EQ(fw.files.calls(), c.calls);
        EXPECT_EQ(fw.files.open_handles(), 0);
        // Once a write has been attempted the record may have changed, so the old content is
        // required only where the failure comes before that: at open, read or seek.
        if (c.op != FileOp::Write && c.op != FileOp::Flush && c.op != FileOp::Close && c.file_exists) {
            EXPECT_EQ(fw.files.bytes(kSettingsFile), before);
        }
        if (!c.file_exists) {
            EXPECT_FALSE(fw.files.has_file(kSettingsFile));
            EXPECT_FALSE(fw.files.has_file(kSettingsTemp));
        }
    }
}

TEST(SettingsIoErrorText, NamesTheFileAndTheCode) {
    // The system's text is passed in, so the test does not depend on the language of the machine
    // it runs on.
    const SettingsIoError e(112, kSettingsFile, L"write", L"There is not enough space on the disk.");
    EXPECT_NE(e.message().find(kSettingsFile), std::wstring::npos);
    EXPECT_NE(e.message().find(L"112"), std::wstring::npos);
    EXPECT_NE(e.message().find(L"There is not enough space on the disk."), std::wstring::npos);
}

// ---- language store ----------------------------------------------------------------------

TEST(LanguageStore, ChangesOnlyTheLanguageOfTheStoredRecord) {
    for (const char* code : {"it", "en"}) {
        SCOPED_TRACE(code);
        FakeWorld fw;
        fw.files.add_folder(kSettingsDir);
        const std::string tail = "\x01\x02 after the record";
        // The stored language "xx" differs from both codes, so each pass has to make a real
        // change. The 0x7F filler shows that unused Path bytes are carried over from the file too.
        fw.files.put_file(kSettingsFile, make_record(12, "C:\\Games\\BF2", 2, "xx", '\x7f') + tail);
        // The dialog's copy is out of date; the store must read the file before writing.
        SettingsRecord copy = record_of(make_record(3, "X:\\", 0, ""));

        store_language(fw.files, kSettingsFile, copy, code);

        EXPECT_EQ(fw.files.bytes(kSettingsFile), make_record(12, "C:\\Games\\BF2", 2, code, '\x7f') + tail);
        // One open handle serves both the read and the write. Reading leaves the position at byte
        // 104, so without the seek back to 0 the record would be written over the tail instead of
        // over itself.
        EXPECT_EQ(fw.files.calls(),
                  (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"open_existing " + kSettingsFile,
                                             L"read 104", L"seek 0", L"write 104", L"flush", L"close"}));
        EXPECT_EQ(fw.files.open_handles(), 0);
    }
}

TEST(LanguageStore, WithoutAFileCreatesOneHoldingOnlyTheLanguage) {
    FakeWorld fw;
    fw.files.add_folder(kSettingsDir);
    SettingsRecord copy;
    store_language(fw.files, kSettingsFile, copy, "en");
    EXPECT_EQ(fw.files.bytes(kSettingsFile), make_record(0, "", 2, "en"));
    // Same temporary file and rename as a new file in save_settings, but with no create_folder
    // call before them.
    EXPECT_EQ(fw.files.calls(), (std::vector<std::wstring>{L"file_exists " + kSettingsFile, L"create " + kSettingsTemp,
                                                           L"write 104", L"flush", L"close",
                                                           L"replace_file " + kSettingsTemp + L" -> " + kSettingsFile}));
}

TEST(LanguageStore, DoesNotCreateTheSettingsFolder) {
    FakeWorld fw;
    fw.files.add_folder(testing::kRoaming);
    SettingsRecord copy;
    // With the settings folder absent, creating the temporary file fails and the system's code 3
    // is passed on.
    EXPECT_EQ(io_error_code([&] { store_language(fw.files, kSettingsFile, copy, "it"); }), 3u);
    EXPECT_FALSE(fw.files.has_folder(kSettingsDir));
    // rfind with a start of 0 can match only at the beginning, so this tests for a prefix. It
    // shows that creating the folder was not even tried, which the folder's absence alone would
    // not prove.
    for (const auto& call : fw.files.calls()) EXPECT_EQ(call.rfind(L"create_folder", 0), std::wstring::npos) << call;
}

}  // namespace
}  // namespace varnhold

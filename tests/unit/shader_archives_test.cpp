// The stock shader archive backup and what each launch leaves in the stock place.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/unit/fakes.h"
#include "core/game/launch.h"
#include "core/game/launcher_state.h"
#include "core/game/shader_archives.h"

namespace varnhold {
namespace {

using testing::FakeWorld;

TEST(CopyPaths, EachRoutineAppendsItsFragmentsToTheGameFolder) {
    struct Case {
        GameCopy copy;
        const wchar_t* game_folder;
        const wchar_t* from;
        const wchar_t* to;
    } const cases[] = {
        {GameCopy::RestoreStockShaders, L"E:\\BF2", L"E:\\BF2\\mods\\bf2\\shaders\\shaders_client.zip",
         L"E:\\BF2\\mods\\bf2\\shaders_client.zip"},
        {GameCopy::ProjectRealityShaders, L"E:\\BF2", L"E:\\BF2\\mods\\pr\\shaders_client.zip",
         L"E:\\BF2\\mods\\bf2\\shaders_client.zip"},
        {GameCopy::ForgottenHope2Shaders, L"E:\\BF2", L"E:\\BF2\\mods\\fh2\\shaders_client.zip",
         L"E:\\BF2\\mods\\bf2\\shaders_client.zip"},
        {GameCopy::Peacekeeper2Shaders, L"E:\\BF2", L"E:\\BF2\\mods\\opk2\\shaders_client.zip",
         L"E:\\BF2\\mods\\bf2\\shaders_client.zip"},
        {GameCopy::ProjectRealityProgram, L"E:\\BF2", L"E:\\BF2\\mods\\pr\\pr.exe", L"E:\\BF2\\pr.exe"},
        {GameCopy::RestoreStockShaders, L"D:\\", L"D:\\\\mods\\bf2\\shaders\\shaders_client.zip",
         L"D:\\\\mods\\bf2\\shaders_client.zip"},
        {GameCopy::ProjectRealityProgram, L"", L"\\mods\\pr\\pr.exe", L"\\pr.exe"},
    };
    for (const Case& c : cases) {
        // The folder goes through PrintToString because it is a wide string, and the routine is
        // shown as its number in the enumeration.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.copy) << " in "
                                          << ::testing::PrintToString(std::wstring(c.game_folder)));
        const CopyPaths p = copy_paths(c.copy, c.game_folder);
        EXPECT_EQ(p.from, c.from);
        EXPECT_EQ(p.to, c.to);
    }
}

// A game folder with the stock archive and each modification's own archive in place.
class GameFolderFiles : public ::testing::Test {
protected:
    // Two things are left out on purpose. The mods\bf2\shaders folder is missing, so a test that
    // wants a backup has to add it before it calls back_up_stock_shaders, and mods\opk2 has a
    // folder but no archive.
    GameFolderFiles() {
        w.files.add_folder(kGame + L"\\mods\\bf2");
        w.files.add_folder(kGame + L"\\mods\\pr");
        w.files.add_folder(kGame + L"\\mods\\fh2");
        w.files.add_folder(kGame + L"\\mods\\opk2");
        w.files.put_file(kStock, "stock");
        w.files.put_file(kGame + L"\\mods\\pr\\shaders_client.zip", "pr shaders");
        w.files.put_file(kGame + L"\\mods\\pr\\pr.exe", "pr program");
        w.files.put_file(kGame + L"\\mods\\fh2\\shaders_client.zip", "fh2 shaders");
    }
    // Each launch gets a fresh state, so what one launch hands to the next is the content of the
    // fake files in w. Start-up is bypassed here: a test that needs the backup makes it itself,
    // before the first launch that overwrites the stock place.
    void start(Target target) {
        LauncherState s;
        s.game_folder = kGame;
        launch(s, target, LaunchOptions{}, w.ports);
    }
    std::string stock() const { return w.files.bytes(kStock); }

    // These members are initialised before the constructor's body runs, so the body can use them
    // although they are declared below it.
    const std::wstring kGame = L"E:\\Games\\BF2";
    const std::wstring kStock = L"E:\\Games\\BF2\\mods\\bf2\\shaders_client.zip";
    const std::wstring kBackup = L"E:\\Games\\BF2\\mods\\bf2\\shaders\\shaders_client.zip";
    FakeWorld w;
};

TEST_F(GameFolderFiles, BackupIsMadeOnceWhenItsFolderExists) {
    w.files.add_folder(kGame + L"\\mods\\bf2\\shaders");
    back_up_stock_shaders(kGame, w.files);
    EXPECT_EQ(w.files.bytes(kBackup), "stock");

    // A later start finds the backup and leaves it as it is, whatever the stock place holds.
    w.files.put_file(kStock, "pr shaders");
    // Forgets the calls of the first backup, so that the list checked below belongs to the second
    // one alone.
    w.files.clear_calls();
    back_up_stock_shaders(kGame, w.files);
    EXPECT_EQ(w.files.bytes(kBackup), "stock");
    // One existence check is the whole cost of a later start. Copying again here would put "pr
    // shaders" over the one good copy of the stock archive.
    EXPECT_EQ(w.files.calls(), std::vector<std::wstring>{L"file_exists " + kBackup});
}

// The backup routine does not create its folder. Without mods\bf2\shaders it gives up quietly,
// raises nothing and leaves the stock archive in place.
TEST_F(GameFolderFiles, WithoutTheShadersFolderNoBackupIsMade) {
    back_up_stock_shaders(kGame, w.files);
    EXPECT_FALSE(w.files.has_file(kBackup));
    EXPECT_FALSE(w.files.has_folder(kGame + L"\\mods\\bf2\\shaders"));
    EXPECT_EQ(stock(), "stock");
}

// A modification is launched before each stock target, so the "stock" that is found afterwards
// must have come from the backup and cannot be a leftover. With fh2 shaders in place, for example,
// Sandbox has to bring the stock archive back. The backup itself must come through all the
// launches unchanged.
TEST_F(GameFolderFiles, StockPlaceHoldsTheArchiveOfTheLastTarget) {
    w.files.add_folder(kGame + L"\\mods\\bf2\\shaders");
    back_up_stock_shaders(kGame, w.files);

    start(Target::ProjectReality);
    EXPECT_EQ(stock(), "pr shaders");
    EXPECT_EQ(w.files.bytes(kGame + L"\\pr.exe"), "pr program");
    start(Target::StockGame);
    EXPECT_EQ(stock(), "stock");
    start(Target::ForgottenHope2);
    EXPECT_EQ(stock(), "fh2 shaders");
    start(Target::SpecialForces);
    EXPECT_EQ(stock(), "stock");
    start(Target::ForgottenHope2);
    start(Target::Sandbox);
    EXPECT_EQ(stock(), "stock");
    EXPECT_EQ(w.files.bytes(kBackup), "stock");
}

// The restoring copy has no source here, so it fails without touching its destination, and the
// archive of Forgotten Hope 2 stays through all three stock targets. Such a launch is not an error
// for the player.
TEST_F(GameFolderFiles, WithoutBackupStockTargetsKeepWhatTheLastModificationLeft) {
    back_up_stock_shaders(kGame, w.files);  // no shaders folder: no backup
    start(Target::ForgottenHope2);
    for (Target t : {Target::StockGame, Target::SpecialForces, Target::Sandbox}) {
        SCOPED_TRACE(static_cast<int>(t));
        start(t);
        EXPECT_EQ(stock(), "fh2 shaders");
    }
}

// The copy's source does not exist, which leaves the stock archive where it was, and the player is
// shown no message about it.
TEST_F(GameFolderFiles, ModificationWithoutItsArchiveLeavesTheStockPlaceAlone) {
    start(Target::Peacekeeper2);  // mods\opk2 has no archive
    EXPECT_EQ(stock(), "stock");
    EXPECT_TRUE(w.dialogs.messages.empty());
}

TEST_F(GameFolderFiles, TrailingBackslashPathsReachTheSameFiles) {
    LauncherState s;
    // With the extra backslash the paths come out as BF2\\mods and BF2\\pr.exe. The doubled
    // separator has to name the same file as a single one, or the copies would miss their sources.
    s.game_folder = kGame + L"\\";
    launch(s, Target::ProjectReality, LaunchOptions{}, w.ports);
    EXPECT_EQ(stock(), "pr shaders");
    EXPECT_EQ(w.files.bytes(kGame + L"\\pr.exe"), "pr program");
}

// ---- the replacing copy ------------------------------------------------------------------

// Whatever happens, the destination holds either all of the source or what it held before,
// and no temporary file is left beside it.
TEST(ReplaceByCopy, DestinationEndsWholeOrAsItWasAndNoTemporaryFileStays) {
    const std::wstring from = L"E:\\BF2\\mods\\pr\\shaders_client.zip";
    const std::wstring to = L"E:\\BF2\\mods\\bf2\\shaders_client.zip";
    const std::wstring temp = L"E:\\BF2\\mods\\bf2\\shaders_client.varnhold-copy.zip";
    const std::wstring old_temp = L"E:\\BF2\\mods\\bf2\\shaders_client.zip.varnhold-copy";
    // Source and stock differ in both letter and length, and the broken copies below stop at 1100
    // bytes. A destination holding a part of the source can thus be mistaken neither for the whole
    // source (3000) nor for the old content (1000).
    const std::string source(3000, 'P');
    const std::string stock(1000, 'S');
    struct Case {
        const char* name;
        // Runs after the source and the stock archive are in place, so a case may remove or
        // replace either of them.
        std::function<void(testing::FakeCopySteps&)> set;
        CopyResult result;
        std::optional<std::string> after;  // the destination's content; nullopt: no file
        std::vector<std::wstring> steps;   // in order; empty: not checked
    };
    // The copy reaches the disk (sealed) before the rename that publishes it: a power cut
    // after the rename must not leave a short archive in the destination's place.
    const std::vector<std::wstring> full_run = {L"inspect " + to,  L"remove " + old_temp,
                                                L"remove " + temp, L"copy " + from + L" -> " + temp,
                                                L"seal " + temp,   L"replace " + temp + L" -> " + to};
    const Case cases[] = {
        {"replaces an existing destination", [](testing::FakeCopySteps&) {}, CopyResult::Copied, source, full_run},
        {"makes a missing destination (the backup)", [&](testing::FakeCopySteps& f) { f.files.erase(to); },
         CopyResult::Copied, source, full_run},
        {"drive full part-way", [](testing::FakeCopySteps& f) {
             // The copy stops after 1100 bytes in the temporary file. Neither seal nor replace may
             // follow; the second removal of the temporary file in the list is the clean-up after
             // the failure.
             f.copy_fails = CopyResult::DiskFull;
             f.partial_bytes = 1100;
         },
         CopyResult::DiskFull, stock,
         {L"inspect " + to, L"remove " + old_temp, L"remove " + temp, L"copy " + from + L" -> " + temp,
          L"remove " + temp}},
        {"drive full part-way, no destination yet", [&](testing::FakeCopySteps& f) {
             // With no earlier destination, the failed copy must leave none: a short file here
             // would later pass for a finished backup, since the backup routine looks at existence
             // alone.
             f.files.erase(to);
             f.copy_fails = CopyResult::DiskFull;
             f.partial_bytes = 1100;
         },
         CopyResult::DiskFull, std::nullopt, {}},
        {"source missing", [&](testing::FakeCopySteps& f) { f.files.erase(from); }, CopyResult::Failed, stock, {}},
        {"folder not writable", [](testing::FakeCopySteps& f) { f.copy_fails = CopyResult::AccessDenied; },
         CopyResult::AccessDenied, stock, {}},
        {"replacement refused", [](testing::FakeCopySteps& f) { f.replace_fails = CopyResult::AccessDenied; },
         CopyResult::AccessDenied, stock,
         {L"inspect " + to, L"remove " + old_temp, L"remove " + temp, L"copy " + from + L" -> " + temp,
          L"seal " + temp, L"replace " + temp + L" -> " + to, L"remove " + temp}},
        {"copy cannot be flushed to the disk", [](testing::FakeCopySteps& f) { f.seal_fails = CopyResult::DiskFull; },
         CopyResult::DiskFull, stock,
         {L"inspect " + to, L"remove " + old_temp, L"remove " + temp, L"copy " + from + L" -> " + temp,
          L"seal " + temp, L"remove " + temp}},
        {"temporary file left under the older name", [&](testing::FakeCopySteps& f) { f.files[old_temp] = "half"; },
         CopyResult::Copied, source, full_run},
        // Refused before anything is written, as CopyFileW refuses them.
        {"read-only destination", [&](testing::FakeCopySteps& f) { f.read_only.insert(to); }, CopyResult::ReadOnly,
         stock, {L"inspect " + to}},
        {"folder in the destination's place", [&](testing::FakeCopySteps& f) {
             // A folder at the destination's path is refused at the inspection, before the
             // temporary files are even removed. The expected content is nullopt because the path
             // is not among the files.
             f.files.erase(to);
             f.folders.insert(to);
         },
         CopyResult::AccessDenied, std::nullopt, {L"inspect " + to}},
        {"read-only temporary file left by an earlier crash", [&](testing::FakeCopySteps& f) {
             // The leftover goes in the removal that comes before the copy, so its read-only mark
             // must not stop the run: the steps are those of an ordinary copy.
             f.files[temp] = "half";
             f.read_only.insert(temp);
         },
         CopyResult::Copied, source, full_run},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeCopySteps f;
        f.files[from] = source;
        f.files[to] = stock;
        c.set(f);

        EXPECT_EQ(replace_by_copy(from, to, f), c.result);

        // The count is asked first because operator[] would insert an empty file for a missing
        // key, and the destination would then seem to exist.
        EXPECT_EQ(f.files.count(to) ? std::optional<std::string>(f.files[to]) : std::nullopt, c.after);
        EXPECT_EQ(f.files.count(temp), 0u) << "temporary file left";
        EXPECT_EQ(f.files.count(old_temp), 0u) << "temporary file of an older Varnhold left";
        // In the case with the missing source there is nothing to compare. In the others the copy
        // must leave its source untouched.
        if (f.files.count(from)) {
            EXPECT_EQ(f.files[from], source);
        }
        if (!c.steps.empty()) {
            EXPECT_EQ(f.steps, c.steps);
        }
    }
}

// A read-only source (a modification's archive, say) makes a read-only copy; in the
// destination's place it would refuse every later copy over it, the stock archive's return
// among them.
TEST(ReplaceByCopy, AReadOnlySourceLeavesAWritableDestination) {
    const std::wstring pr = L"E:\\BF2\\mods\\pr\\shaders_client.zip";
    const std::wstring backup = L"E:\\BF2\\mods\\bf2\\shaders\\shaders_client.zip";
    const std::wstring stock = L"E:\\BF2\\mods\\bf2\\shaders_client.zip";
    testing::FakeCopySteps f;
    f.files = {{pr, "pr"}, {backup, "stock"}, {stock, "stock"}};
    f.read_only.insert(pr);

    // The temporary file takes over the mark of its source, so the mark has to be gone once the
    // file stands in the stock place.
    EXPECT_EQ(replace_by_copy(pr, stock, f), CopyResult::Copied);
    EXPECT_EQ(f.read_only.count(stock), 0u);
    // The second copy proves the point: with the mark still set, the inspection would answer
    // ReadOnly, as in the table above, and the stock archive could not return.
    EXPECT_EQ(replace_by_copy(backup, stock, f), CopyResult::Copied);
    EXPECT_EQ(f.files[stock], "stock");
}

// The temporary file keeps its destination's extension: Windows redirects a write under
// Program Files by it, and never redirects an executable's.
TEST(TemporaryCopyPath, KeepsTheDestinationsExtension) {
    // The marker goes before the last dot of the file name. A dot in a folder name does not count,
    // nor does one that starts the file name; in those cases the marker goes at the end. With
    // archive.tar.gz, just .gz is taken as the extension.
    struct Case {
        const wchar_t* to;
        const wchar_t* temporary;
    } const cases[] = {
        {L"C:\\Games\\BF2\\pr.exe", L"C:\\Games\\BF2\\pr.varnhold-copy.exe"},
        {L"C:\\BF2\\mods\\bf2\\shaders_client.zip", L"C:\\BF2\\mods\\bf2\\shaders_client.varnhold-copy.zip"},
        {L"C:\\Users\\p\\Varnhold\\settings.ini", L"C:\\Users\\p\\Varnhold\\settings.varnhold-copy.ini"},
        {L"C:\\Games.v2\\README", L"C:\\Games.v2\\README.varnhold-copy"},  // the dot is the folder's
        {L"C:\\Games\\.profile", L"C:\\Games\\.profile.varnhold-copy"},     // a name, not an extension
        {L"C:\\Games\\archive.tar.gz", L"C:\\Games\\archive.tar.varnhold-copy.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.to)));
        EXPECT_EQ(temporary_copy_path(c.to), c.temporary);
        // The older scheme put the marker after the whole name, whatever the extension. Its path
        // still has to be known so that replace_by_copy can remove such leftovers.
        EXPECT_EQ(old_temporary_copy_path(c.to), std::wstring(c.to) + L".varnhold-copy");
    }
}

}  // namespace
}  // namespace varnhold

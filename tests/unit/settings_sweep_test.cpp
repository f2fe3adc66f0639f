// A seeded sweep over every settings file length from 0 to 300 bytes with random contents:
// each reader and writer either works or fails with the short-read code, never crashes
// (the suite runs under AddressSanitizer and UBSan), and never leaves a damaged record.
#include <gtest/gtest.h>

#include <random>

#include "tests/unit/fakes.h"
#include "core/game/game_folder.h"
#include "core/game/launcher_state.h"
#include "core/windows_path.h"

namespace varnhold::testing {
namespace {

std::string random_bytes(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(byte(rng));
    return s;
}

struct SweepWorld : FakeWorld {
    LauncherState state;
    SweepWorld() {
        files.add_folder(kRoaming);
        files.add_folder(kSettingsDir);
        state.settings_folder = kSettingsDir;
        state.settings_file = kSettingsFile;
    }
};

// What a reader of the first 104 bytes must find for the folder: the bytes in use, at most 100.
std::wstring expected_folder(const std::string& file) {
    const std::size_t used = std::min<std::size_t>(static_cast<unsigned char>(file[0]), 100);
    std::wstring w;
    for (std::size_t i = 0; i < used; ++i) {
        const unsigned char c = static_cast<unsigned char>(file[1 + i]);
        w += static_cast<wchar_t>(c);
    }
    return w;
}

TEST(SettingsSweep, EveryLengthAndContentLoadsOrFailsCleanly) {
    std::mt19937 rng(20261215);
    for (std::size_t length = 0; length <= 300; ++length) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE("length " + std::to_string(length) + " round " + std::to_string(round));
            const std::string original = random_bytes(rng, length);

            // Start-up load without a registry folder.
            SweepWorld w;
            w.files.put_file(kSettingsFile, original);
            const auto code = io_error_code([&] { load_settings(w.state, w.ports); });
            if (length < SettingsRecord::kSize) {
                EXPECT_EQ(code, std::optional<std::uint32_t>(SettingsIoError::kShortRead));
                EXPECT_TRUE(w.state.game_folder.empty());
            } else {
                EXPECT_EQ(code, std::nullopt);
                // A folder not named in full is as good as none: the player is asked.
                const std::wstring folder = expected_folder(original);
                EXPECT_EQ(w.state.game_folder, is_absolute_folder(folder) ? folder : std::wstring());
            }
            EXPECT_EQ(w.files.bytes(kSettingsFile), original) << "a load never writes";
            EXPECT_EQ(w.files.open_handles(), 0);

            // The language dialog's read-modify-write: only bytes 101..103 may change.
            SweepWorld d;
            d.files.put_file(kSettingsFile, original);
            SettingsRecord copy;
            const auto store = io_error_code([&] { store_language(d.files, kSettingsFile, copy, "it"); });
            const std::string after = d.files.bytes(kSettingsFile);
            if (length < SettingsRecord::kSize) {
                EXPECT_EQ(store, std::optional<std::uint32_t>(SettingsIoError::kShortRead));
                EXPECT_EQ(after, original) << "a failed store must not write a partial record";
            } else {
                ASSERT_EQ(store, std::nullopt);
                std::string expected = original;
                expected[101] = 2;
                expected[102] = 'i';
                expected[103] = 't';
                EXPECT_EQ(after, expected);
            }
            EXPECT_EQ(d.files.open_handles(), 0);

            // The registry step stores a folder over whatever the file held.
            SweepWorld r;
            r.files.put_file(kSettingsFile, original);
            r.registry.set_string(L"D:\\Games\\Battlefield 2");
            const auto reg = io_error_code([&] { find_game_folder(r.state, r.ports); });
            const std::string stored = r.files.bytes(kSettingsFile);
            if (length < SettingsRecord::kSize) {
                EXPECT_EQ(reg, std::optional<std::uint32_t>(SettingsIoError::kShortRead));
                EXPECT_EQ(stored, original);
            } else {
                ASSERT_EQ(reg, std::nullopt);
                const std::string folder = "D:\\Games\\Battlefield 2";
                EXPECT_EQ(static_cast<unsigned char>(stored[0]), folder.size());
                EXPECT_EQ(stored.substr(1, folder.size()), folder);
                // Unused path bytes, the language and everything after the record are kept.
                EXPECT_EQ(stored.substr(1 + folder.size()), original.substr(1 + folder.size()));
            }
            EXPECT_EQ(r.files.open_handles(), 0);
        }
    }
}

}  // namespace
}  // namespace varnhold::testing

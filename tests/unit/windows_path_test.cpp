// Which folders are named in full, and their extended-length form.
#include <gtest/gtest.h>

#include "core/windows_path.h"

namespace varnhold {
namespace {

TEST(AbsoluteFolder, OnlyADriveRootOrAShareNamesAFolderInFull) {
    struct Case {
        const wchar_t* path;
        bool absolute;
    } const cases[] = {
        {L"C:\\Games\\BF2", true},
        {L"d:/games/bf2", true},
        {L"C:\\", true},
        {L"\\\\server\\share\\BF2", true},
        {L"\\\\?\\C:\\Games", true},
        {L"\\\\?\\UNC\\server\\share", true},
        {L"Games\\BF2", false},    // relative to the current folder
        {L"\\Games\\BF2", false},  // the current drive's root
        {L"C:Games", false},       // the current folder of drive C
        {L"C:", false},
        {L"", false},
        {L"\\\\server", false},  // no share
        {L"\\\\\\server\\share", false},
        {L"\\\\.\\COM1", false},  // a device
        {L"\\\\?\\GLOBALROOT\\Device", false},
        {L"1:\\Games", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(is_absolute_folder(c.path), c.absolute);
    }
    EXPECT_FALSE(is_absolute_folder(std::wstring(L"C:\\Games\0\\x", 12)));
}

TEST(ExtendedLengthPath, SpellsTheFullPathAsTheSystemWouldResolveIt) {
    struct Case {
        const wchar_t* path;
        const wchar_t* extended;
    } const cases[] = {
        {L"C:\\Games\\BF2\\mods\\bf2\\shaders_client.zip", L"\\\\?\\C:\\Games\\BF2\\mods\\bf2\\shaders_client.zip"},
        // A game folder stored with its trailing backslash doubles the one the paths add.
        {L"C:\\Games\\BF2\\\\mods\\pr\\pr.exe", L"\\\\?\\C:\\Games\\BF2\\mods\\pr\\pr.exe"},
        {L"E:/Games/BF2/pr.exe", L"\\\\?\\E:\\Games\\BF2\\pr.exe"},
        {L"\\\\nas\\games\\BF2\\pr.exe", L"\\\\?\\UNC\\nas\\games\\BF2\\pr.exe"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"\\\\?\\C:\\Already", L"\\\\?\\C:\\Already"},
        // Left for the system to resolve, as before.
        {L"C:\\Games\\..\\BF2\\pr.exe", L"C:\\Games\\..\\BF2\\pr.exe"},
        {L"C:\\Games\\.\\pr.exe", L"C:\\Games\\.\\pr.exe"},
        {L"Games\\pr.exe", L"Games\\pr.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(extended_length_path(c.path), c.extended);
    }
}

}  // namespace
}  // namespace varnhold

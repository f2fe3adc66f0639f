// Registering Varnhold for bf2:// links and taking it back, over the registry's fake: what
// the user's classes hold afterwards, what the box says, and that another program's
// handler is kept, given back and otherwise left alone.
#include <gtest/gtest.h>

#include <set>

#include "core/join/link_registration.h"
#include "tests/unit/fakes.h"

namespace varnhold {
namespace {

using testing::FakeRegistry;
using Classes = std::map<std::wstring, std::map<std::wstring, std::wstring>>;

// Runs register_links and unregister_links on a fake registry and compares the user's classes
// afterwards with a whole expected state. Registering stores its own command a second time as
// VarnholdCommand and keeps a replaced handler in the two VarnholdPrevious values; unregistering
// puts that handler back, or removes the entry when none was kept. The states below are maps from
// key to value name to text, with an empty name for the key's default value. They build on one
// another, so their order in the file matters.
const std::wstring kProgram = L"C:\\Games\\Varnhold\\Varnhold.exe";
// Windows puts the link in the place of %1. The quotes keep a path or a link with spaces together
// as one argument.
const std::wstring kOwnCommand = L"\"C:\\Games\\Varnhold\\Varnhold.exe\" \"%1\"";
const std::wstring kOwnIcon = L"\"C:\\Games\\Varnhold\\Varnhold.exe\",0";
// Written by a copy in another folder. It still counts as Varnhold's, because the entry's
// VarnholdCommand holds this same command, not because of the path.
const std::wstring kMovedCommand = L"\"D:\\Old\\Varnhold.exe\" \"%1\"";
const std::wstring kOtherCommand = L"\"C:\\Program Files\\Linker\\linker.exe\" -join \"%1\"";
const std::wstring kOtherIcon = L"C:\\Program Files\\Linker\\linker.exe,1";
// The fake keeps the machine's values in one flat map, named "key / value name". The default value
// has an empty name, so the text ends right after the slash and its space.
const std::wstring kMachineKey = L"SOFTWARE\\Classes\\bf2\\shell\\open\\command / ";
// Without quotes although the path has a space, so the program's name in the box can't be found by
// cutting at the first space.
const std::wstring kMachineCommand = L"C:\\Program Files\\Machine Linker\\ml.exe %1";

// The user's entry with another program's handler.
const Classes kOther = {
    {L"bf2", {{L"", L"URL:Linker"}, {L"URL Protocol", L""}}},
    {L"bf2\\DefaultIcon", {{L"", kOtherIcon}}},
    {L"bf2\\shell\\open\\command", {{L"", kOtherCommand}}},
};

// Varnhold's entry where there was none before.
const Classes kOwn = {
    {L"bf2", {{L"", L"URL:Battlefield 2 server"}, {L"URL Protocol", L""}, {L"VarnholdCommand", kOwnCommand}}},
    {L"bf2\\DefaultIcon", {{L"", kOwnIcon}}},
    {L"bf2\\shell\\open\\command", {{L"", kOwnCommand}}},
};

// Varnhold's entry over another program's, which is kept.
const Classes kOwnOverOther = {
    {L"bf2",
     {{L"", L"URL:Linker"},
      {L"URL Protocol", L""},
      {L"VarnholdCommand", kOwnCommand},
      {L"VarnholdPreviousCommand", kOtherCommand},
      {L"VarnholdPreviousIcon", kOtherIcon}}},
    {L"bf2\\DefaultIcon", {{L"", kOwnIcon}}},
    {L"bf2\\shell\\open\\command", {{L"", kOwnCommand}}},
};

// An entry a copy of Varnhold in another folder wrote, over another program's.
const Classes kMovedOverOther = {
    {L"bf2",
     {{L"", L"URL:Linker"},
      {L"URL Protocol", L""},
      {L"VarnholdCommand", kMovedCommand},
      {L"VarnholdPreviousCommand", kOtherCommand},
      {L"VarnholdPreviousIcon", kOtherIcon}}},
    {L"bf2\\DefaultIcon", {{L"", L"\"D:\\Old\\Varnhold.exe\",0"}}},
    {L"bf2\\shell\\open\\command", {{L"", kMovedCommand}}},
};

// Another program's handler written over Varnhold's: Varnhold's marks are still there.
const Classes kOtherOverOwn = {
    {L"bf2", {{L"", L"URL:Battlefield 2 server"}, {L"URL Protocol", L""}, {L"VarnholdCommand", kOwnCommand}}},
    {L"bf2\\DefaultIcon", {{L"", kOtherIcon}}},
    {L"bf2\\shell\\open\\command", {{L"", kOtherCommand}}},
};

// Takes the map by value and changes only that copy, so the shared states stay as they are for the
// other tests.
Classes without_key(Classes classes, const std::wstring& key) {
    classes.erase(key);
    return classes;
}

// Adds the key or the value if it isn't there yet, otherwise replaces the text.
Classes with_value(Classes classes, const std::wstring& key, const std::wstring& value, const std::wstring& text) {
    classes[key][value] = text;
    return classes;
}

// Varnhold's entry over another program's whose uninstaller has since removed its open
// command: the kept handler names a program that is gone.
const Classes kOwnOverRemoved = without_key(kOwnOverOther, L"bf2\\shell\\open\\command");
// Registered again there: Varnhold's entry alone, the other program's description kept.
const Classes kOwnAfterRemoved = with_value(kOwn, L"bf2", L"", L"URL:Linker");

// The "%1" inside this folder's name would be replaced by the link too, and the command would then
// point to a path that doesn't exist. Registering therefore refuses it before anything is written.
const std::wstring kPercentProgram = L"C:\\Games\\100%1 off\\Varnhold.exe";

enum class Action { Register, Unregister };

// Turns a state into text with one line a value, so a failed comparison shows which value differs.
// The map is sorted, so equal states give equal text.
std::wstring printed(const Classes& classes) {
    std::wstring t;
    for (const auto& key : classes)
        for (const auto& value : key.second) t += L"[" + key.first + L" / " + value.first + L" = " + value.second + L"]\n";
    return t;
}

// Registering twice must not lose the kept handler: if Varnhold's own command were then stored as
// the previous one, unregistering would give the links back to Varnhold. Unregistering changes
// nothing when the open command isn't Varnhold's, even if its marks are still in the entry.
TEST(LinkRegistration, WhatEachCaseLeavesAndSays) {
    struct Case {
        const char* name;
        Action action;
        Classes before;
        // Puts a handler in the machine's classes, which apply where the user has none. It is
        // named in the box, but never kept among the previous values.
        bool machine_handler;
        Classes after;
        // Each part has to occur somewhere in the text. If a row expects "Nothing was changed",
        // that part must stand last, because the check for writes below looks only there; the list
        // must not be empty either.
        std::vector<const wchar_t*> said;  // parts of the box's text
        std::wstring program = kProgram;  // the path of Varnhold.exe
        bool done = true;  // false: an error box
    } const cases[] = {
        {"register, none before", Action::Register, {}, false, kOwn,
         {L"Varnhold now opens bf2:// links for this Windows user", kProgram.c_str(), L"--unregister-links undoes"}},
        {"register over another program's", Action::Register, kOther, false, kOwnOverOther,
         {L"now opens", L"It replaces \"C:\\Program Files\\Linker\\linker.exe\"", L"--unregister-links gives them back"}},
        {"register where only the machine has a handler", Action::Register, {}, true, kOwn,
         {L"now opens", L"takes the place of \"C:\\Program Files\\Machine Linker\\ml.exe\"",
          L"stays registered for the machine"}},
        {"register again", Action::Register, kOwnOverOther, false, kOwnOverOther,
         {L"already opened bf2:// links", kProgram.c_str()}},
        {"register from a moved copy: the entry names this one, the kept handler stays", Action::Register,
         kMovedOverOther, false, kOwnOverOther, {L"already opened"}},
        {"register over another program that replaced Varnhold's", Action::Register, kOtherOverOwn, false,
         {{L"bf2",
           {{L"", L"URL:Battlefield 2 server"},
            {L"URL Protocol", L""},
            {L"VarnholdCommand", kOwnCommand},
            {L"VarnholdPreviousCommand", kOtherCommand},
            {L"VarnholdPreviousIcon", kOtherIcon}}},
          {L"bf2\\DefaultIcon", {{L"", kOwnIcon}}},
          {L"bf2\\shell\\open\\command", {{L"", kOwnCommand}}}},
         {L"It replaces \"C:\\Program Files\\Linker\\linker.exe\""}},
        {"register again after the kept handler's program removed its command: the kept one is forgotten",
         Action::Register, kOwnOverRemoved, false, kOwnAfterRemoved,
         {L"Varnhold now opens bf2:// links for this Windows user", L"--unregister-links undoes"}},
        {"the same where the machine has a handler", Action::Register, kOwnOverRemoved, true, kOwnAfterRemoved,
         {L"takes the place of \"C:\\Program Files\\Machine Linker\\ml.exe\""}},
        {"register from a path with a '%': refused, nothing written", Action::Register, {}, false, {},
         {L"from a folder whose path holds a '%'", L"Move Varnhold.exe to a folder without '%'",
          L"Varnhold.exe: C:\\Games\\100%1 off\\Varnhold.exe", L"Nothing was changed."},
         kPercentProgram, false},
        {"register from a path with a '%' over another program's: it keeps the links", Action::Register, kOther,
         false, kOther, {L"holds a '%'", L"Nothing was changed."}, kPercentProgram, false},
        {"unregister, none before", Action::Unregister, {}, false, {}, {L"Nothing was changed."}},
        {"unregister another program's", Action::Unregister, kOther, false, kOther,
         {L"opened by \"C:\\Program Files\\Linker\\linker.exe\", not by Varnhold. Nothing was changed."}},
        {"unregister another program's that replaced Varnhold's", Action::Unregister, kOtherOverOwn, false,
         kOtherOverOwn, {L"not by Varnhold. Nothing was changed."}},
        {"unregister the machine's", Action::Unregister, {}, true, {},
         {L"opened by \"C:\\Program Files\\Machine Linker\\ml.exe\", not by Varnhold. Nothing was changed."}},
        {"unregister Varnhold's: the entry goes", Action::Unregister, kOwn, false, {},
         {L"Varnhold no longer opens bf2:// links for this Windows user."}},
        {"unregister Varnhold's: the machine's handler shows again", Action::Unregister, kOwn, true, {},
         {L"no longer opens", L"\"C:\\Program Files\\Machine Linker\\ml.exe\", registered for the machine, opens "
                              L"them again."}},
        {"unregister Varnhold's: the other program's comes back as it was", Action::Unregister, kOwnOverOther, false,
         kOther, {L"no longer opens", L"\"C:\\Program Files\\Linker\\linker.exe\", which opened them before, opens "
                                      L"them again."}},
        {"unregister from a moved copy", Action::Unregister, kMovedOverOther, false, kOther, {L"no longer opens"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        registry.user_classes = c.before;
        if (c.machine_handler) registry.machine_classes[kMachineKey] = kMachineCommand;
        // The program's path matters for registering, which writes it. The moved-copy row shows
        // that unregistering also works on an entry that names another path.
        const LinkRegistration r =
            c.action == Action::Register ? register_links(registry, c.program) : unregister_links(registry, c.program);
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(printed(registry.user_classes), printed(c.after));
        for (const wchar_t* part : c.said)
            EXPECT_NE(r.text.find(part), std::wstring::npos)
                << ::testing::PrintToString(std::wstring(part)) << " in " << ::testing::PrintToString(r.text);
        if (std::wstring(c.said.back()).find(L"Nothing was changed") != std::wstring::npos) {
            // Stricter than comparing the states: writing a value back unchanged would leave them
            // equal, but would still be recorded here.
            EXPECT_TRUE(registry.class_writes.empty()) << ::testing::PrintToString(registry.class_writes);
        }
    }
}

// Registry names don't depend on case, so the names are compared in lower case. They go through a
// second set because lowering them can change their order.
std::wstring printed(const std::set<std::wstring>& names) {
    std::set<std::wstring> lower;
    for (std::wstring name : names) {
        for (wchar_t& ch : name)
            if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch - L'A' + L'a');
        lower.insert(name);
    }
    std::wstring t;
    for (const std::wstring& name : lower) t += L"[" + name + L"]";
    return t;
}

// The full round trip. The stored type has to come back too: in a plain string Windows would not
// expand a variable such as %ProgramFiles%, and the restored command would stop working.
TEST(LinkRegistration, RegisterThenUnregisterGivesBackWhatWasThere) {
    struct Case {
        const char* name;
        Classes before;
        std::set<std::wstring> expandable;  // values stored as REG_EXPAND_SZ
    } const cases[] = {
        {"nothing", {}, {}},
        {"another program's handler", kOther, {}},
        {"another program's handler in expandable strings, with their type",
         kOther,
         {L"bf2\\shell\\open\\command / ", L"bf2\\DefaultIcon / "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        registry.user_classes = c.before;
        registry.expandable = c.expandable;
        // Has to stop the test on failure: if nothing had been registered, the state would still
        // equal the one before and the comparison below would pass.
        ASSERT_TRUE(register_links(registry, kProgram).done);
        ASSERT_TRUE(unregister_links(registry, kProgram).done);
        EXPECT_EQ(printed(registry.user_classes), printed(c.before));
        EXPECT_EQ(printed(registry.expandable), printed(c.expandable));
    }
}

TEST(LinkRegistration, AFailedWriteIsSaid) {
    struct Case {
        const char* name;
        Action action;
        Classes before;
        // How many writes go through before the fake starts to fail: 0 stops the first one, 6 lets
        // six pass and stops the seventh.
        int writes_that_work;
    } const cases[] = {
        {"register, first write", Action::Register, {}, 0},
        {"register, last write", Action::Register, {}, 6},
        {"register over another, keeping it", Action::Register, kOther, 0},
        {"unregister, removing", Action::Unregister, kOwn, 0},
        {"unregister, restoring", Action::Unregister, kOwnOverOther, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        registry.user_classes = c.before;
        registry.fail_writes_after = c.writes_that_work;
        const LinkRegistration r =
            c.action == Action::Register ? register_links(registry, kProgram) : unregister_links(registry, kProgram);
        EXPECT_FALSE(r.done);
        EXPECT_NE(r.text.find(L"could not"), std::wstring::npos) << ::testing::PrintToString(r.text);
        // The message names the key, so the player knows where a half-finished change may have
        // been left.
        EXPECT_NE(r.text.find(L"HKEY_CURRENT_USER\\Software\\Classes\\bf2"), std::wstring::npos);
    }
}

TEST(LinkRegistration, ProgramOfACommand) {
    struct Case {
        std::wstring command;
        std::wstring program;
    } const cases[] = {
        {L"\"C:\\Program Files\\A\\a.exe\" \"%1\"", L"C:\\Program Files\\A\\a.exe"},
        {L"  \"C:\\A\\a.exe\"", L"C:\\A\\a.exe"},
        {L"C:\\Program Files\\A\\a.EXE %1", L"C:\\Program Files\\A\\a.EXE"},
        {L"C:\\A\\a.exe", L"C:\\A\\a.exe"},
        {L"rundll32 url.dll,FileProtocolHandler %1", L"rundll32"},
        {L"\"C:\\unclosed", L"C:\\unclosed"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(program_of_command(c.command), c.program) << c.command;
}

}  // namespace
}  // namespace varnhold

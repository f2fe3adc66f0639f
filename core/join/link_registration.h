#pragma once
// Varnhold as the handler of bf2:// links, for the current Windows user only: the entry
// HKEY_CURRENT_USER\Software\Classes\bf2, which Windows (and the browsers through it) read
// before the machine's own classes. Nothing is written anywhere else; the machine's
// handler, if any, is only read, to name it.
//
// A handler of another program found in the user's entry is kept beside Varnhold's, so
// that unregistering puts it back; unregistering never touches a handler that is not
// Varnhold's.
#include <string>

#include "core/ports.h"

namespace varnhold {

// What registering or unregistering did, for its one box.
struct LinkRegistration {
    bool done = false;  // false: refused, or a registry write failed; the box is an error
    std::wstring text;
};

// `program` is this exe's full path.
LinkRegistration register_links(Registry& registry, const std::wstring& program);
LinkRegistration unregister_links(Registry& registry, const std::wstring& program);

// The program an open command starts: the quoted first part, or up to ".exe".
std::wstring program_of_command(const std::wstring& command);

// Where the entry lives, below HKEY_CURRENT_USER\Software\Classes, and the value names
// other programs see there.
extern const wchar_t kLinkKey[];
extern const wchar_t kLinkCommandKey[];
extern const wchar_t kLinkIconKey[];
extern const wchar_t kUrlProtocolValue[];
extern const wchar_t kOwnCommandValue[];       // the open command as Varnhold wrote it
extern const wchar_t kPreviousCommandValue[];  // the other program's open command
extern const wchar_t kPreviousIconValue[];     // and its icon

}  // namespace varnhold

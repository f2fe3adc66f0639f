#pragma once
// "Create a desktop shortcut" on a tile: a shortcut on the player's desktop that starts the
// tile's target as the tile does (Varnhold.exe --play TARGET), named for the target, with
// the exe's folder as its working folder and the exe's icon.
#include <string>

#include "core/game/launch.h"

namespace varnhold::ui {

// The shortcut's file name without a folder, "Project Reality (Varnhold).lnk"; with
// `number` above 1, the free name "Project Reality (Varnhold) (2).lnk".
std::wstring shortcut_file_name(Target target, int number);

struct ShortcutMade {
    bool made = false;
    std::wstring path;   // where it went, or where it could not go
    std::wstring error;  // the system's reason, when not made
};

// Puts the shortcut in `folder` (the desktop, when empty). A shortcut of that name is
// replaced only when it is Varnhold's for the same target: this exe with the same
// arguments; otherwise the next free name is taken.
ShortcutMade create_desktop_shortcut(Target target, const std::wstring& program, const std::wstring& folder = L"");

}  // namespace varnhold::ui

#pragma once
// The shader archive copies inside the game folder.
#include <string>

#include "core/ports.h"

namespace varnhold {

enum class CopyRoutine { shaderbf2, shaderpr, shaderfh2, shaderopk2, eseguibilepr };

struct CopyPaths {
    std::wstring from;
    std::wstring to;
};
// Paths are GameDir followed by the backslash-led fragment, with no separator handling.
CopyPaths copy_paths(CopyRoutine routine, const std::wstring& game_dir);

// Start-up step 7: back up the stock archive unless a backup exists.
void shaders(const std::wstring& game_dir, FileSystem& fs);
CopyResult run_copy(CopyRoutine routine, const std::wstring& game_dir, FileSystem& fs);

// Where a copy to `to` is written before it takes `to`'s place: beside it, so that the
// replacement is a rename within one folder and never a second copy across drives.
std::wstring temporary_copy_path(const std::wstring& to);

// A copy that ends either with `to` holding all of `from`, or with `to` as it was and no
// temporary file left: the content goes to the temporary file first, which then replaces
// `to` in one step. A destination that CopyFileW would refuse (a folder, a read-only file)
// is refused before anything is written.
CopyResult replace_by_copy(const std::wstring& from, const std::wstring& to, CopySteps& steps);

}  // namespace varnhold

#pragma once
// The shader archive copies inside the game folder.
#include <string>

#include "core/ports.h"
#include "core/windows_path.h"

namespace varnhold {

// Each copy a launch makes before the start; a launch's row lists them in order.
enum class GameCopy {
    RestoreStockShaders,    // the backup of the stock archive back into place
    ProjectRealityShaders,  // a modification's archive in place of the stock one
    ForgottenHope2Shaders,
    Peacekeeper2Shaders,
    ProjectRealityProgram,  // pr.exe from the modification's folder to the game folder
};

struct CopyPaths {
    std::wstring from;
    std::wstring to;
};
// Paths are game_folder followed by the backslash-led fragment, with no separator handling.
CopyPaths copy_paths(GameCopy copy, const std::wstring& game_folder);

// Start-up step 7: back up the stock archive unless a backup exists.
void back_up_stock_shaders(const std::wstring& game_folder, FileSystem& fs);
CopyResult make_copy(GameCopy copy, const std::wstring& game_folder, FileSystem& fs);


// A copy that ends either with `to` holding all of `from`, or with `to` as it was and no
// temporary file left: the content goes to the temporary file first, which then replaces
// `to` in one step. A destination that CopyFileW would refuse (a folder, a read-only file)
// is refused before anything is written.
CopyResult replace_by_copy(const std::wstring& from, const std::wstring& to, CopySteps& steps);

}  // namespace varnhold

#pragma once
// The shader archive copies inside the game folder.
#include <string>

#include "ports.h"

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

}  // namespace varnhold

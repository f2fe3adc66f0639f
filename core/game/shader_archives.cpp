#include "core/game/shader_archives.h"

namespace varnhold {

namespace {
const wchar_t kStock[] = L"\\mods\\bf2\\shaders_client.zip";
const wchar_t kBackup[] = L"\\mods\\bf2\\shaders\\shaders_client.zip";
const wchar_t kPr[] = L"\\mods\\pr\\shaders_client.zip";
const wchar_t kFh2[] = L"\\mods\\fh2\\shaders_client.zip";
const wchar_t kOpk2[] = L"\\mods\\opk2\\shaders_client.zip";
const wchar_t kPrProgram[] = L"\\mods\\pr\\pr.exe";
const wchar_t kPrProgramDest[] = L"\\pr.exe";
}  // namespace

CopyPaths copy_paths(GameCopy copy, const std::wstring& game_folder) {
    switch (copy) {
    case GameCopy::RestoreStockShaders: return {game_folder + kBackup, game_folder + kStock};
    case GameCopy::ProjectRealityShaders: return {game_folder + kPr, game_folder + kStock};
    case GameCopy::ForgottenHope2Shaders: return {game_folder + kFh2, game_folder + kStock};
    case GameCopy::Peacekeeper2Shaders: return {game_folder + kOpk2, game_folder + kStock};
    case GameCopy::ProjectRealityProgram: return {game_folder + kPrProgram, game_folder + kPrProgramDest};
    }
    return {};
}

void back_up_stock_shaders(const std::wstring& game_folder, FileSystem& fs) {
    // Made once: the backup must keep the archive as the game installed it.
    if (!fs.file_exists(game_folder + kBackup)) fs.copy_file(game_folder + kStock, game_folder + kBackup);
}

CopyResult make_copy(GameCopy copy, const std::wstring& game_folder, FileSystem& fs) {
    const CopyPaths p = copy_paths(copy, game_folder);
    return fs.copy_file(p.from, p.to);
}


CopyResult replace_by_copy(const std::wstring& from, const std::wstring& to, CopySteps& steps) {
    const Destination d = steps.inspect(to);
    if (d.folder) return CopyResult::AccessDenied;
    if (d.read_only) return CopyResult::ReadOnly;
    const std::wstring temporary = temporary_copy_path(to);
    // One left behind by a copy that was cut off (a crash, a power cut) would block this one,
    // or sit in the game's folders for good.
    steps.remove(old_temporary_copy_path(to));
    steps.remove(temporary);
    CopyResult result = steps.copy(from, temporary);
    if (result == CopyResult::Copied) result = steps.seal(temporary);
    if (result == CopyResult::Copied) result = steps.replace(temporary, to);
    // A copy that stopped part-way may have left a partial file.
    if (result != CopyResult::Copied) steps.remove(temporary);
    return result;
}

}  // namespace varnhold

#pragma once
// The six tiles of the main window and every name each goes by: on the command line, on its
// tile, as the folder of its modification (which a link's mod field and a server's variant
// name), and the program the launch table starts for it. Pure.
#include <array>
#include <string>

namespace varnhold {

// The six things a player can start, one per tile of the main window.
enum class Target { StockGame, SpecialForces, ProjectReality, ForgottenHope2, Peacekeeper2, Sandbox };

struct Tile {
    Target target;
    // What the command line calls it (--play, --servers), and so the export and the server
    // window's settings file.
    const wchar_t* name;
    // What a player calls it, as its tile shows it: the tile's name for screen readers, the
    // usage text's, the server window's target list.
    const wchar_t* title;
    // Its modification's folder in mods: a link's mod name and a server's variant, in any case.
    const wchar_t* folder;
    // Servers that report a variant starting with this (and longer) run it too; null if none.
    const wchar_t* variant_prefix;
    // Started from the game folder.
    const wchar_t* program;
};

inline constexpr std::array<Tile, 6> kTiles = {{
    {Target::StockGame, L"bf2", L"Battlefield 2", L"bf2", nullptr, L"bf2.exe"},
    {Target::SpecialForces, L"sf", L"Special Forces", L"xpack", nullptr, L"bf2.exe"},
    // Project Reality's servers name their releases and test builds pr_...
    {Target::ProjectReality, L"pr", L"Project Reality", L"pr", L"pr_", L"pr.exe"},
    {Target::ForgottenHope2, L"fh2", L"Forgotten Hope 2", L"fh2", nullptr, L"fh2.exe"},
    {Target::Peacekeeper2, L"opk2", L"Operation Peacekeeper 2", L"opk2", nullptr, L"bf2.exe"},
    {Target::Sandbox, L"sandbox", L"Sandbox", L"sandbox", nullptr, L"bf2.exe"},
}};

constexpr const Tile& tile_of(Target target) {
    for (const Tile& tile : kTiles)
        if (tile.target == target) return tile;
    return kTiles[0];
}

constexpr const wchar_t* target_title(Target target) { return tile_of(target).title; }

// The tile the command line calls `name` (exactly), or null.
const Tile* tile_named(const std::wstring& name);
// The tile whose folder is `folder` (in any case), or null.
const Tile* tile_of_folder(const std::wstring& folder);

}  // namespace varnhold

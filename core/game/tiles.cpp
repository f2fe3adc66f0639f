#include "core/game/tiles.h"

#include "core/text.h"

namespace varnhold {

const Tile* tile_named(const std::wstring& name) {
    for (const Tile& tile : kTiles)
        if (name == tile.name) return &tile;
    return nullptr;
}

const Tile* tile_of_folder(const std::wstring& folder) {
    for (const Tile& tile : kTiles)
        if (equal_ignoring_case(folder, tile.folder)) return &tile;
    return nullptr;
}

}  // namespace varnhold

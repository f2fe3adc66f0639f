// The artwork compiled into the program, decoded.
#include "tests/ui/harness.h"

namespace varnhold::ui_test {

// Loads each listed resource from the running module and compares its decoded size with the table,
// so a picture replaced by one of another size needs its row changed here. The last two checks pin
// down failure: the result is an empty picture.
void artwork_decodes() {
    struct Art {
        int id;
        const char* name;
        int width, height;
    };
    const Art art[] = {
        {IDR_BOXART, "box art", 209, 260},        {IDR_LINE_H345, "line 345", 345, 2},
        {IDR_LINE_H460, "line 460", 460, 2},      {IDR_LINE_V255, "line 255", 2, 255},
        {IDR_LINE_V353, "line 353", 3, 353},      {IDR_LINE_V93, "line 93", 3, 93},
        {IDR_TILE_PR, "PR tile", 100, 63},        {IDR_TILE_BF2, "BF2 tile", 86, 64},
        {IDR_TILE_FH2, "FH2 tile", 120, 64},      {IDR_TILE_SF, "SF tile", 93, 56},
        {IDR_EMBLEM_OPK2, "OPK2 emblem", 48, 48}, {IDR_EMBLEM_SANDBOX, "Sandbox emblem", 37, 35},
        {IDR_TOGGLE_UNFOLD, "unfold", 50, 15},    {IDR_TOGGLE_FOLD, "fold", 49, 17},
        {IDR_ABOUT_ART, "about art", 225, 153},
    };
    for (const Art& a : art) {
        const ui::Picture p = ui::Picture::from_resource(GetModuleHandleW(nullptr), a.id);
        check(!p.empty(), std::string(a.name) + " decodes");
        // Rects with a zero origin let one check compare width and height together.
        equal(std::string(a.name) + " size", (Rect{0, 0, a.width, a.height}), (Rect{0, 0, p.size().width, p.size().height}));
    }
    // This holds only while no resource of the program takes the number 9999.
    check(ui::Picture::from_resource(GetModuleHandleW(nullptr), 9999).empty(), "a missing picture is empty");
    const char junk[] = "not a picture";
    // sizeof counts the terminating zero as well, so 14 bytes go in.
    check(ui::Picture::from_memory(junk, sizeof junk).empty(), "junk decodes to nothing");
}

}  // namespace varnhold::ui_test

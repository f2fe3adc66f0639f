#pragma once
// Resource identifiers of the windows' icon and artwork, shared with app/Varnhold.rc, which
// compiles them in. They live with the windows so that the windows need nothing of app/.
// Pictures are stored as RCDATA, PNG files decoded at run time by the decoder linked into the
// program (image/), so the artwork script's output goes into the exe unchanged.

#define IDI_APP 1

#define IDR_BOXART 101          /* the main window's box art, PNG 209x260, info badge */
#define IDR_LINE_H345 102       /* horizontal separator, PNG 345x2 */
#define IDR_LINE_H460 103       /* separator at the fold, PNG 460x2 */
#define IDR_LINE_V255 104       /* line between the tile columns, PNG 2x255 */
#define IDR_LINE_V353 105       /* line beside the box art, PNG 3x353 */
#define IDR_LINE_V93 106        /* line beside the lower options, PNG 3x93 */
#define IDR_TILE_PR 107         /* Project Reality tile, PNG 100x63 */
#define IDR_TILE_BF2 108        /* stock game tile, PNG 86x64 */
#define IDR_TILE_FH2 109        /* Forgotten Hope 2 tile, PNG 120x64 */
#define IDR_TILE_SF 110         /* Special Forces tile, PNG 93x56 */
#define IDR_EMBLEM_OPK2 111     /* Operation Peacekeeper 2 emblem, PNG 48x48 */
#define IDR_EMBLEM_SANDBOX 112  /* Sandbox emblem, PNG 37x35 */
#define IDR_TOGGLE_UNFOLD 113   /* toggle that unfolds, PNG 50x15 */
#define IDR_TOGGLE_FOLD 114     /* toggle that folds, PNG 49x17 */
#define IDR_ABOUT_ART 115       /* the about box's artwork, PNG 225x153 */

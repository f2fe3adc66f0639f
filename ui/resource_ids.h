#pragma once
// Resource identifiers of the windows' icon and artwork, shared with app/Varnhold.rc, which
// compiles them in. They live with the windows so that the windows need nothing of app/.
// Pictures are stored as RCDATA, PNG files decoded at run time by the decoder linked into the
// program (image/), so the artwork script's output goes into the exe unchanged.

#define IDI_APP 1

#define IDR_BOXART 101          /* Image1 of the main window, PNG 209x260, info badge */
#define IDR_LINE_H345 102       /* horizontal separator, PNG 345x2 */
#define IDR_LINE_H460 103       /* separator at the fold, PNG 460x2 */
#define IDR_LINE_V255 104       /* Image4, PNG 2x255 */
#define IDR_LINE_V353 105       /* Image6, PNG 3x353 */
#define IDR_LINE_V93 106        /* Image23, PNG 3x93 */
#define IDR_TILE_PR 107         /* Image9, PNG 100x63 */
#define IDR_TILE_BF2 108        /* Image10, PNG 86x64 */
#define IDR_TILE_FH2 109        /* Image8, PNG 120x64 */
#define IDR_TILE_SF 110         /* Image11, PNG 93x56 */
#define IDR_EMBLEM_OPK2 111     /* Image13, PNG 48x48 */
#define IDR_EMBLEM_SANDBOX 112  /* Image24, PNG 37x35 */
#define IDR_TOGGLE_UNFOLD 113   /* Image14, PNG 50x15 */
#define IDR_TOGGLE_FOLD 114     /* Image15, PNG 49x17 */
#define IDR_ABOUT_ART 115       /* Image1 of the about box, PNG 225x153 */

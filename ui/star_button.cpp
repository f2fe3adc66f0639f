#include "ui/star_button.h"

#include <algorithm>

namespace varnhold::ui {

namespace {

// A regular five-pointed star of outer radius 1 about its middle, from its top point round
// to the right, y downward: the outer points on the circle, the inner corners at 0.381966 of
// it. Written out rather than worked out with sin and cos, which would bring their code into
// the exe for ten fixed numbers.
constexpr double kCorners[10][2] = {
    {0.0, -1.0},           {0.224514, -0.309017}, {0.951057, -0.309017}, {0.363271, 0.118034},
    {0.587785, 0.809017},  {0.0, 0.381966},       {-0.587785, 0.809017}, {-0.363271, 0.118034},
    {-0.951057, -0.309017}, {-0.224514, -0.309017},
};
// Its size: 2 sin 72° across, 1 + cos 36° from top to bottom.
constexpr double kWidthPerRadius = 1.902113;
constexpr double kHeightPerRadius = 1.809017;

}  // namespace

void draw_star_button(const DRAWITEMSTRUCT& item, bool on, int dpi) {
    const HDC dc = item.hDC;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    RECT face = item.rcItem;
    DrawFrameControl(dc, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));

    // Clear of the button's edge and of the focus rectangle inside it.
    const int margin = MulDiv(4, dpi, 96);
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    const double radius =
        std::min((width - 2 * margin) / kWidthPerRadius, (height - 2 * margin) / kHeightPerRadius);
    if (radius >= 2) {
        // Pushed, the star moves down and right as a button's caption does.
        const int shift = pushed ? MulDiv(1, dpi, 96) : 0;
        const double centre_x = item.rcItem.left + width / 2.0 + shift;
        const double centre_y = item.rcItem.top + (height - kHeightPerRadius * radius) / 2.0 + radius + shift;
        // Within the button's own client area, so no coordinate is below 0 and adding a half
        // before truncating rounds.
        POINT corners[10];
        for (int k = 0; k < 10; ++k)
            corners[k] = {static_cast<LONG>(centre_x + radius * kCorners[k][0] + 0.5),
                          static_cast<LONG>(centre_y + radius * kCorners[k][1] + 0.5)};
        const int colour = disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
        const HPEN pen = CreatePen(PS_SOLID, std::max(1, MulDiv(1, dpi, 96)), GetSysColor(colour));
        const HGDIOBJ old_pen = SelectObject(dc, pen);
        const HGDIOBJ old_brush =
            SelectObject(dc, on ? static_cast<HGDIOBJ>(GetSysColorBrush(colour)) : GetStockObject(NULL_BRUSH));
        Polygon(dc, corners, 10);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -MulDiv(3, dpi, 96), -MulDiv(3, dpi, 96));
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace varnhold::ui

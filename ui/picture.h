#pragma once
// Pictures of the artwork, kept in the exe as RCDATA in their own file formats (JPEG, BMP,
// GIF, PNG, ICO). Each is decoded once, with the system's imaging component (WIC), into
// 32-bit premultiplied pixels, and drawn with its transparency.
#include <windows.h>

#include <cstddef>
#include <vector>

#include "common/win32_handles.h"
#include "ui/layout.h"

namespace varnhold::ui {

class Picture {
public:
    Picture() = default;
    Picture(Picture&&) = default;
    Picture& operator=(Picture&&) = default;

    // An empty picture when the resource is missing or cannot be decoded: the window then
    // simply shows nothing there. For an icon, the image nearest to `preferred` is taken.
    static Picture from_resource(HMODULE module, int id, Size preferred);
    static Picture from_memory(const void* data, std::size_t size, Size preferred);

    bool empty() const { return pixels_.empty(); }
    // Size of the picture in its own pixels.
    Size size() const { return size_; }

    // Draws the picture at x,y scaled to width x height (a smooth filter when the size
    // differs from its own), blending its transparent parts.
    void draw(HDC dc, int x, int y, int width, int height) const;

private:
    HBITMAP bitmap_of_size(HDC dc, int width, int height) const;

    std::vector<BYTE> pixels_;  // top-down rows of premultiplied BGRA
    Size size_;
    mutable Bitmap cache_;  // the last size drawn, since sizes only change with the density
    mutable Size cache_size_;
};

}  // namespace varnhold::ui

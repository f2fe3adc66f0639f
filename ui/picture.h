#pragma once
// Pictures of the artwork, kept in the exe as RCDATA: PNG files. Each is decoded once, by
// the decoder linked into the program (image/image.h), into 32-bit premultiplied pixels,
// and drawn with its transparency. No COM and no imaging component: the first frame waits
// for nothing but its own pictures.
#include <windows.h>

#include <cstddef>
#include <vector>

#include "common/win32_handles.h"
#include "image/image.h"
#include "ui/layout.h"

namespace varnhold::ui {

class Picture {
public:
    Picture() = default;
    Picture(Picture&&) = default;
    Picture& operator=(Picture&&) = default;

    // An empty picture when the resource is missing or cannot be decoded: the window then
    // simply shows nothing there.
    static Picture from_resource(HMODULE module, int id);
    static Picture from_memory(const void* data, std::size_t size);

    bool empty() const { return image_.empty(); }
    // Size of the picture in its own pixels.
    Size size() const { return {image_.width, image_.height}; }

    // Draws the picture at x,y scaled to width x height (each pixel the average of the area
    // it covers when the size differs from its own), blending its transparent parts.
    void draw(HDC dc, int x, int y, int width, int height) const;

private:
    HBITMAP bitmap_of_size(HDC dc, int width, int height) const;

    image::DecodedImage image_;
    mutable Bitmap cache_;  // the last size drawn, since sizes only change with the density
    mutable Size cache_size_;
};

}  // namespace varnhold::ui

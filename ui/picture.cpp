/*
 * Decodes PNG data and blends it onto a device context at the size asked for. from_resource finds
 * the bytes and hands them to from_memory; draw gets its bitmap from bitmap_of_size, which keeps
 * the last size made, so that repainting at that size neither scales nor copies again. That cache
 * changes inside const methods, so one Picture must not be drawn from two threads at once.
 */
#include "ui/picture.h"

#include <cstring>

namespace varnhold::ui {

Picture Picture::from_resource(HMODULE module, int id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!data || size == 0) return {};
    return from_memory(data, size);
}

Picture Picture::from_memory(const void* data, std::size_t size) {
    Picture picture;
    picture.image_ = image::decode_png(static_cast<const std::uint8_t*>(data), size);
    return picture;
}

HBITMAP Picture::bitmap_of_size(HDC dc, int width, int height) const {
    if (cache_ && cache_size_ == Size{width, height}) return cache_.get();
    cache_.reset();

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, like the decoded rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return nullptr;
    if (Size{width, height} == size()) {
        // At 32 bits a row takes exactly width x 4 bytes and needs no padding, so all rows go over
        // in one copy.
        std::memcpy(bits, image_.pixels.data(), image_.pixels.size());
    } else {
        const std::vector<std::uint8_t> scaled = image::scale_area(image_, width, height);
        if (scaled.empty()) return nullptr;
        std::memcpy(bits, scaled.data(), scaled.size());
    }
    GdiFlush();
    cache_ = std::move(bitmap);
    cache_size_ = {width, height};
    return cache_.get();
}

void Picture::draw(HDC dc, int x, int y, int width, int height) const {
    if (empty() || width <= 0 || height <= 0) return;
    HBITMAP bitmap = bitmap_of_size(dc, width, height);
    if (!bitmap) return;
    MemoryDc memory(dc);
    Selected selected(memory.get(), bitmap);
    // The constant 255 adds no transparency of its own; AC_SRC_ALPHA takes each pixel's alpha and
    // expects premultiplied colours.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // gdi32's own entry point: AlphaBlend lives in msimg32.dll, which is no KnownDLL.
    GdiAlphaBlend(dc, x, y, width, height, memory.get(), 0, 0, width, height, blend);
}

}  // namespace varnhold::ui

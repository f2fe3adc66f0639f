#include "ui/picture.h"

#include <wincodec.h>

#include <cstdlib>
#include <cstring>

namespace varnhold::ui {

namespace {

Com<IWICImagingFactory> imaging_factory() {
    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.put_void())))
        factory.reset();
    return factory;
}

// Icons hold several images; the one nearest the wanted size (a larger one rather than a
// smaller one) gives the sharpest result.
UINT best_frame(IWICBitmapDecoder* decoder, Size preferred) {
    UINT count = 0;
    if (FAILED(decoder->GetFrameCount(&count)) || count <= 1 || preferred.width <= 0) return 0;
    UINT best = 0;
    long long best_score = -1;
    for (UINT i = 0; i < count; ++i) {
        Com<IWICBitmapFrameDecode> frame;
        UINT w = 0, h = 0;
        if (FAILED(decoder->GetFrame(i, frame.put())) || FAILED(frame->GetSize(&w, &h))) continue;
        const long long diff = static_cast<long long>(w) - preferred.width;
        // Smaller images rank after every larger one; among larger ones, the closest wins.
        const long long score = diff >= 0 ? diff : 1000000 - diff;
        if (best_score < 0 || score < best_score) {
            best_score = score;
            best = i;
        }
    }
    return best;
}

}  // namespace

Picture Picture::from_resource(HMODULE module, int id, Size preferred) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!data || size == 0) return {};
    return from_memory(data, size, preferred);
}

Picture Picture::from_memory(const void* data, std::size_t size, Size preferred) {
    Picture picture;
    Com<IWICImagingFactory> factory = imaging_factory();
    if (!factory) return picture;
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)),
                                            static_cast<DWORD>(size))))
        return picture;
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.put())))
        return picture;
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(best_frame(decoder.get(), preferred), frame.put()))) return picture;
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return picture;
    UINT w = 0, h = 0;
    if (FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || w > 8192 || h > 8192)
        return picture;
    std::vector<BYTE> pixels(static_cast<std::size_t>(w) * h * 4);
    if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size()), pixels.data())))
        return picture;
    picture.pixels_ = std::move(pixels);
    picture.size_ = {static_cast<int>(w), static_cast<int>(h)};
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
    const UINT stride = static_cast<UINT>(width) * 4;
    const UINT bytes = stride * static_cast<UINT>(height);

    bool done = false;
    if (Size{width, height} == size_) {
        std::memcpy(bits, pixels_.data(), pixels_.size());
        done = true;
    } else if (Com<IWICImagingFactory> factory = imaging_factory()) {
        Com<IWICBitmap> source;
        Com<IWICBitmapScaler> scaler;
        done = SUCCEEDED(factory->CreateBitmapFromMemory(
                   static_cast<UINT>(size_.width), static_cast<UINT>(size_.height),
                   GUID_WICPixelFormat32bppPBGRA, static_cast<UINT>(size_.width) * 4,
                   static_cast<UINT>(pixels_.size()), const_cast<BYTE*>(pixels_.data()),
                   source.put())) &&
               SUCCEEDED(factory->CreateBitmapScaler(scaler.put())) &&
               SUCCEEDED(scaler->Initialize(source.get(), static_cast<UINT>(width),
                                            static_cast<UINT>(height),
                                            WICBitmapInterpolationModeFant)) &&
               SUCCEEDED(scaler->CopyPixels(nullptr, stride, bytes, static_cast<BYTE*>(bits)));
    }
    if (!done) return nullptr;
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
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // gdi32's own entry point: AlphaBlend lives in msimg32.dll, which is no KnownDLL.
    GdiAlphaBlend(dc, x, y, width, height, memory.get(), 0, 0, width, height, blend);
}

}  // namespace varnhold::ui

/*
 * Resizes a premultiplied BGRA picture in two passes, first along the rows and then down the
 * columns, with the weights for each axis worked out once beforehand. Values stay in float between
 * the passes, so rounding happens only at the end. All four channels can be averaged alike because
 * the colours already carry their alpha.
 */
#include "image/image.h"

#include <algorithm>

namespace varnhold::image {

std::vector<std::uint8_t> scale_area(const DecodedImage& image, int width, int height) {
    if (image.empty() || width <= 0 || height <= 0 || width > kMaxScaledSide || height > kMaxScaledSide) return {};
    // For each new pixel along one axis: the old pixels it covers and how much of each.
    struct Tap {
        int first;
        std::vector<float> weights;
    };
    // The weights of one new pixel add up to about 1. From 3 pixels to 2 the ratio is 1.5: pixel 0
    // takes 2/3 of old 0 and 1/3 of old 1.
    const auto taps = [](int from, int to) {
        std::vector<Tap> result(static_cast<std::size_t>(to));
        const double ratio = static_cast<double>(from) / to;
        for (int d = 0; d < to; ++d) {
            const double start = d * ratio, end = (d + 1) * ratio;
            Tap& t = result[static_cast<std::size_t>(d)];
            t.first = static_cast<int>(start);
            // The bound on s matters when rounding puts the last end just past the edge.
            for (int s = t.first; s < from && s < end; ++s)
                t.weights.push_back(static_cast<float>((std::min<double>(end, s + 1) - std::max<double>(start, s)) / ratio));
        }
        return result;
    };
    const std::vector<Tap> across = taps(image.width, width), down = taps(image.height, height);

    // New width but still the old height.
    std::vector<float> rows(static_cast<std::size_t>(width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        float* dst = rows.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Tap& t = across[static_cast<std::size_t>(x)];
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                for (int c = 0; c < 4; ++c) dst[x * 4 + c] += t.weights[k] * src[(t.first + static_cast<int>(k)) * 4 + c];
        }
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const Tap& t = down[static_cast<std::size_t>(y)];
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 4;
        for (int i = 0; i < width * 4; ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                sum += t.weights[k] * rows[(static_cast<std::size_t>(t.first) + k) * width * 4 + i];
            // Adding 0.5 makes the truncating cast round to nearest; the clamp absorbs float drift
            // past 255.
            dst[i] = static_cast<std::uint8_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

}  // namespace varnhold::image

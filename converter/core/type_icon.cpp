/*
 * Adapts a decoded icon for the waypoint store. FitIconToStore shrinks an oversized icon,
 * TypeIconBitmap copies the pixels into a library bitmap with a colour-keyed transparent
 * background, and TypeIconHotspot gives the centre point.
 */
#include "type_icon.h"

#include <algorithm>
#include <cstring>

namespace conv {

IconImage FitIconToStore(const IconImage& icon) {
  if (icon.width <= kMaxTypeIconSide && icon.height <= kMaxTypeIconSide) return icon;
  const uint32_t longer = std::max(icon.width, icon.height);
  IconImage out;
  // Both sides scale by the same factor, so the aspect stays: 128 x 96 gives 32 x 24. A side that
  // would round to 0 is kept at 1; for 1000 x 10 the height is 10 * 32 / 1000 = 0, so it becomes
  // 1.
  out.width =
      std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{icon.width} * kReducedTypeIconSide / longer));
  out.height =
      std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{icon.height} * kReducedTypeIconSide / longer));
  out.pixels.resize(size_t{out.width} * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    // Each target row samples a source row by integer division; in the 128 x 96 example, row y
    // takes source row y * 96 / 24 = 4y.
    const uint32_t sy = static_cast<uint32_t>(uint64_t{y} * icon.height / out.height);
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint32_t sx = static_cast<uint32_t>(uint64_t{x} * icon.width / out.width);
      std::memcpy(&out.pixels[(size_t{y} * out.width + x) * 4],
                  &icon.pixels[(size_t{sy} * icon.width + sx) * 4], 4);
    }
  }
  return out;
}

ObjectPtr<CBmp32> TypeIconBitmap(const IconImage& icon) {
  ObjectPtr<CBmp32> bitmap =
      Made(Bmp32Create(static_cast<int32_t>(icon.width), static_cast<int32_t>(icon.height), false));
  const size_t rowBytes = size_t{icon.width} * 4;
  for (int32_t y = static_cast<int32_t>(icon.height) - 1; y >= 0; --y)
    std::memcpy(bitmap->GetRow(y), &icon.pixels[static_cast<size_t>(y) * rowBytes], rowBytes);
  const uint32_t key = bitmap->GetRow(static_cast<int32_t>(icon.height) - 1)[0];
  bitmap->SetAlphaByColourKey(0, 255, key);
  return bitmap;
}

float TypeIconHotspot(uint32_t side) { return static_cast<float>(side) / 2.0f - 0.5f; }

}  // namespace conv

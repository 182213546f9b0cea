// A waypoint type's picture from the old program's icon file.
#pragma once

#include <cstdint>

#include "ico_decoder.h"
#include "library_status.h"
#include "vmlib/bmp.h"

namespace conv {

// Sides the waypoint store accepts for a type's icon, in pixels.
inline constexpr uint32_t kMaxTypeIconSide = 64;
// The longer side an icon too large for the store is reduced to.
inline constexpr uint32_t kReducedTypeIconSide = 32;

// The icon reduced by nearest neighbour so that its longer side is
// kReducedTypeIconSide, when a side exceeds kMaxTypeIconSide; otherwise
// unchanged.
IconImage FitIconToStore(const IconImage& icon);

// A library bitmap of the icon's size holding its pixels row for row, with
// the pixels of the bottom-left pixel's colour transparent (alpha 0) and all
// others opaque: the icon was drawn on a blank bitmap, and its background
// shows through in that colour.
ObjectPtr<CBmp32> TypeIconBitmap(const IconImage& icon);

// The hot spot of an icon of that side: its centre, side / 2 - 0.5.
float TypeIconHotspot(uint32_t side);

}  // namespace conv

// The font of the converter's windows.
#pragma once

#include <QFont>

namespace convqt {

// Tahoma 8 pt; where Tahoma is not installed fontconfig picks the nearest face
// (DejaVu Sans on Debian), so the layout is drawn for that too.
QFont FormFont();
// The same face at a pixel height, optionally bold (the header's labels).
QFont FormFontPixels(int pixels, bool bold = false);

}  // namespace convqt

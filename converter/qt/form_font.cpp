#include "form_font.h"

namespace convqt {

namespace {
constexpr const char* kFace = "Tahoma";
}

QFont FormFont() {
  QFont font(kFace);
  font.setPointSize(8);
  // Without this Qt may match a bitmap or symbol face; any sans face will do.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont FormFontPixels(int pixels, bool bold) {
  QFont font(kFace);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace convqt

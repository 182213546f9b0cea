/*
 * Draws pictures on labels dimmed through the library's night screen, and redraws them whenever
 * that screen reports a change. Show records each label's undimmed original in shown_ and draws it
 * through Dimmed. The night screen calls the static Listener with this object as user data, and
 * Listener redraws every recorded original. The constructor registers the listener and the
 * destructor removes it, both only when a night screen was given, and a label's destroyed signal
 * drops its entry.
 */
#include "night_pictures.h"

#include <QLabel>
#include <QPixmap>
#include <utility>

#include "vmlib/bmp.h"
#include "vmlib/sysinfo.h"

namespace convqt {

namespace {

constexpr int32_t kPixelFormatA8R8G8B8 = 9;

QImage Dimmed(CNightScreen* nightScreen, const QImage& picture) {
  if (nightScreen == nullptr || picture.isNull() || !nightScreen->IsActive()) return picture;
  // Format_ARGB32 is the library's A8R8G8B8: blue, green, red, alpha bytes.
  QImage copy = picture.convertToFormat(QImage::Format_ARGB32);
  const BmpSurfaceDesc surface{kPixelFormatA8R8G8B8, static_cast<int32_t>(copy.bytesPerLine()), copy.width(),
                               copy.height(), 1};
  // bits() is the non-const accessor, so it detaches the copy from any data it still shares with
  // picture; only the copy is dimmed and the caller's picture keeps its pixels.
  nightScreen->DimPixels(copy.bits(), &surface);
  return copy;
}

}  // namespace

QImage DimForNight(const QImage& picture) { return Dimmed(GetNightScreen(), picture); }

NightPictures::NightPictures(CNightScreen* nightScreen) : nightScreen_(nightScreen) {
  if (nightScreen_ != nullptr) nightScreen_->AddListener(&NightPictures::Listener, this);
}

NightPictures::~NightPictures() {
  if (nightScreen_ != nullptr) nightScreen_->RemoveListener(&NightPictures::Listener, this);
}

void NightPictures::Show(QLabel* label, const QImage& picture) {
  // Connects only on a label's first Show; a later Show on the same label replaces its entry
  // without adding a second connection.
  if (!shown_.contains(label))
    connect(label, &QObject::destroyed, this, [this](QObject* gone) { shown_.remove(gone); });
  shown_.insert(label, Shown{label, picture});
  label->setPixmap(QPixmap::fromImage(Dimmed(nightScreen_, picture)));
}

void NightPictures::Listener(void* userData, CNightScreen*, int32_t) {
  // On, off and a new brightness all come down to drawing each original as
  // night mode now asks.
  static_cast<NightPictures*>(userData)->Refresh();
}

void NightPictures::Refresh() {
  for (const Shown& shown : std::as_const(shown_))
    shown.label->setPixmap(QPixmap::fromImage(Dimmed(nightScreen_, shown.original)));
}

}  // namespace convqt

// Keeps the pictures on screen in step with the library's night screen: a
// picture shown through this object is drawn dimmed while night mode is on,
// undimmed when it goes off, and dimmed again when the brightness changes.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>

class QLabel;
class CNightScreen;

namespace convqt {

// A copy of picture dimmed by the night screen's current brightness when
// night mode is active, the picture itself otherwise (also without a night
// screen). Loaded pictures of dialogs go through this once.
QImage DimForNight(const QImage& picture);

class NightPictures : public QObject {
  Q_OBJECT
public:
  // Registers the listener with the library's night screen, which must stay
  // alive until this object goes (null: pictures are shown as they are).
  explicit NightPictures(CNightScreen* nightScreen);
  ~NightPictures() override;
  NightPictures(const NightPictures&) = delete;
  NightPictures& operator=(const NightPictures&) = delete;

  // Shows picture on label, dimmed as night mode asks, and keeps it in step
  // until another picture is shown there or the label is destroyed.
  void Show(QLabel* label, const QImage& picture);

private:
  static void Listener(void* userData, CNightScreen* nightScreen, int32_t event);
  void Refresh();

  struct Shown {
    QLabel* label;
    QImage original;
  };
  CNightScreen* nightScreen_;
  // Keyed by the label as a plain object, which is all that is left of it
  // when its destroyed() signal arrives.
  QHash<const QObject*, Shown> shown_;
};

}  // namespace convqt

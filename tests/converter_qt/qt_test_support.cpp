#include "qt_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSet>

#include "message_dialog.h"
#include "vmlib/languages.h"

namespace qttest {

LibraryScope::LibraryScope() : binding_(std::make_unique<conv::LibraryBinding>()) {
  SetAvailableLanguages(2);
  SetCurrentLanguage(kLangDutch);
}

LibraryScope::~LibraryScope() = default;

MessageBoxAnswerer::MessageBoxAnswerer(conv::MessageButton answer) : answer_(answer) {
  connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
  timer_.start(5);
}

void MessageBoxAnswerer::Poll() {
  auto* box = qobject_cast<convqt::TMessageDialog*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  ShownMessage shown;
  shown.caption = box->windowTitle();
  if (auto* message = Child<QLabel>(box, "Message")) shown.text = message->text();
  shown_.push_back(shown);
  auto* button = Child<QAbstractButton>(box, convqt::ButtonObjectName(answer_));
  if (button != nullptr)
    button->click();
  else
    box->reject();  // the asked-for button is not there: the test will see the result 0
}

void WhenModalShows(const char* objectName, std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  const QString name = QString::fromLatin1(objectName);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, name, action] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool found = modal != nullptr && modal->isVisible() && modal->objectName() == name;
    if (!found && clock->elapsed() < 10000) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (!found) return;
    QPointer<QWidget> dialog(modal);
    action(modal);
    // An action that failed part-way leaves the dialog open: close it, or
    // the test would wait for it for ever.
    if (dialog != nullptr && dialog->isVisible()) dialog->close();
  });
  timer->start(5);
}

QImage Render(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget->render(&image);
  return image;
}

int DistinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

std::filesystem::path SaveScreenshot(const QImage& image, const QString& name) {
  const QString folder = QDir(QStringLiteral(VM_SCREENSHOT_DIR)).absolutePath();
  QDir().mkpath(folder);
  const QString path = folder + '/' + name + ".png";
  image.save(path, "PNG");
  return path.toStdString();
}

}  // namespace qttest

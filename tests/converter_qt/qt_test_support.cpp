/*
 * Implements the helpers the wizard tests share: a library scope with two languages and Dutch
 * current, and program information whose restart and terminate actions only record. Two
 * timer-driven pollers check the active modal widget every 5 ms and act on it from inside that
 * widget's own event loop. Render, DistinctColours and SaveScreenshot turn a widget into an image,
 * count its colours and store it as PNG.
 */
#include "qt_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSet>

#include "message_dialog.h"
#include "vmlib/exceptions.h"
#include "vmlib/languages.h"

namespace qttest {

LibraryScope::LibraryScope() : binding_(std::make_unique<conv::LibraryBinding>()) {
  SetAvailableLanguages(2);
  SetCurrentLanguage(kLangDutch);
}

LibraryScope::~LibraryScope() = default;

RecordingProgInfo::RecordingProgInfo() {
  conv::ProgInfoActions actions;
  actions.restart = [this](const std::string& file) {
    reportFile_ = file;
    return true;
  };
  // Only sets a flag, so the test process keeps running after the handler reports.
  actions.terminate = [this] { terminated_ = true; };
  progInfo_ = std::make_unique<conv::TProgInfo>("Ankrum Pro 3 Database Converter", conv::kConverterGuid,
                                                ExceptionHandlerGet(), actions);
}

MessageBoxAnswerer::MessageBoxAnswerer(conv::MessageButton answer) : answer_(answer) {
  connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
  timer_.start(5);
}

void MessageBoxAnswerer::Poll() {
  auto* box = qobject_cast<convqt::TMessageDialog*>(QApplication::activeModalWidget());
  // Only a visible TMessageDialog counts; other modal widgets, such as the browse dialogs, are
  // left to ModalWatcher.
  if (box == nullptr || !box->isVisible()) return;
  ShownMessage shown;
  shown.caption = box->windowTitle();
  if (auto* message = Child<QLabel>(box, "Message")) shown.text = message->text();
  shown_.push_back(shown);
  // Called before the button is pressed, while the window behind the box still shows its state.
  if (beforeAnswer_) beforeAnswer_(box);
  auto* button = Child<QAbstractButton>(box, convqt::ButtonObjectName(answer_));
  if (button != nullptr)
    button->click();
  else
    box->reject();  // the asked-for button is not there: the test will see the result 0
}

ModalWatcher::ModalWatcher(const char* objectName, std::function<void(QWidget*)> action)
    : objectName_(QString::fromLatin1(objectName)), action_(std::move(action)) {
  connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Poll);
  timer_.start(5);
}

void ModalWatcher::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible() || modal->objectName() != objectName_) return;
  ++handled_;
  // The guard becomes null if the action deletes the dialog, so the close below never touches a
  // freed widget.
  QPointer<QWidget> dialog(modal);
  action_(modal);
  if (dialog != nullptr && dialog->isVisible()) dialog->close();
}

QImage Render(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32);
  // Filled first so that pixels the widget does not paint are transparent rather than leftover
  // memory.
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
  // mkpath does nothing when the folder already exists.
  QDir().mkpath(folder);
  const QString path = folder + '/' + name + ".png";
  image.save(path, "PNG");
  return path.toStdString();
}

}  // namespace qttest

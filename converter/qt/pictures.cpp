/*
 * Maps each Picture to the name of its PNG in the :/pictures resource folder and loads that file
 * as 32-bit ARGB. StepPicture chooses a step's picture by page number.
 */
#include "pictures.h"

#include <QString>

namespace convqt {

namespace {

const char* ResourceName(Picture picture) {
  switch (picture) {
    case Picture::HeaderImage:
      return "HEADER_IMAGE";
    case Picture::Step1:
      return "STEP_1";
    case Picture::Step2:
      return "STEP_2";
    case Picture::Step3:
      return "STEP_3";
    case Picture::Step4:
      return "STEP_4";
    case Picture::MessageWarning:
      return "MB_WARNING";
    case Picture::MessageError:
      return "MB_ERROR";
    case Picture::MessageInformation:
      return "MB_INFORMATION";
    case Picture::MessageConfirm:
      return "MB_CONFIRM";
  }
  return "";
}

}  // namespace

QImage LoadPicture(Picture picture) {
  QImage image(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(ResourceName(picture))), "PNG");
  // Converting a null image gives a null image, so a resource that failed to load comes back null.
  return image.convertToFormat(QImage::Format_ARGB32);
}

Picture StepPicture(int page) {
  switch (page) {
    case 1:
      return Picture::Step1;
    case 2:
      return Picture::Step2;
    case 3:
      return Picture::Step3;
    // Page 4 and every number outside 1 to 3, including 0 and negatives, gets the last step's
    // picture.
    default:
      return Picture::Step4;
  }
}

}  // namespace convqt

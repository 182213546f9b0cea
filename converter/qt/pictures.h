// The wizard's pictures, drawn at build time (picture_generator.cpp) and
// compiled into the program as PNG resources.
#pragma once

#include <QImage>

namespace convqt {

enum class Picture {
  HeaderImage,
  Step1,
  Step2,
  Step3,
  Step4,
  // The icons of the message box types and of the error dialog.
  MessageWarning,
  MessageError,
  MessageInformation,
  MessageConfirm,
};

// The resource of a picture: HEADER_IMAGE is 48 x 48, STEP_1 to STEP_4 are
// 31 x 31, the message icons 32 x 32, all 32-bit with alpha. Null only when
// the resources are missing from the build.
QImage LoadPicture(Picture picture);
// STEP_1 to STEP_3 for pages 1 to 3, STEP_4 for any other page.
Picture StepPicture(int page);

}  // namespace convqt

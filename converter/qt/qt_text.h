// The core's texts are UTF-8; Qt's are QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace convqt {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

}  // namespace convqt

// Texts between the windows and the core.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace maskcraft {

// The core works on UTF-8 texts.
inline std::string ToStd(const QString& text) { return text.toStdString(); }
inline QString FromStd(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace maskcraft

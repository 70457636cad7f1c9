#pragma once

#include <QString>
#include <stdexcept>

namespace tarvik {

// A failure the program does not check itself (a number that does not convert, a file or port
// that cannot be written). It stops the operation where it happened and reaches the one
// top-level error report with the platform's message.
class PlatformError : public std::runtime_error {
  public:
    explicit PlatformError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

}  // namespace tarvik

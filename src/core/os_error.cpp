#include "core/os_error.h"

#include <cstring>

namespace ov {

std::string os_error_text(int code) {
  std::string message = std::strerror(code);
  while (!message.empty() && (message.back() == ' ' || message.back() == '\n' ||
                              message.back() == '\r' || message.back() == '\t'))
    message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace ov

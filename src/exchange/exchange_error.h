// The one error of the exchange formats: a file that cannot be taken, with the
// reason in one line. The caller puts the file's name in front of it.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace velomar {

class ExchangeError : public std::runtime_error {
 public:
  explicit ExchangeError(const std::string& reason) : std::runtime_error(reason) {}
};

// A value of a file as a reason shows it: in quotes, on one line (control
// bytes, quotes and backslashes escaped), cut after 40 bytes at a whole character.
std::string QuoteForMessage(std::string_view value);

}  // namespace velomar

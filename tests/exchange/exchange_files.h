// The committed files of the exchange tests: samples/ from real devices,
// fixtures/ made for one edge case each.
#pragma once
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace velomar {

inline std::string ExchangeFile(const std::string& relative) {
  const std::string path = std::string(VELOMAR_EXCHANGE_FILES) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test file " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace velomar

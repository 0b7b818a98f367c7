// Writes FIT files message by message for tests and benchmarks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velomar {

// Writes FIT files message by message, with a CRC of its own (CRC-16/ARC,
// bit by bit, independent of the reader's table), so a test's file holds
// exactly the structure it tests.
class FitBuilder {
 public:
  // One field of a definition message. The size is in bytes, and File's layout relies on it
  // matching what Put writes for the value.
  struct Field {
    uint8_t number, size;
  };
  // Appends a definition message and keeps its layout under the local number, so Data and
  // Compressed can write values later. The local number must be 0 to 15, the range of
  // definitions_.
  FitBuilder& Define(int local, uint16_t global, std::vector<Field> fields, bool bigEndian = false,
                     std::vector<uint8_t> developerSizes = {}) {
    const bool developer = !developerSizes.empty();
    // Bit 0x40 marks a definition and 0x20 says developer fields follow: local 2 with developer
    // fields gives 0x62.
    data_.push_back(static_cast<char>(0x40 | (developer ? 0x20 : 0) | local));
    data_.push_back(0);
    data_.push_back(bigEndian ? 1 : 0);
    Put(global, 2, bigEndian);
    data_.push_back(static_cast<char>(fields.size()));
    for (const Field& f : fields) {
      data_.push_back(static_cast<char>(f.number));
      data_.push_back(static_cast<char>(f.size));
      // The FIT base type follows from the size alone: 1 byte is an enum, 2 a uint16, anything
      // else a uint32.
      data_.push_back(static_cast<char>(f.size == 1 ? 0x00 : f.size == 2 ? 0x84 : 0x86));
    }
    if (developer) {
      data_.push_back(static_cast<char>(developerSizes.size()));
      for (size_t k = 0; k < developerSizes.size(); ++k) {
        data_.push_back(static_cast<char>(k));
        data_.push_back(static_cast<char>(developerSizes[k]));
        data_.push_back(0);
      }
    }
    // The vectors are moved out last, after their bytes are written. Defining the same local
    // number again replaces the layout.
    definitions_[local] = {std::move(fields), bigEndian, std::move(developerSizes)};
    return *this;
  }
  FitBuilder& Data(int local, const std::vector<uint32_t>& values) {
    return Message(static_cast<uint8_t>(local), local, values);
  }
  // A compressed-timestamp header: local type 0-3 and five bits of seconds.
  FitBuilder& Compressed(int local, int seconds, const std::vector<uint32_t>& values) {
    // Local 1 with 3 seconds gives 0x80 | 0x20 | 3 = 0xA3. Seconds above 31 would spill into the
    // local type's bits.
    return Message(static_cast<uint8_t>(0x80 | local << 5 | seconds), local, values);
  }
  FitBuilder& Raw(const std::string& bytes) {
    data_ += bytes;
    return *this;
  }

  // dataSize cuts the data and says so in the header; the CRCs stay right.
  std::string File(int headerSize = 14, size_t dataSize = SIZE_MAX, bool headerCrc = true) const {
    std::string f;
    f.push_back(static_cast<char>(headerSize));
    f.push_back(0x20);        // protocol 2.0
    f.append("\x08\x08", 2);  // profile 20.56
    const uint32_t size = static_cast<uint32_t>(dataSize == SIZE_MAX ? data_.size() : dataSize);
    for (int k = 0; k < 4; ++k) f.push_back(static_cast<char>(size >> (8 * k)));
    f.append(".FIT");
    if (headerSize == 14) {
      // Covers the 12 header bytes written so far. Zero is FIT's mark for a header CRC that was
      // not computed.
      const uint16_t crc = headerCrc ? Crc(f) : 0;
      f.push_back(static_cast<char>(crc & 0xFF));
      f.push_back(static_cast<char>(crc >> 8));
    }
    f += data_.substr(0, size);
    // Covers the header, its CRC and the data. If dataSize exceeds the data, both substr calls
    // stop at the end while the header still claims the larger size.
    const uint16_t crc = Crc(f.substr(0, static_cast<size_t>(headerSize) + size));
    f.push_back(static_cast<char>(crc & 0xFF));
    f.push_back(static_cast<char>(crc >> 8));
    return f;
  }

  static uint16_t Crc(const std::string& bytes) {
    uint16_t crc = 0;
    for (const char c : bytes) {
      // Through uint8_t, because a negative char would sign-extend and flip the CRC's high byte.
      crc ^= static_cast<uint8_t>(c);
      for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  }

 private:
  struct Def {
    std::vector<Field> fields;
    bool bigEndian = false;
    std::vector<uint8_t> developerSizes;
  };
  // Writes 0x1234 in two bytes as 12 34 big-endian and 34 12 little-endian. The size must be at
  // most 4, as a uint32_t cannot be shifted by 32 or more.
  void Put(uint32_t value, int size, bool bigEndian) {
    for (int k = 0; k < size; ++k) {
      const int shift = 8 * (bigEndian ? size - 1 - k : k);
      data_.push_back(static_cast<char>(value >> shift));
    }
  }
  FitBuilder& Message(uint8_t header, int local, const std::vector<uint32_t>& values) {
    const Def& d = definitions_[local];
    data_.push_back(static_cast<char>(header));
    // Too few values throw from at(); surplus values are ignored.
    for (size_t k = 0; k < d.fields.size(); ++k) Put(values.at(k), d.fields[k].size, d.bigEndian);
    for (const uint8_t size : d.developerSizes) data_.append(size, '\xAB');
    return *this;
  }
  std::string data_;
  Def definitions_[16];
};

}  // namespace velomar

// Records of RFC 4180 CSV, the one way every table of other tools is split:
// fields separated by commas, records by CRLF or LF, quoted fields with ""
// for a quote and line ends of their own.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velomar {

class CsvRecords {
 public:
  explicit CsvRecords(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // How far the records have been read, for a caller that lets go of the bytes behind.
  size_t Position() const { return pos_; }
  // What is still to be read.
  std::string_view Rest() const { return bytes_.substr(pos_); }

  // Reads the next record into `fields`; throws ExchangeError naming `row` on
  // a quote out of place. The views point into the input, or for a quoted
  // field into this reader, and stay valid until the next call.
  void Next(int row, std::vector<std::string_view>& fields);

 private:
  bool AtLineEnd() const {
    return bytes_[pos_] == '\n' || (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n');
  }
  void NextQuoted(int row, std::vector<std::string_view>& fields, size_t& used);
  std::string_view bytes_;
  size_t pos_ = 0;
  std::deque<std::string> unquoted_;  // a deque: growing it moves no text a field points to
};

// Records cut into pieces of about `size` bytes, each ending after a record
// (a line end outside quotes), for reading them side by side. A quote out of
// place may cut a piece wrongly, but only after the record that holds it.
std::vector<std::string_view> CsvPieces(std::string_view records, size_t size);

// The bytes without a UTF-8 byte order mark in front.
std::string_view WithoutByteOrderMark(std::string_view bytes);

}  // namespace velomar

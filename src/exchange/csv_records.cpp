/*
 * Splits CSV text into records and fields without copying unquoted text. Next hands out views into
 * the input and leaves quoted fields to NextQuoted, which builds their unescaped text in strings
 * the reader owns. Both advance the same position, so a reader makes one pass from front to back.
 * CsvPieces works without a reader and cuts only at line ends outside quotes, so each piece can go
 * to a reader of its own.
 */
#include "exchange/csv_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "exchange/exchange_error.h"

namespace velomar {

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The bytes an unquoted field may end at, or must not hold.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  special[','] = special['\n'] = special['\r'] = special['"'] = true;
  return special;
}();
}  // namespace

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  return bytes;
}

void CsvRecords::NextQuoted(int row, std::vector<std::string_view>& fields, size_t& used) {
  // Strings left from earlier records are reused, which is why a quoted field's view goes stale at
  // the next call.
  if (used == unquoted_.size()) unquoted_.emplace_back();
  std::string& text = unquoted_[used++];
  text.clear();
  ++pos_;
  for (;;) {
    const size_t quote = bytes_.find('"', pos_);
    if (quote == std::string_view::npos)
      throw ExchangeError("row " + std::to_string(row) + ": a quoted field is not closed");
    text.append(bytes_.substr(pos_, quote - pos_));
    pos_ = quote + 1;
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      text.push_back('"');
      ++pos_;
    } else {
      break;
    }
  }
  // The view is taken only now, as appending could have moved the string's buffer.
  fields.push_back(text);
  if (pos_ < bytes_.size() && bytes_[pos_] != ',' && !AtLineEnd())
    throw ExchangeError("row " + std::to_string(row) + ": text after the closing quote of field " +
                        std::to_string(fields.size()));
}

void CsvRecords::Next(int row, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t used = 0;
  for (;;) {
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      NextQuoted(row, fields, used);
    } else {
      const size_t start = pos_;
      while (pos_ < bytes_.size()) {
        const char c = bytes_[pos_];
        if (!kSpecial[static_cast<uint8_t>(c)]) {
          ++pos_;
          continue;
        }
        if (c == ',' || c == '\n' || (c == '\r' && AtLineEnd())) break;
        if (c == '"')
          throw ExchangeError("row " + std::to_string(row) + ": a quote inside unquoted field " +
                              std::to_string(fields.size() + 1));
        // A carriage return with no line feed after it stays in the field as text.
        ++pos_;
      }
      fields.push_back(bytes_.substr(start, pos_ - start));
    }
    if (pos_ < bytes_.size() && bytes_[pos_] == ',') {
      // A comma promises another field, so a record of "a," gives two, the second empty.
      ++pos_;
      continue;
    }
    // The field ended at a line end or the end of the input, so a carriage return here is the
    // first half of CRLF.
    if (pos_ < bytes_.size()) pos_ += bytes_[pos_] == '\r' ? 2u : 1u;
    return;
  }
}

}  // namespace velomar

namespace velomar {

std::vector<std::string_view> CsvPieces(std::string_view records, size_t size) {
  std::vector<std::string_view> pieces;
  bool quoted = false;  // at `scanned`
  size_t start = 0, scanned = 0;
  while (start < records.size()) {
    size_t end = records.size();
    if (records.size() - start > size) {
      // Quotes toggle, a doubled one twice: the state at any byte is their count.
      for (size_t at = start + size; scanned < at;) {
        const void* quote = std::memchr(records.data() + scanned, '"', at - scanned);
        if (quote == nullptr) {
          scanned = at;
        } else {
          quoted = !quoted;
          scanned = static_cast<size_t>(static_cast<const char*>(quote) - records.data()) + 1;
        }
      }
      // With three lines of one letter each and size 3, the search starts at byte 3, the second
      // line's end: the first piece gets 4 bytes, the last 2.
      for (; scanned < records.size(); ++scanned) {
        if (records[scanned] == '"') quoted = !quoted;
        if (records[scanned] == '\n' && !quoted) break;
      }
      end = std::min(scanned + 1, records.size());
      scanned = end;
    }
    pieces.push_back(records.substr(start, end - start));
    start = end;
  }
  return pieces;
}

}  // namespace velomar

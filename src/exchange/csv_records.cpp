#include "exchange/csv_records.h"

#include "exchange/exchange_error.h"

namespace velomar {

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
}  // namespace

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  return bytes;
}

void CsvRecords::NextQuoted(int row, std::vector<std::string_view>& fields, size_t& used) {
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
        if (c == ',' || c == '\n' || (c == '\r' && AtLineEnd())) break;
        if (c == '"')
          throw ExchangeError("row " + std::to_string(row) + ": a quote inside unquoted field " +
                              std::to_string(fields.size() + 1));
        ++pos_;
      }
      fields.push_back(bytes_.substr(start, pos_ - start));
    }
    if (pos_ < bytes_.size() && bytes_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (pos_ < bytes_.size()) pos_ += bytes_[pos_] == '\r' ? 2u : 1u;
    return;
  }
}

}  // namespace velomar

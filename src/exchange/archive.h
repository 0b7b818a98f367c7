// The containers riders' histories come in: zip archives (a ride service's
// bulk export, zips inside zips) and gzip-compressed files, both told by
// their first bytes. Read with libzip and zlib; nothing is unpacked to disk.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_error.h"

typedef struct zip zip_t;  // NOLINT: libzip's own name, so its header stays out of this one

namespace velomar {

enum class ContainerKind { None, Zip, Gzip };
ContainerKind ContainerKindOf(std::string_view bytes);

// No ride file or ride table comes near this (a day of one-second points is
// some 30 MB of GPX); a member that would unpack to more is refused, so a zip
// bomb cannot fill the memory.
inline constexpr uint64_t kLargestMember = uint64_t{1} << 30;
// `most` for a whole member.
inline constexpr uint64_t kWhole = ~uint64_t{0};
// A member's first bytes, enough to tell every format by (an XML file may
// start with long comments); what is of no format is never unpacked whole.
inline constexpr uint64_t kSniffBytes = 64 * 1024;

// An archive whose own structure is damaged (a CRC or compressed data that
// does not check, a directory that does not fit): refused whole.
class ArchiveDamaged : public ExchangeError {
 public:
  explicit ArchiveDamaged(const std::string& reason) : ExchangeError(reason) {}
};

// The gzip stream (one member or several one after another) unpacked, up to
// `most` bytes of it when `most` is below `bound`. Throws ExchangeError when
// the data is damaged or cut, or unpacks to more than `bound`.
std::string Gunzip(std::string_view bytes, uint64_t most = kWhole, uint64_t bound = kLargestMember);

// A zip archive over bytes that outlive it. Not for two threads at once: each
// thread opens its own over the same bytes.
class ZipArchive {
 public:
  explicit ZipArchive(std::string_view bytes);  // throws ArchiveDamaged
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  struct Member {
    std::string name;  // as the archive holds it, UTF-8
    uint64_t index;
  };
  // The files (not the folders) in byte order of their names.
  std::vector<Member> MembersByName() const;

  // A member unpacked, up to `most` bytes when `most` is below `bound`.
  // Throws ArchiveDamaged, or ExchangeError for a member that is encrypted,
  // packed by a method libzip lacks, or would unpack to more than `bound`.
  std::string Read(uint64_t index, uint64_t most = kWhole, uint64_t bound = kLargestMember);

 private:
  zip_t* zip_ = nullptr;
};

// "1 GiB", for messages.
std::string SizeText(uint64_t bytes);

}  // namespace velomar

// The containers riders' histories come in: zip archives (a ride service's
// bulk export, zips inside zips) and gzip-compressed files, both told by
// their first bytes. Read with libzip and zlib; nothing is unpacked to disk.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_error.h"

// NOLINTNEXTLINE: libzip's own names, so its header stays out of this one
typedef struct zip zip_t;
typedef struct zip_source zip_source_t;  // NOLINT
typedef struct zip_error zip_error_t;    // NOLINT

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

// Where an archive's bytes are, for one that is read where libzip asks (a
// rider's whole history may be gigabytes, mostly photos never unpacked).
class ArchiveInput {
 public:
  virtual ~ArchiveInput() = default;
  virtual uint64_t Size() const = 0;
  // Up to `size` bytes from `offset`, fewer only at the end. Called from
  // several threads at once; may throw, which makes the archive damaged.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t size) const = 0;
};

// A zip archive over bytes, or an input, that outlive it. Not for two threads
// at once: each thread opens its own over the same bytes.
class ZipArchive {
 public:
  explicit ZipArchive(std::string_view bytes);  // throws ArchiveDamaged
  explicit ZipArchive(const ArchiveInput& input);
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
  void Open(zip_source_t* source, zip_error_t& error);
  zip_t* zip_ = nullptr;
};

// "1 GiB", for messages.
std::string SizeText(uint64_t bytes);

}  // namespace velomar

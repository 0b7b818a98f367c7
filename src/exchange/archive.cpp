/*
 * Unpacks gzip data through zlib and zip archives through libzip, whose functions are looked up in
 * the shared library on first use and shared by all archives through Zip(). A ZipArchive is opened
 * over bytes in memory or over an ArchiveInput, which libzip reads through the callbacks of
 * InputSource. MembersByName gives the index that Read needs. Gunzip and Read share one size rule:
 * `most` is how much the caller wants, `bound` is how much the data may unpack to, and passing the
 * bound throws.
 */
#include "exchange/archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "base/program_exit.h"
#include "platform/shared_library.h"

namespace velomar {

namespace {

constexpr const char* kZipLibrary = "libzip.so.4";

// The calls made of libzip, typed by its own declarations. It is opened at the
// first archive: linked in, it would load with its compression and crypto
// libraries before every run's first line, though most runs read no archive.
struct ZipCalls {
  // decltype does not evaluate its operand, so naming a libzip function here creates no reference
  // for the linker to resolve.
  decltype(&zip_error_init) errorInit;
  decltype(&zip_error_fini) errorFini;
  decltype(&zip_error_strerror) errorString;
  decltype(&zip_error_code_zip) errorCode;
  decltype(&zip_source_buffer_create) sourceBufferCreate;
  decltype(&zip_source_function_create) sourceFunctionCreate;
  decltype(&zip_source_seek_compute_offset) seekOffset;
  decltype(&zip_error_set) errorSet;
  decltype(&zip_error_to_data) errorToData;
  decltype(&zip_source_free) sourceFree;
  decltype(&zip_open_from_source) openFromSource;
  decltype(&zip_discard) discard;
  decltype(&zip_get_num_entries) entries;
  decltype(&zip_get_name) name;
  decltype(&zip_strerror) archiveError;
  decltype(&zip_get_error) lastError;
  decltype(&zip_stat_init) statInit;
  decltype(&zip_stat_index) statIndex;
  decltype(&zip_fopen_index) openIndex;
  decltype(&zip_fread) read;
  decltype(&zip_file_get_error) fileError;
  decltype(&zip_fclose) close;
};

bool LoadZip(ZipCalls& c, std::string& why) {
  void* lib = OpenSharedLibrary(kZipLibrary, why);
  // The chain stops at the first symbol not found, so the pointers after it stay unset and the
  // table is usable only when this returns true.
  return lib != nullptr && FindSymbol(lib, "zip_error_init", c.errorInit, why) &&
         FindSymbol(lib, "zip_error_fini", c.errorFini, why) &&
         FindSymbol(lib, "zip_error_strerror", c.errorString, why) &&
         FindSymbol(lib, "zip_error_code_zip", c.errorCode, why) &&
         FindSymbol(lib, "zip_source_buffer_create", c.sourceBufferCreate, why) &&
         FindSymbol(lib, "zip_source_function_create", c.sourceFunctionCreate, why) &&
         FindSymbol(lib, "zip_source_seek_compute_offset", c.seekOffset, why) &&
         FindSymbol(lib, "zip_error_set", c.errorSet, why) &&
         FindSymbol(lib, "zip_error_to_data", c.errorToData, why) &&
         FindSymbol(lib, "zip_source_free", c.sourceFree, why) &&
         FindSymbol(lib, "zip_open_from_source", c.openFromSource, why) &&
         FindSymbol(lib, "zip_discard", c.discard, why) && FindSymbol(lib, "zip_get_num_entries", c.entries, why) &&
         FindSymbol(lib, "zip_get_name", c.name, why) && FindSymbol(lib, "zip_strerror", c.archiveError, why) &&
         FindSymbol(lib, "zip_get_error", c.lastError, why) && FindSymbol(lib, "zip_stat_init", c.statInit, why) &&
         FindSymbol(lib, "zip_stat_index", c.statIndex, why) && FindSymbol(lib, "zip_fopen_index", c.openIndex, why) &&
         FindSymbol(lib, "zip_fread", c.read, why) && FindSymbol(lib, "zip_file_get_error", c.fileError, why) &&
         FindSymbol(lib, "zip_fclose", c.close, why);
}

// Opened once, by whichever thread reads an archive first.
const ZipCalls& Zip() {
  // Initialising a local static is thread-safe, and later callers wait for the first. The outcome
  // is kept either way: after a failed load, each later call throws the same error without trying
  // again.
  static const std::pair<ZipCalls, std::string> loaded = [] {
    std::pair<ZipCalls, std::string> l{};
    // An empty text means success below, so a failure without a reason must be given one.
    if (!LoadZip(l.first, l.second) && l.second.empty()) l.second = "a function is missing";
    return l;
  }();
  if (!loaded.second.empty())
    throw RunTimeError("opening", kZipLibrary, "the zip library cannot be loaded: " + loaded.second);
  return loaded.first;
}

}  // namespace

ContainerKind ContainerKindOf(std::string_view bytes) {
  // A local file header first, or the end record alone of an empty archive.
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) return ContainerKind::Zip;
  // The third byte is the compression method, and 8 is deflate, the one inflate can unpack. Gunzip
  // also uses this test to see whether another member follows.
  if (bytes.size() >= 3 && bytes[0] == '\x1F' && bytes[1] == '\x8B' && bytes[2] == '\x08') return ContainerKind::Gzip;
  return ContainerKind::None;
}

// A unit is used only when it divides the size exactly: 67108864 gives "64 MiB", 1610612736 (one
// and a half GiB) gives "1536 MiB", and 1000000 stays "1000000 bytes".
std::string SizeText(uint64_t bytes) {
  if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

ExchangeError TooLarge(uint64_t bound) {
  return ExchangeError("unpacks to more than " + SizeText(bound) + ", more than any ride file holds");
}

// The output grows in steps, up to `most` and one byte past the bound (which
// tells a member that is too large).
constexpr size_t kStep = 1 << 16;

struct Inflater {
  z_stream z{};
  Inflater() {
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, not a zlib one. If
    // this throws, the destructor does not run, so inflateEnd is not called on a stream that never
    // started.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw ExchangeError("zlib could not start");
  }
  ~Inflater() { inflateEnd(&z); }
  // zlib's internal state belongs to this one z_stream, and a copy would end it twice.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

std::string Gunzip(std::string_view bytes, uint64_t most, uint64_t bound) {
  // With bound 100 and most 1000 the limit is 101, and reaching that last byte proves the data too
  // large. With most 10 the limit is 10: only the start is unpacked and the bound cannot be
  // passed.
  const uint64_t limit = std::min(most, bound + 1);
  Inflater inflater;
  z_stream& z = inflater.z;
  std::string out;
  size_t in = 0;
  for (;;) {
    if (out.size() >= limit) break;
    const size_t room = static_cast<size_t>(std::min<uint64_t>(kStep, limit - out.size()));
    const size_t before = out.size();
    out.resize(before + room);
    // avail_in is narrower than size_t, so very long input is fed in several pieces, with `in`
    // counting what zlib has consumed.
    const size_t feed = std::min<size_t>(bytes.size() - in, std::numeric_limits<uInt>::max());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + in));
    z.avail_in = static_cast<uInt>(feed);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    in += feed - z.avail_in;
    // Cuts the string back to the bytes really written, so that its size is the true output count
    // at the next test of the limit.
    out.resize(before + room - z.avail_out);
    if (result == Z_STREAM_END) {
      // Another member may follow; anything else after the stream is left, as gzip does.
      if (ContainerKindOf(bytes.substr(in)) != ContainerKind::Gzip) break;
      // Readies the same stream for the next member, whose output is appended to that of the one
      // before.
      inflateReset(&z);
      continue;
    }
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
      throw ExchangeError(std::string("damaged gzip data: ") + (z.msg != nullptr ? z.msg : "not deflate data"));
    if (result == Z_MEM_ERROR) throw ExchangeError("out of memory while unpacking gzip data");
    // No progress with all input used and output room to spare means the stream lacks its end.
    // With input left or the output full, the loop simply goes round again.
    if (result == Z_BUF_ERROR && in == bytes.size() && z.avail_out > 0)
      throw ExchangeError("the gzip data is cut short");
  }
  if (out.size() > bound) throw TooLarge(bound);
  if (out.size() > most) out.resize(static_cast<size_t>(most));
  return out;
}

namespace {

// libzip's side of an ArchiveInput: a seekable source of its own position,
// one for each ZipArchive, over the input all of them share.
struct InputSource {
  // Held by reference, so the input must outlive the archive that reads through this source.
  const ArchiveInput& input;
  uint64_t size;
  uint64_t at = 0;
  // The last failure of this source. Do returns -1 after setting it, and libzip then fetches it
  // with ZIP_SOURCE_ERROR.
  zip_error_t error{};

  static zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<InputSource*>(state)->Do(data, length, command);
  }

  zip_int64_t Do(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    const ZipCalls& z = Zip();
    switch (command) {
      case ZIP_SOURCE_OPEN: at = 0; return 0;
      case ZIP_SOURCE_READ: return Read(data, length);
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) break;
        auto* stat = static_cast<zip_stat_t*>(data);
        z.statInit(stat);
        stat->size = size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return z.errorToData(&error, data, length);
      case ZIP_SOURCE_FREE:
        z.errorFini(&error);
        // libzip sends this command last, when it drops the source. The object must therefore come
        // from new, and nothing may touch it afterwards.
        delete this;
        return 0;
      case ZIP_SOURCE_SEEK: {
        // Turns the offset and origin in `data` into an absolute position, and fails if that lies
        // outside 0 to size.
        const zip_int64_t to = z.seekOffset(at, size, data, length, &error);
        if (to < 0) return -1;
        at = static_cast<uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(at);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_STAT) |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ERROR) | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_FREE);
      default: break;
    }
    z.errorSet(&error, ZIP_ER_INVAL, 0);
    return -1;
  }

  // No exception may pass through libzip: a failed read is its read error.
  zip_int64_t Read(void* data, zip_uint64_t length) {
    // The length is clipped to what remains: at position 900 of 1000, a request for 512 bytes asks
    // for 100. At or past the end it asks for 0, which libzip takes as the end of the data.
    try {
      const size_t n =
          input.ReadAt(at, data, static_cast<size_t>(std::min<uint64_t>(length, size - std::min(at, size))));
      at += n;
      return static_cast<zip_int64_t>(n);
    } catch (...) {
      Zip().errorSet(&error, ZIP_ER_READ, 5 /* EIO */);
      return -1;
    }
  }
};

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) {
  const ZipCalls& z = Zip();
  zip_error_t error;
  z.errorInit(&error);
  // The 0 tells libzip not to free the buffer. It does not copy the bytes either, so they must
  // stay in place as long as the archive.
  Open(z.sourceBufferCreate(bytes.data(), bytes.size(), 0, &error), error);
}

ZipArchive::ZipArchive(const ArchiveInput& input) {
  const ZipCalls& z = Zip();
  zip_error_t error;
  z.errorInit(&error);
  auto* state = new InputSource{input, input.Size()};
  z.errorInit(&state->error);
  zip_source_t* source = z.sourceFunctionCreate(&InputSource::Call, state, &error);
  // Without a source libzip never took `state` over and will not send ZIP_SOURCE_FREE, so it is
  // released here. Open then gets the null source and throws with the reason in `error`.
  if (source == nullptr) {
    z.errorFini(&state->error);
    delete state;
  }
  Open(source, error);
}

// Takes the source over (freed with the archive, or here when it does not open).
void ZipArchive::Open(zip_source_t* source, zip_error_t& error) {
  const ZipCalls& z = Zip();
  if (source != nullptr) {
    // A successful open passes the source to the archive. After a failed one it is still ours, and
    // freeing it also deletes the InputSource, if there is one.
    zip_ = z.openFromSource(source, ZIP_RDONLY, &error);
    if (zip_ == nullptr) z.sourceFree(source);
  }
  if (zip_ == nullptr) {
    // The text belongs to `error`, so it is copied before errorFini releases it.
    const std::string reason = z.errorString(&error);
    z.errorFini(&error);
    throw ArchiveDamaged("damaged zip archive: " + reason);
  }
  z.errorFini(&error);
}

ZipArchive::~ZipArchive() {
  // Discarding closes the archive without writing anything and frees its source.
  if (zip_ != nullptr) Zip().discard(zip_);
}

std::vector<ZipArchive::Member> ZipArchive::MembersByName() const {
  const ZipCalls& z = Zip();
  std::vector<Member> members;
  const zip_int64_t count = z.entries(zip_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<uint64_t>(i);
    const char* name = z.name(zip_, index, ZIP_FL_ENC_GUESS);
    if (name == nullptr) throw ArchiveDamaged(std::string("damaged zip archive: ") + z.archiveError(zip_));
    const std::string_view text(name);
    // A name ending in a slash is a directory entry and has no content to read.
    if (text.empty() || text.back() == '/') continue;
    members.push_back({std::string(text), index});
  }
  // Sorting is by byte value, so "B" comes before "a". Each member keeps its index in the archive,
  // which is what Read takes, not its place in this list.
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
  return members;
}

namespace {

// What libzip says of a member: the archive's fault, or the member's alone.
[[noreturn]] void MemberFailed(int code, const char* message) {
  // Encryption, an unknown method or lack of memory concerns this member only and gives
  // ExchangeError. Other codes give ArchiveDamaged, so a caller can tell the two apart.
  switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: throw ExchangeError("the member is encrypted");
    case ZIP_ER_COMPNOTSUPP: throw ExchangeError("the member is packed by a method Velomar cannot unpack");
    case ZIP_ER_MEMORY: throw ExchangeError("out of memory while unpacking the member");
    default: throw ArchiveDamaged(std::string("damaged zip archive: ") + message);
  }
}

// Closes the member on every way out of Read, exceptions included. It is built before the result
// of opening is checked, hence the null test.
struct OpenMember {
  zip_file_t* file;
  ~OpenMember() {
    if (file != nullptr) Zip().close(file);
  }
};

}  // namespace

std::string ZipArchive::Read(uint64_t index, uint64_t most, uint64_t bound) {
  const ZipCalls& z = Zip();
  zip_stat_t stat;
  z.statInit(&stat);
  if (z.statIndex(zip_, index, 0, &stat) != 0) MemberFailed(z.errorCode(z.lastError(zip_)), z.archiveError(zip_));
  // Refuses by the declared size before unpacking anything, but only if the caller wants more than
  // the bound. With bound 1000, most 100 and a size of 5000, the first 100 bytes are still read.
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > bound && most > bound) throw TooLarge(bound);
  OpenMember member{z.openIndex(zip_, index, 0)};
  if (member.file == nullptr) MemberFailed(z.errorCode(z.lastError(zip_)), z.archiveError(zip_));
  const uint64_t limit = std::min(most, bound + 1);
  std::string out;
  // The reservation is capped at the limit, so a huge declared size does not cause a huge
  // allocation.
  if ((stat.valid & ZIP_STAT_SIZE) != 0) out.reserve(static_cast<size_t>(std::min(stat.size, limit)));
  while (out.size() < limit) {
    const size_t room = static_cast<size_t>(std::min<uint64_t>(kStep, limit - out.size()));
    const size_t before = out.size();
    out.resize(before + room);
    const zip_int64_t got = z.read(member.file, out.data() + before, room);
    if (got < 0) {
      zip_error_t* error = z.fileError(member.file);
      // The message is copied into the exception before unwinding closes the member that owns it.
      MemberFailed(z.errorCode(error), z.errorString(error));
    }
    out.resize(before + static_cast<size_t>(got));
    if (got == 0) break;
  }
  // Checked again on the bytes really unpacked, since the size may be undeclared or differ from
  // the declared one.
  if (out.size() > bound) throw TooLarge(bound);
  if (out.size() > most) out.resize(static_cast<size_t>(most));
  return out;
}

}  // namespace velomar

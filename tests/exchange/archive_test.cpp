#include "exchange/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "support/archives.h"

namespace velomar {

namespace {

TEST(ContainerKindOf, TellsZipAndGzipByTheirFirstBytes) {
  EXPECT_EQ(ContainerKindOf(ZipOf({{"a.gpx", "x"}})), ContainerKind::Zip);
  EXPECT_EQ(ContainerKindOf(std::string("PK\x05\x06") + std::string(18, '\0')),
            ContainerKind::Zip);  // an empty archive
  EXPECT_EQ(ContainerKindOf(GzipOf("ride")), ContainerKind::Gzip);
  for (const std::string bytes : {"", "PK", "PK\x07\x08", "\x1F\x8B", "<?xml", "\x0E\x10.FIT"})
    EXPECT_EQ(ContainerKindOf(bytes), ContainerKind::None) << bytes;
}

TEST(Gunzip, UnpacksOneOrSeveralMembersAndRefusesDamage) {
  const std::string text(100000, 'r');
  EXPECT_EQ(Gunzip(GzipOf(text)), text);
  EXPECT_EQ(Gunzip(GzipOf("one, ") + GzipOf("two")), "one, two");  // members one after another, as cat makes them
  EXPECT_EQ(Gunzip(GzipOf(text), 10), std::string(10, 'r'));       // the first bytes only
  const std::string packed = GzipOf("a ride that is long enough to be cut in the middle of its data");
  const struct {
    std::string bytes;
    const char* reason;
  } bad[] = {
      {packed.substr(0, packed.size() / 2), "the gzip data is cut short"},
      {packed.substr(0, 10) + std::string(30, '\xFF'), "damaged gzip data"},
      {"\x1F\x8B\x08", "the gzip data is cut short"},
  };
  for (const auto& b : bad) {
    try {
      Gunzip(b.bytes);
      ADD_FAILURE() << b.reason;
    } catch (const ExchangeError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(b.reason, 0), 0u) << e.what();
    }
  }
  // Past the bound, however well it packs: refused, not held.
  EXPECT_EQ(Gunzip(GzipOf(text), kWhole, 100000), text);
  EXPECT_THROW(Gunzip(GzipOf(text), kWhole, 99999), ExchangeError);
  EXPECT_EQ(Gunzip(GzipOf(text), 50, 99999), std::string(50, 'r'));  // a first look stays below it
}

TEST(ZipArchive, ListsItsFilesByNameAndReadsThem) {
  const std::string zip = ZipOf({{"routes/", ""},
                                 {"b.gpx", "second"},
                                 {"a/z.fit", std::string(70000, 'z')},
                                 {"A.tcx", "upper case first"},
                                 {"c.txt", "stored as it is", true}});
  ZipArchive archive(zip);
  const std::vector<ZipArchive::Member> members = archive.MembersByName();
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.tcx", "a/z.fit", "b.gpx", "c.txt"}));
  EXPECT_EQ(archive.Read(members[0].index), "upper case first");
  EXPECT_EQ(archive.Read(members[1].index), std::string(70000, 'z'));
  EXPECT_EQ(archive.Read(members[1].index, 5), "zzzzz");
  EXPECT_EQ(archive.Read(members[3].index), "stored as it is");
  EXPECT_THROW(archive.Read(members[1].index, kWhole, 69999), ExchangeError);
  try {
    archive.Read(members[1].index, kWhole, 69999);
  } catch (const ArchiveDamaged&) {
    ADD_FAILURE() << "a member too large is the member's fault, not the archive's";
  } catch (const ExchangeError& e) {
    EXPECT_EQ(std::string(e.what()), "unpacks to more than 69999 bytes, more than any ride file holds");
  }
  // Two threads read one archive each through their own ZipArchive.
  ZipArchive again(zip);
  EXPECT_EQ(again.Read(members[2].index), "second");
}

TEST(ZipArchive, DamageIsTheArchivesFault) {
  const std::string zip = ZipOf({{"a.gpx", std::string(5000, 'a')}, {"b.gpx", std::string(5000, 'b')}});
  // Cut short (a download that broke off), or not a zip behind its first bytes.
  for (const std::string& bytes : {zip.substr(0, zip.size() / 2), std::string("PK\x03\x04 and then nothing")})
    EXPECT_THROW(ZipArchive{bytes}, ArchiveDamaged);
  // A byte of a member's data changed: its CRC no longer checks.
  std::string flipped = zip;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
  ZipArchive archive(flipped);
  const auto members = archive.MembersByName();
  EXPECT_THROW(archive.Read(members[0].index), ArchiveDamaged);
  EXPECT_EQ(archive.Read(members[1].index), std::string(5000, 'b'));
}

// An archive read where libzip asks, through an input that another program
// cuts or that fails: the member's reading fails as damage, never the process.
TEST(ZipArchive, AnInputCutOrFailingWhileReadIsDamage) {
  struct Input : ArchiveInput {
    std::string bytes;
    size_t cut = std::string::npos;
    bool fails = false;
    uint64_t Size() const override { return bytes.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t size) const override {
      if (fails) throw std::runtime_error("Input/output error");
      const size_t end = std::min(bytes.size(), cut);
      if (offset >= end) return 0;
      const size_t n = std::min<size_t>(size, end - static_cast<size_t>(offset));
      std::memcpy(buffer, bytes.data() + offset, n);
      return n;
    }
  } input;
  input.bytes = ZipOf({{"a.gpx", std::string(5000, 'a')}, {"b.gpx", std::string(70000, 'b'), true}});
  ZipArchive archive(input);
  const auto members = archive.MembersByName();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(archive.Read(members[1].index), std::string(70000, 'b'));
  EXPECT_EQ(archive.Read(members[0].index, 10), std::string(10, 'a'));
  input.cut = input.bytes.size() / 2;  // into b.gpx's data: the archive's directory was read before
  EXPECT_THROW(archive.Read(members[1].index), ArchiveDamaged);
  input.cut = std::string::npos;
  input.fails = true;
  EXPECT_THROW(archive.Read(members[0].index), ArchiveDamaged);
  EXPECT_THROW(ZipArchive{input}, ArchiveDamaged);
}

}  // namespace

}  // namespace velomar

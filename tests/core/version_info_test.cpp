/*
 * Builds version resources byte by byte and checks the version-info reader against them. VNode
 * serialises a tree, Block wraps one string table in a root with fixed information and a
 * translation, and the exetest helpers embed the block in PE or ELF images written to a temporary
 * directory. ReadVersion sends a path through the Str-based interface and collects product,
 * version and status. The tests cover found values, status codes for absent values and unreadable
 * files, truncated and self-referencing PE resource trees, the block parser and generator
 * directly, the ELF section reader, and the built programs themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/executable_images.h"
#include "core/version_info.h"
#include "platform/elf_sections.h"
#include "support/test_support.h"
#include "versiongen/version_block.h"
#include "vmlib/sysinfo.h"

namespace {

using exetest::Bytes;
using exetest::ElfImage;
using exetest::Pad4;
using exetest::PeImage;
using exetest::Put16;
using exetest::Set32;

// One node of a version tree, written as the structure lays it out.
struct VNode {
  // Written as UTF-16 units followed by a zero unit.
  std::u16string key;
  std::u16string text;  // the value of a text leaf
  Bytes binary;         // the value of a binary node
  std::vector<VNode> children;
  // Chooses both the type word written and whether text or binary serves as the value.
  bool isText = true;

  // Writes three 16-bit words (total length, value length, type), the key, and padding to 4 bytes,
  // then the value, padding, and each child followed by padding. The length word is written as 0
  // first and patched at the end, once the children's size is known.
  void Write(Bytes& b) const {
    const size_t start = b.size();
    Put16(b, 0);
    Put16(b, isText ? (text.empty() ? 0 : text.size() + 1) : binary.size());
    Put16(b, isText ? 1 : 0);
    for (char16_t c : key) Put16(b, c);
    Put16(b, 0);
    Pad4(b);
    if (isText && !text.empty()) {
      for (char16_t c : text) Put16(b, c);
      Put16(b, 0);
    }
    // Appends nothing for text nodes, whose binary is empty.
    b.insert(b.end(), binary.begin(), binary.end());
    Pad4(b);
    for (const VNode& c : children) {
      c.Write(b);
      // Pads after each child so the next one starts on a 4-byte boundary; the padding counts
      // toward the parent's length.
      Pad4(b);
    }
    // The length covers the whole node with its children and their padding, stored low byte first;
    // only 16 bits are kept.
    const size_t length = b.size() - start;
    b[start] = static_cast<uint8_t>(length);
    b[start + 1] = static_cast<uint8_t>(length >> 8);
  }
};

// Uses aggregate order key, text, binary, children, and leaves isText at its default of true.
VNode Text(std::u16string key, std::u16string value) { return {std::move(key), std::move(value), {}, {}}; }

// A version block with one string table under the given language key.
Bytes Block(std::u16string table, std::vector<VNode> strings) {
  // The 52 binary bytes are the fixed information, and its first four bytes are the signature that
  // the generator test also reads.
  VNode root{u"VS_VERSION_INFO", {}, Bytes(52, 0), {}, false};
  root.binary[0] = 0xBD, root.binary[1] = 0x04, root.binary[2] = 0xEF, root.binary[3] = 0xFE;
  // The table node is a text node with no value, so only its key and child strings are written.
  root.children.push_back({u"StringFileInfo", {}, {}, {{std::move(table), {}, {}, std::move(strings)}}});
  root.children.push_back(
      {u"VarFileInfo", {}, {}, {{u"Translation", {}, {0x13, 0x04, 0xE4, 0x04}, {}, false}}});
  Bytes b;
  root.Write(b);
  return b;
}

struct Result {
  std::string product, version;
  // Starts at -1, so a reader that never sets the status shows up.
  int32_t status = -1;
};

// Presets both outputs to "stale", so the expected empty strings prove that the reader clears them
// on failure.
Result ReadVersion(const std::string& path) {
  Str* file = StrCreate(path.data(), static_cast<int32_t>(path.size()));
  Str* product = StrCreate("stale", 5);
  Str* version = StrCreate("stale", 5);
  Result r;
  VersionInfoGetProgNameAndVersion(file, product, version, &r.status);
  // Copies the outputs before StrDelete releases them.
  r.product.assign(product->text, product->length);
  r.version.assign(version->text, version->length);
  StrDelete(file);
  StrDelete(product);
  StrDelete(version);
  return r;
}

// Each case reuses one name, so every call replaces the previous image; the temporary stream is
// closed at the end of the statement, before the reader opens the file.
std::string WriteFile(const vmtest::TempDir& dir, const char* name, const Bytes& bytes) {
  const std::string path = dir.str() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// ProductName holds non-ASCII characters, so the test checks the conversion from UTF-16 to the
// UTF-8 bytes that the tests expect.
const std::vector<VNode> kDutchStrings = {Text(u"CompanyName", u"Velmora"), Text(u"FileVersion", u"3.1.0.7"),
                                          Text(u"ProductName", u"Kaartlezer \u00e9\u20ac")};

TEST(VersionInfo, PeImagesOfBothWidthsGiveTheDutchValues) {
  vmtest::TempDir dir;
  // Builds the PE image in both widths from the same block.
  for (const bool plus : {false, true}) {
    const Result r = ReadVersion(WriteFile(dir, "app.exe", PeImage(Block(u"041304E4", kDutchStrings), plus)));
    EXPECT_EQ(r.status, 0) << plus;
    EXPECT_EQ(r.version, "3.1.0.7");
    EXPECT_EQ(r.product, "Kaartlezer \xC3\xA9\xE2\x82\xAC");  // UTF-8
  }
}

TEST(VersionInfo, MissingValuesGiveTheirCodes) {
  struct Case {
    const char* what;
    Bytes image;
    int32_t status;
    const char* product;
    const char* version;
  };
  // A table under another language key gives the same status as having neither value. A missing
  // ProductName still returns FileVersion with its own status, and a lower-case table key is still
  // found. A file that is not an image, is empty, or has no resource directory gives one shared
  // status.
  const Case cases[] = {
      {"only an English block", PeImage(Block(u"040904B0", kDutchStrings), false), 0x50002, "", ""},
      {"no ProductName", PeImage(Block(u"041304E4", {Text(u"FileVersion", u"1.2")}), true), 0x50001, "",
       "1.2"},
      {"neither value", PeImage(Block(u"041304E4", {Text(u"Comments", u"x")}), false), 0x50002, "", ""},
      {"table key in lower case", PeImage(Block(u"041304e4", kDutchStrings), false), 0,
       "Kaartlezer \xC3\xA9\xE2\x82\xAC", "3.1.0.7"},
      {"no resource directory", PeImage(Block(u"041304E4", kDutchStrings), false, false), 0x50000, "", ""},
      {"not an executable", Bytes{'h', 'e', 'l', 'l', 'o'}, 0x50000, "", ""},
      {"empty file", Bytes{}, 0x50000, "", ""},
  };
  vmtest::TempDir dir;
  for (const Case& c : cases) {
    const Result r = ReadVersion(WriteFile(dir, "case.exe", c.image));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.product, c.product) << c.what;
    EXPECT_EQ(r.version, c.version) << c.what;
  }
  const Result missing = ReadVersion(dir.str() + "/absent.exe");
  EXPECT_EQ(missing.status, 0x50000);
  EXPECT_EQ(missing.product, "");
  // A directory path is refused like a missing file.
  EXPECT_EQ(ReadVersion(dir.str()).status, 0x50000);  // a folder
}

TEST(VersionInfo, DamagedPeImagesAreRefusedAtEveryCut) {
  const Bytes image = PeImage(Block(u"041304E4", kDutchStrings), true);
  vmtest::TempDir dir;
  // Every truncation that loses part of the headers, the tree or the block.
  for (size_t cut = 0; cut < 0x200 + 0x88 + 0x40; cut += 7) {
    const Bytes part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ReadVersion(WriteFile(dir, "cut.exe", part)).status, 0x50000) << cut;
  }
  Bytes wild = image;
  Set32(wild, 0x200 + 0x78 + 4, 0x7FFFFFF0);  // data entry size beyond the section
  EXPECT_EQ(ReadVersion(WriteFile(dir, "wild.exe", wild)).status, 0x50000);
  Bytes loop = image;
  // Like the oversized entry, the looping tree must end with the same status as a truncated image.
  Set32(loop, 0x200 + 0x38 + 16 + 4, 0x80000000u);  // name level points back at the root
  EXPECT_EQ(ReadVersion(WriteFile(dir, "loop.exe", loop)).status, 0x50000);
}

TEST(VersionBlock, MalformedTreesAreUnreadable) {
  const Bytes good = Block(u"041304E4", kDutchStrings);
  std::string value;
  ASSERT_EQ(vm::VersionBlockQuery(good, "StringFileInfo\\041304E4\\FileVersion", &value),
            vm::VersionLookup::kFound);
  EXPECT_EQ(value, "3.1.0.7");

  Bytes longer = good;
  // The root's length word is patched 4 bytes past the end of the buffer.
  longer[0] = static_cast<uint8_t>(good.size() + 4);  // root claims more than there is
  longer[1] = static_cast<uint8_t>((good.size() + 4) >> 8);
  EXPECT_EQ(vm::VersionBlockQuery(longer, "StringFileInfo", &value), vm::VersionLookup::kUnreadable);

  Bytes otherRoot = good;
  // Byte 6 is the first key unit, right after the three 16-bit header words.
  otherRoot[6] = 'W';  // "WS_VERSION_INFO"
  EXPECT_EQ(vm::VersionBlockQuery(otherRoot, "StringFileInfo", &value), vm::VersionLookup::kUnreadable);

  Bytes zeroChild = good;
  // The first child (StringFileInfo) follows the root's key and fixed information.
  const size_t child = 6 + 2 * 16 + 2 + 52;
  // A child whose length is 0 makes the whole query unreadable instead of missing.
  zeroChild[child] = 0, zeroChild[child + 1] = 0;
  EXPECT_EQ(vm::VersionBlockQuery(zeroChild, "StringFileInfo\\041304E4\\FileVersion", &value),
            vm::VersionLookup::kUnreadable);

  EXPECT_EQ(vm::VersionBlockQuery({}, "StringFileInfo", &value), vm::VersionLookup::kUnreadable);
  // A well-formed block without the path returns kMissing, which is distinct from kUnreadable.
  EXPECT_EQ(vm::VersionBlockQuery(good, "VarFileInfo\\Nothing", &value), vm::VersionLookup::kMissing);
}

TEST(VersionBlock, GeneratorWritesWhatTheParserReads) {
  vmversion::VersionBlockFields f;
  f.productName = "Naam \xE2\x82\xAC";
  f.versionText = "1.0.1.0";
  f.version = *vmversion::ParseVersion("1.0.1.0");
  const Bytes block = vmversion::BuildVersionBlock(f);
  std::string value;
  ASSERT_EQ(vm::VersionBlockQuery(block, "StringFileInfo\\041304E4\\ProductName", &value),
            vm::VersionLookup::kFound);
  EXPECT_EQ(value, f.productName);
  ASSERT_EQ(vm::VersionBlockQuery(block, "StringFileInfo\\041304E4\\FileVersion", &value),
            vm::VersionLookup::kFound);
  EXPECT_EQ(value, "1.0.1.0");
  EXPECT_EQ(block.size() % 4, 0u);
  // The root's length word must equal the whole block's size.
  EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size()));
  // Fixed information: signature, then file version 1.0 / 1.0 as two words.
  const size_t fixed = 6 + 2 * 16 + 2;
  EXPECT_EQ(block[fixed], 0xBD);
  EXPECT_EQ(block[fixed + 3], 0xFE);
  // The first word spans bytes 8 to 11 past the signature start, and its high half begins at +10
  // with the low byte first, so +10 holds the major part 1. Likewise +14 holds the third part of
  // 1.0.1.0.
  EXPECT_EQ(block[fixed + 10], 1);  // major in the high half of the first word
  EXPECT_EQ(block[fixed + 14], 1);  // release in the high half of the second word

  // Rejects more than four parts, an empty part, a part above 16 bits and an empty string, but
  // accepts fewer than four parts.
  EXPECT_FALSE(vmversion::ParseVersion("1.2.3.4.5"));
  EXPECT_FALSE(vmversion::ParseVersion("1..2"));
  EXPECT_FALSE(vmversion::ParseVersion("65536"));
  EXPECT_FALSE(vmversion::ParseVersion(""));
  EXPECT_EQ(vmversion::ParseVersion("7.8")->part[1], 8);
}

TEST(VersionInfo, BuiltProgramsCarryTheirEmbeddedVersion) {
  const Result probe = ReadVersion(VM_TEST_PROBE_PATH);
  EXPECT_EQ(probe.status, 0);
  EXPECT_EQ(probe.product,
            "Probe \xC3\x9Cn\xC3\xAF"
            "code");
  EXPECT_EQ(probe.version, "2.3.4.5");
  for (const char* path : {VM_TEST_LIBRARY_PATH, VM_TEST_CONVERTER_PATH}) {
    const Result r = ReadVersion(path);
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.product, VM_TEST_PRODUCT_NAME) << path;
    EXPECT_EQ(r.version, VM_TEST_PROJECT_VERSION) << path;
  }
  // This test program carries none.
  EXPECT_EQ(ReadVersion("/proc/self/exe").status, 0x50000);
}

TEST(ElfSections, FoundInEveryClassAndByteOrder) {
  const Bytes payload = {1, 2, 3, 4, 5};
  for (const bool is64 : {false, true}) {
    for (const bool big : {false, true}) {
      const Bytes elf = ElfImage(is64, big, 1, payload);
      vm::MemoryByteSource source(elf);
      // Each run allows up to 1024 section bytes.
      const auto got = vm::ReadElfSection(source, ".vmversion", 1024);
      ASSERT_TRUE(got) << is64 << big;
      EXPECT_EQ(*got, payload);
      // A name that is only a prefix of the section name does not match.
      EXPECT_FALSE(vm::ReadElfSection(source, ".vmversio", 1024));  // names match whole
      // The 5-byte payload exceeds the 4-byte limit.
      EXPECT_FALSE(vm::ReadElfSection(source, ".vmversion", 4));    // larger than allowed
      // Every truncation in steps of 5 must be refused.
      for (size_t cut = 0; cut < elf.size(); cut += 5) {
        vm::MemoryByteSource part(std::span<const uint8_t>(elf).first(cut));
        EXPECT_FALSE(vm::ReadElfSection(part, ".vmversion", 1024)) << cut;
      }
    }
  }
  // The image built with 8 instead of 1 as its third argument, named nobits, gives no section.
  const Bytes nobits = ElfImage(true, false, 8, payload);
  vm::MemoryByteSource source(nobits);
  EXPECT_FALSE(vm::ReadElfSection(source, ".vmversion", 1024));
}

TEST(VersionInfo, ElfWithBlockInItsSectionIsRead) {
  vmtest::TempDir dir;
  // A 32-bit big-endian ELF image carries the block in its section.
  const Bytes elf = ElfImage(false, true, 1, Block(u"041304E4", kDutchStrings));
  const Result r = ReadVersion(WriteFile(dir, "tool", elf));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.version, "3.1.0.7");
}

}  // namespace

namespace {

// The section reader agrees byte for byte with the binary tools' own copy of
// the section.
TEST(ElfSections, AgreeWithObjcopy) {
  // Skips the test when objcopy cannot run.
  if (std::system("objcopy --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy is not installed";
  vmtest::TempDir dir;
  for (const char* path : {VM_TEST_PROBE_PATH, VM_TEST_LIBRARY_PATH}) {
    const std::string out = dir.str() + "/section.bin";
    const std::string command =
        std::string("objcopy -O binary --only-section=.vmversion '") + path + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out, std::ios::binary);
    const Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    vm::FileByteSource file;
    ASSERT_TRUE(file.Open(path));
    // Allows sections up to 1 MiB.
    const auto got = vm::ReadElfSection(file, ".vmversion", 1 << 20);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(*got, expected) << path;
  }
}

}  // namespace

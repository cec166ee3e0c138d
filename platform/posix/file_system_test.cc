#include "platform/posix/posix_services.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace ravlin {
namespace {

namespace fs = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X's in place, so the pattern has to be a writable string. If it fails,
  // the fatal assertion keeps the test body from running.
  void SetUp() override {
    std::string pattern = "/tmp/ravlin-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Compared with resolved paths below, so resolve it first.
    root_ = fs::canonical(pattern).string();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  void makeFile(const std::string& relative) const { std::ofstream(path(relative)) << "x"; }
  // AT_SYMLINK_NOFOLLOW stamps a link itself, which the dangling case needs: following it would
  // find nothing to stamp. The assertion here ends only this helper, not the calling test.
  void setModified(const std::string& relative, time_t seconds, long nanoseconds) const {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  FileSystem& files_ = posixFileSystem();
  std::string root_;
};

// Existence and kind follow links, a reference does not, so "dangling" has no kind but can still
// be referenced. A closing slash demands a folder, so "file/" fails both lookups.
TEST_F(PosixFileSystemTest, ExistenceKindAndReference) {
  makeFile("file");
  fs::create_directory(path("folder"));
  fs::create_symlink(path("file"), path("link-to-file"));
  fs::create_symlink(path("folder"), path("link-to-folder"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  static const struct {
    const char* name;
    std::optional<bool> directory;  // nullopt: nothing exists (following links)
    bool referenced;                // the path itself can be looked up
  } cases[] = {
      {"file", false, true},          {"folder", true, true},           {"link-to-file", false, true},
      {"link-to-folder", true, true}, {"dangling", std::nullopt, true}, {"missing", std::nullopt, false},
      {"file/", std::nullopt, false}, {"folder/", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = path(c.name);
    EXPECT_EQ(files_.directoryAt(p), c.directory);
    EXPECT_EQ(files_.fileExists(p), c.directory.has_value());
    EXPECT_EQ(files_.fileRef(p).has_value(), c.referenced);
  }
}

// The closing slash of the URL comes from what is on disk, not from the path given. "My File.txt/"
// cannot be looked up as a folder, so its slash is dropped, and a missing path is treated as a
// plain file.
TEST_F(PosixFileSystemTest, FileURLStringMarksFolders) {
  makeFile("My File.txt");
  fs::create_directory(path("Editor.app"));
  EXPECT_EQ(files_.fileURLString(path("Editor.app")), "file://" + root_ + "/Editor.app/");
  EXPECT_EQ(files_.fileURLString(path("My File.txt")), "file://" + root_ + "/My%20File.txt");
  EXPECT_EQ(files_.fileURLString(path("My File.txt/")), "file://" + root_ + "/My%20File.txt");
  EXPECT_EQ(files_.fileURLString(path("gone")), "file://" + root_ + "/gone");
  EXPECT_EQ(files_.fileURLString("/"), "file:///");
}

// The byte E9 followed by a space is not valid UTF-8, and neither is FF, so a conversion that
// replaced or rejected bad text would show up here.
TEST_F(PosixFileSystemTest, FileSystemRepresentationKeepsBytes) {
  std::string bytes = "/tmp/caf\xE9 \xFF";
  EXPECT_EQ(files_.stringWithFileSystemRepresentation(bytes), bytes);
  EXPECT_EQ(files_.fileSystemRepresentation(bytes), bytes);
}

TEST_F(PosixFileSystemTest, CatalogInfoGivesDatesSinceTwoThousandOneAndTheHoldingFolder) {
  fs::create_directories(path("real/inner"));
  makeFile("real/inner/doc");
  fs::create_symlink(path("real"), path("via"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  static const struct {
    const char* name;
    const char* item;
    time_t seconds;
    long nanoseconds;
    // Seconds since 2001-01-01 UTC, Unix time 978307200. Nanoseconds count forward even before
    // that date: 978307198 + 0.5 - 978307200 = -1.5.
    double expected;
    // Relative to root_; an empty string stands for root_ itself.
    const char* parent;
  } cases[] = {
      {"after the reference", "real/inner/doc", 978307210, 700000000, 10.7, "real/inner"},
      {"before the reference", "real/inner/doc", 978307198, 500000000, -1.5, "real/inner"},
      {"folder", "real/inner", 1700000000, 0, 1700000000.0 - 978307200.0, "real"},
      {"through a linked folder", "via/inner/doc", 978307200, 0, 0, "real/inner"},
      {"a dangling link itself", "dangling", 978307300, 0, 100, ""},
      {"a path ending in a dot", "real/inner/.", 978307220, 0, 20, "real"},
      {"a path ending in two dots", "real/inner/..", 978307230, 0, 30, ""},
  };
  // Rows share items, and creating entries changes a folder's own time, so the time is stamped
  // right before each lookup.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setModified(c.item, c.seconds, c.nanoseconds);
    auto ref = files_.fileRef(path(c.item));
    ASSERT_TRUE(ref.has_value());
    auto info = files_.catalogInfo(*ref);
    ASSERT_TRUE(info.has_value());
    EXPECT_NEAR(info->contentModificationDate, c.expected, 1e-6);
    ASSERT_TRUE(info->parent.has_value());
    EXPECT_EQ(info->parent->path, *c.parent ? path(c.parent) : root_);
  }

  // "/" lies in no folder: the lookup succeeds and only the parent is left empty.
  auto rootInfo = files_.catalogInfo(FileRef{"/"});
  ASSERT_TRUE(rootInfo.has_value());
  EXPECT_FALSE(rootInfo->parent.has_value());

  // A reference holds a path, not an open file, so one taken before the removal must fail when it
  // is looked up again.
  makeFile("vanishing");
  auto ref = files_.fileRef(path("vanishing"));
  ASSERT_TRUE(ref.has_value());
  fs::remove(path("vanishing"));
  EXPECT_FALSE(files_.catalogInfo(*ref).has_value());
}

// An independent reading of the version-3 alias record.
struct DecodedAlias {
  std::size_t sizeField = 0;
  int version = 0;
  // Starts at a value the writer does not produce: 1 is a folder, 0 anything else, links included.
  int kind = -1;
  std::uint32_t parentId = 0;
  std::uint32_t targetId = 0;
  std::map<int, std::vector<std::uint8_t>> items;
  // True only when the end tag has length zero and is the last thing in the record.
  bool ended = false;
};

// Reads n bytes, at most four to fit the result, with the highest first: 01 2C gives 1 * 256 + 44
// = 300. A record that is too short makes at() throw instead of reading past the end.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | b.at(at + i);
  return v;
}

DecodedAlias decodeAlias(const std::vector<std::uint8_t>& b) {
  DecodedAlias a;
  a.sizeField = bigEndian(b, 4, 2);
  a.version = static_cast<int>(bigEndian(b, 6, 2));
  a.kind = static_cast<int>(bigEndian(b, 8, 2));
  a.parentId = bigEndian(b, 24, 4);
  a.targetId = bigEndian(b, 28, 4);
  // The fixed header is 58 bytes: ten up to the kind, 8 + 4 + 2 for the volume, 4 + 4 for the two
  // ids, 8 for the item's birth time, 4 for attributes and 14 zeros. Tagged items follow.
  std::size_t at = 58;
  while (at + 4 <= b.size()) {
    auto tag = static_cast<std::int16_t>(bigEndian(b, at, 2));
    std::size_t length = bigEndian(b, at + 2, 2);
    at += 4;
    if (tag == -1) {
      a.ended = length == 0 && at == b.size();
      break;
    }
    a.items[tag] = std::vector<std::uint8_t>(b.begin() + static_cast<long>(at),
                                             b.begin() + static_cast<long>(at + length));
    // A value of odd length is followed by one padding byte that its length does not count, so a
    // length of 5 moves on by 6.
    at += length + length % 2;
  }
  return a;
}

// The value is a 16-bit unit count and then the units, so "Editor.app" takes 2 + 2 * 10 = 22
// bytes. Checks use EXPECT because ASSERT cannot be used in a function that returns a value.
std::string unicodeText(const std::vector<std::uint8_t>& value) {
  std::size_t count = bigEndian(value, 0, 2);
  EXPECT_EQ(value.size(), 2 + 2 * count);
  std::u16string units;
  for (std::size_t i = 0; i < count; ++i)
    units.push_back(static_cast<char16_t>(bigEndian(value, 2 + 2 * i, 2)));
  // Three bytes per unit is enough: a single unit needs at most three, and a surrogate pair needs
  // four for its two units.
  std::string out(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, units.data(),
              static_cast<int32_t>(units.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

TEST_F(PosixFileSystemTest, AliasRecordGivesBackNameKindAndPath) {
  fs::create_directories(path("Réel dossier/Editor.app"));
  makeFile("Réel dossier/Résumé (final) 2.txt");
  fs::create_symlink(path("Réel dossier"), path("lien"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  static const struct {
    const char* name;
    const char* item;
    const char* itemName;
    int kind;
    const char* resolved;  // where the record says the item is
  } cases[] = {
      {"document", "Réel dossier/Résumé (final) 2.txt", "Résumé (final) 2.txt", 0,
       "Réel dossier/Résumé (final) 2.txt"},
      {"folder", "Réel dossier/Editor.app", "Editor.app", 1, "Réel dossier/Editor.app"},
      {"folder with a closing slash", "Réel dossier/Editor.app/", "Editor.app", 1, "Réel dossier/Editor.app"},
      // Only one closing slash is ignored: the last component is empty, and
      // the item is still the folder, not the one that holds it.
      {"folder with two closing slashes", "Réel dossier/Editor.app//", "Editor.app", 1,
       "Réel dossier/Editor.app"},
      {"folder and its dot", "Réel dossier/Editor.app/.", "Editor.app", 1, "Réel dossier/Editor.app"},
      {"through a linked folder", "lien/Editor.app", "Editor.app", 1, "Réel dossier/Editor.app"},
      {"a link is the item itself", "lien", "lien", 0, "lien"},
      {"dangling link", "dangling", "dangling", 0, "dangling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ref = files_.fileRef(path(c.item));
    ASSERT_TRUE(ref.has_value());
    auto bytes = files_.newAlias(*ref);
    ASSERT_TRUE(bytes.has_value());
    DecodedAlias a = decodeAlias(*bytes);
    EXPECT_EQ(a.sizeField, bytes->size());
    EXPECT_EQ(a.version, 3);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_TRUE(a.ended);
    ASSERT_EQ(a.items.count(14), 1u);
    EXPECT_EQ(unicodeText(a.items[14]), c.itemName);
    ASSERT_EQ(a.items.count(15), 1u);
    unicodeText(a.items[15]);
    ASSERT_EQ(a.items.count(18), 1u);
    ASSERT_EQ(a.items.count(19), 1u);
    std::string inVolume(a.items[18].begin(), a.items[18].end());
    std::string mountPoint(a.items[19].begin(), a.items[19].end());
    EXPECT_NE(inVolume.front(), '/');
    EXPECT_EQ((mountPoint == "/" ? "" : mountPoint) + "/" + inVolume, path(c.resolved));

    struct stat item {};
    struct stat parent {};
    ASSERT_EQ(::lstat(path(c.resolved).c_str(), &item), 0);
    ASSERT_EQ(::stat(fs::path(path(c.resolved)).parent_path().c_str(), &parent), 0);
    EXPECT_EQ(a.targetId, static_cast<std::uint32_t>(item.st_ino));
    EXPECT_EQ(a.parentId, static_cast<std::uint32_t>(parent.st_ino));
  }
  EXPECT_FALSE(files_.newAlias(FileRef{path("missing")}).has_value());
}

// Both "/" and "/proc" contain this path, and the deeper mount must win. /proc/self is itself a
// link, so the record must say "self" and not the process folder it leads to.
TEST_F(PosixFileSystemTest, AliasRecordNamesTheMountItemLivesOn) {
  // /proc is a mount of its own wherever the tests run.
  auto ref = files_.fileRef("/proc/self");
  ASSERT_TRUE(ref.has_value());
  auto bytes = files_.newAlias(*ref);
  ASSERT_TRUE(bytes.has_value());
  DecodedAlias a = decodeAlias(*bytes);
  EXPECT_EQ(std::string(a.items[19].begin(), a.items[19].end()), "/proc");
  EXPECT_EQ(unicodeText(a.items[15]), "proc");
  EXPECT_EQ(std::string(a.items[18].begin(), a.items[18].end()), "self");
}

}  // namespace
}  // namespace ravlin

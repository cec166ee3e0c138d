/*
 * Builds a temporary folder of small bundles, each with one trait such as a broken list, a FIFO or
 * a link, and looks keys up in them through posixBundleInfo. The files are real, so the lookup's
 * own opening, reading and parsing are exercised.
 */
#include "platform/posix/posix_services.h"
#include "plist/codec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ravlin {
namespace {

namespace fs = std::filesystem;
using plist::Value;

// Makes the missing parent folders first, so a bundle comes into being by writing a file inside
// it.
void writeFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string infoList(const char* identifier) {
  plist::Dictionary info;
  info.append("CFBundleIdentifier", Value(identifier));
  info.append("CFBundleSignature", Value("dock"));
  return plist::writeXml(Value(std::move(info)));
}

TEST(BundleInfo, LooksInContentsThenAtTheTop) {
  std::string pattern = (fs::temp_directory_path() / "ravlin-bundles-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, hence the modifiable string.
  const fs::path root = ::mkdtemp(pattern.data());
  writeFile(root / "Editor.app/Contents/Info.plist", infoList("com.example.editor"));
  {
    plist::Dictionary flat;
    flat.append("CFBundleIdentifier", Value("com.example.flat"));
    writeFile(root / "Flat.bundle/Info.plist", plist::writeBinary(Value(std::move(flat))).value());
  }
  writeFile(root / "Both.app/Contents/Info.plist", infoList("com.example.contents"));
  writeFile(root / "Both.app/Info.plist", infoList("com.example.top"));
  // The unclosed dictionary does not parse, so the lookup must go on to the top list written next.
  writeFile(root / "Broken.app/Contents/Info.plist", "<plist><dict>");
  writeFile(root / "Broken.app/Info.plist", infoList("com.example.fallback"));
  // This list parses but holds an array, and there is no top list to fall back on.
  writeFile(root / "Array.app/Contents/Info.plist", plist::writeXml(Value(plist::Array{Value("x")})));
  writeFile(root / "Empty.app/Contents/MacOS/Empty", "");
  // The content is a valid list, so only the check that the bundle is a folder can make this
  // lookup fail.
  writeFile(root / "file.app", infoList("com.example.file"));
  fs::create_directories(root / "Fifo.app/Contents");
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
  // The lookup opens with O_NONBLOCK and then refuses it as not a regular file.
  ASSERT_EQ(::mkfifo((root / "Fifo.app/Contents/Info.plist").c_str(), 0600), 0);
  fs::create_directory_symlink(root / "Editor.app", root / "Link.app");

  static const struct {
    const char* name;
    const char* bundle;
    const char* key;
    const char* expected;  // nullptr: absent
  } cases[] = {
      {"Contents/Info.plist, XML", "Editor.app", "CFBundleIdentifier", "com.example.editor"},
      {"trailing slash", "Editor.app/", "CFBundleSignature", "dock"},
      {"Info.plist at the top, binary", "Flat.bundle", "CFBundleIdentifier", "com.example.flat"},
      {"Contents wins over the top", "Both.app", "CFBundleIdentifier", "com.example.contents"},
      {"malformed Contents/Info.plist, the top one read", "Broken.app", "CFBundleIdentifier",
       "com.example.fallback"},
      {"through a symbolic link", "Link.app", "CFBundleIdentifier", "com.example.editor"},
      {"no such key", "Editor.app", "NSDockTilePlugIn", nullptr},
      {"information list not a dictionary", "Array.app", "CFBundleIdentifier", nullptr},
      {"no information list", "Empty.app", "CFBundleIdentifier", nullptr},
      {"a file, not a folder", "file.app", "CFBundleIdentifier", nullptr},
      {"a FIFO, not waited on", "Fifo.app", "CFBundleIdentifier", nullptr},
      {"nothing there", "Missing.app", "CFBundleIdentifier", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Joining keeps a trailing slash: "Editor.app/" is looked up as
    // "Editor.app//Contents/Info.plist", which names the same file.
    std::optional<Value> v = posixBundleInfo().infoValue((root / c.bundle).string(), c.key);
    if (c.expected == nullptr) {
      EXPECT_FALSE(v);
      continue;
    }
    // Asserted, not merely expected, because the lines below dereference the value and then its
    // string.
    ASSERT_TRUE(v);
    ASSERT_NE(v->asString(), nullptr);
    EXPECT_EQ(*v->asString(), c.expected);
  }
  EXPECT_FALSE(posixBundleInfo().infoValue("", "CFBundleIdentifier"));
  EXPECT_FALSE(
      posixBundleInfo().infoValue("/System/Library/CoreServices/Dock.app", "CFBundleShortVersionString"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace ravlin

// Dock preference files and bundles for the end-to-end tests, written and
// read back with Debian's python3 plistlib, the independent implementation.
//
// Fixture expressions and check statements are Python, run after a prelude
// that provides:
//   HOME                  the sandbox's home folder
//   F32(x)                a real stored in 32 bits (written and read back as such)
//   url(path, folder)     a file URL for path
//   app(...), folder(...), document(...), plain(...), spacer(small), recents()
//                         tiles in the likeness of real Dock files
//   base_dock()           a whole Dock file of such tiles, with applications
//                         under HOME/Applications and documents under HOME
//   drop(tiles, *i)       removes the tiles at positions i
//   load()                the stored Dock file read back; None when missing
//   same(a, b)            fails unless a and b are equal in kind, value, key
//                         order and (for reals) width
//   expect(ok, message)   fails with message unless ok
//   check_new_tile(...)   checks a tile that ravlin added against the item
//   check_added(...)      the stored Dock is an expected one plus a new tile
#pragma once

#include "tests/support/e2e.h"

#include <string>

namespace ravlin::testing {

// Writes the sandbox's Dock preferences file (binary, as the system writes
// it) from a Python expression giving the top dictionary.
void writeDockFile(const Sandbox& sandbox, const std::string& expression);

// Makes a bundle folder at the absolute path, with Contents/Info.plist from
// a Python expression giving the information dictionary.
void writeBundle(const Sandbox& sandbox, const std::string& path, const std::string& infoExpression);

// Runs Python statements after the prelude, with the sandbox's home as
// HOME. Gives an empty string when they complete, else what they printed.
std::string runDockCheck(const Sandbox& sandbox, const std::string& statements);

}  // namespace ravlin::testing

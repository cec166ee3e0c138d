// The preferences store: property-list values kept by application id and key.
#pragma once

#include "base/status.h"
#include "plist/value.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace ravlin {

// The largest preferences file the store reads: some 17,000 tiles with their
// bookmarks, where a real Dock is well under a megabyte. A decoded file may
// take many times its size, so the bound is what keeps a hostile or endless
// file from costing more than a large Dock.
inline constexpr std::size_t kMaxPreferencesFileBytes = std::size_t{16} << 20;

class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;

  // Every read that can fail says why in its Status: "FILE: REASON", the
  // file being the one the values live in and the reason the system's, the
  // parser's or the store's own ("larger than 16 MiB", "top level is not a
  // dictionary"). A missing file is no failure: it holds no values.

  // A copy of the value stored under key for the application, owned by the
  // caller; nullopt when the key has no value, a failure when the
  // application's values cannot be read. May block: the first read of an
  // application's values takes the lock that keeps concurrent edits apart,
  // held until appSynchronize or the end of the process.
  virtual Result<std::optional<plist::Value>> copyAppValue(std::string_view key, std::string_view appId) = 0;

  // Every value of the application, as copyAppValue gives each (taking the
  // lock the same way), owned by the caller; a failure when the
  // application's values cannot be read.
  virtual Result<plist::Dictionary> copyAppValues(std::string_view appId) = 0;

  // The application's values as they are stored now, owned by the caller,
  // read without taking the lock and without keeping them, so that a reader
  // never holds up an edit: empty when nothing is stored; a failure when
  // what is stored cannot be read (an unreadable or malformed file, a top
  // level that is not a dictionary). Blocks on disk I/O only.
  virtual Result<plist::Dictionary> peekAppValues(std::string_view appId) = 0;

  // Replaces the in-memory value of key; nothing reaches the disk before
  // appSynchronize. The store keeps its own copy. Never fails.
  virtual void setAppValue(std::string_view key, plist::Value value, std::string_view appId) = 0;

  // Removes key from the in-memory values, as setAppValue changes them;
  // nothing when it holds no value. Never fails.
  virtual void removeAppValue(std::string_view key, std::string_view appId) = 0;

  // Takes the application's edit lock ahead of the first read of its values,
  // for an edit that holds something up while it waits (a frozen Dock):
  // waits at most maxSeconds for another run to let it go. False when
  // another run held it all that time; then nothing is read or kept, and a
  // later use starts afresh. True when it is now held, was held already, or
  // no lock can be had here at all (the first read's rule then holds: the
  // run goes on, its write is refused). May block up to maxSeconds.
  virtual bool lockAppValues(std::string_view appId, double maxSeconds) = 0;

  // For a run that writes nothing: removes what runs killed while they
  // wrote the application's values left beside them, when the edit lock can
  // be had at once, and lets the lock go again; with the lock held by
  // another run it does nothing. Never waits, never fails.
  virtual void removeLeftovers(std::string_view appId) = 0;

  // Writes the application's values to permanent storage. Success when they
  // reached the disk (or nothing was set); a failure, "FILE: REASON", when
  // they did not, or when the stored values could not be read (that read's
  // failure, even when nothing was set). A failure leaves what was stored
  // before as it was. Releases the application's lock either way. Blocks on
  // disk I/O.
  virtual Status appSynchronize(std::string_view appId) = 0;
};

}  // namespace ravlin

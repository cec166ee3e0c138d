// Docks belong to a user, and the tests' Docks all to one: a test that runs a
// Dock, or sends the quit event, holds this lock so that tests run in
// parallel never find or quit each other's Docks.
#pragma once

namespace ravlin::testing {

class DockLock {
 public:
  // Blocks until no other test process holds it.
  DockLock();
  ~DockLock();
  DockLock(const DockLock&) = delete;
  DockLock& operator=(const DockLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace ravlin::testing

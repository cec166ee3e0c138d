/*
 * Runs the driver on the POSIX platform and returns its result as the process's exit status.
 */
#include "cli/driver.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char* argv[]) {
  return ravlin::ravlinMain(ravlin::posixPlatform(), argc, argv);
}

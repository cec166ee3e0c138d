#include "cli/top_level.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char* argv[]) {
  return ravlin::ravlinTopLevel(ravlin::posixPlatform(), argc, argv);
}

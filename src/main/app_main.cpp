#include <cstdio>

#include "dispatcher.h"

int main() {
  if (auto problem = ov::validate_command_table()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 101;
  }
  std::puts("Ostravane: the command core is built; the desktop window comes with the desktop host.");
  return 0;
}

// Leaves a save cut short by a kill: rewrites a file that has other names in place with
// the bytes of another file, and kills itself once the overwrite is done but before the
// file is cut to its new length, so that a shorter new content lies over the old one's
// tail, with the journal that finishes the save beside the file.
//
//   ov_torn_save <file with other names> <file of the new content>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ov_torn_save <file with other names> <file of the new content>\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto kill_before_the_cut = [](ov::InPlaceStep step, std::uint64_t) -> ov::Status<> {
    if (step == ov::InPlaceStep::overwritten) ::raise(SIGKILL);
    return ov::kDone;
  };
  auto written = ov::replace_file_atomically(argv[1], content, kill_before_the_cut);
  std::fprintf(stderr, "the save was not cut short: %s\n", written ? "it was written whole" : written.error().c_str());
  return 1;
}

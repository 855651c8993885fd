// Prints what a STEP reader finds in a file, one solid a line:
// name, solid count, valid (1/0), then the bounding box xmin ymin zmin xmax ymax zmax.
#include <cstdio>

#include "../native/step_read_back.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s file.step\n", argv[0]);
    return 2;
  }
  auto solids = ov::testing::read_step_solids(argv[1]);
  if (solids.empty()) return 1;
  for (const auto& solid : solids) {
    std::printf("%s\t%d\t%d\t%.4f %.4f %.4f %.4f %.4f %.4f\n", solid.name.c_str(), solid.solid_count,
                solid.valid ? 1 : 0, solid.box[0], solid.box[1], solid.box[2], solid.box[3], solid.box[4],
                solid.box[5]);
  }
  return 0;
}

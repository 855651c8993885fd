// Prints what a STEP reader finds in a file, one solid a line: name, solid count, valid
// (1/0), the bounding box xmin ymin zmin xmax ymax zmax, and the colour r g b ("-" for
// none). The document reader by default; `--plain` for the kernel's plain reader.
#include <cstdio>
#include <string_view>

#include "../native/step_read_back.h"

int main(int argc, char** argv) {
  bool plain = argc == 3 && std::string_view(argv[1]) == "--plain";
  if (argc != 2 && !plain) {
    std::fprintf(stderr, "usage: %s [--plain] file.step\n", argv[0]);
    return 2;
  }
  const char* path = argv[argc - 1];
  auto solids = plain ? ov::testing::read_step_solids_plain(path) : ov::testing::read_step_solids(path);
  if (solids.empty()) return 1;
  for (const auto& solid : solids) {
    std::printf("%s\t%d\t%d\t%.4f %.4f %.4f %.4f %.4f %.4f\t", solid.name.c_str(), solid.solid_count,
                solid.valid ? 1 : 0, solid.box[0], solid.box[1], solid.box[2], solid.box[3], solid.box[4],
                solid.box[5]);
    if (solid.colour) {
      std::printf("%.3f %.3f %.3f\n", (*solid.colour)[0], (*solid.colour)[1], (*solid.colour)[2]);
    } else {
      std::printf("-\n");
    }
  }
  return 0;
}

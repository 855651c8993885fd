// Watches a region of the X screen and tells when its picture last changed: the moment a
// page finished drawing into it. Used by the desktop benchmarks, never by a test.
//
//   ov_x_region_watch WxH+X+Y LIMIT_SECONDS [STABLE_MS]
//
// Takes the region's picture at start, then looks again every few milliseconds. It stops when
// the region has not changed for STABLE_MS (default 1500) after a first change, or after
// LIMIT_SECONDS, and prints "first <ms> last <ms> changes <n>" (milliseconds since the Unix
// epoch, the clock the program's log uses); exit code 1 when nothing changed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The region's pixels as 32-bit words (Xvfb's 24-bit screens store 32 bits a pixel).
std::vector<std::uint32_t> grab(Display* display, Window root, int x, int y, unsigned width, unsigned height) {
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.resize(static_cast<std::size_t>(width) * height);
  if (image->bits_per_pixel == 32) {
    for (unsigned row = 0; row < height; ++row)
      std::memcpy(&pixels[static_cast<std::size_t>(row) * width], image->data + static_cast<std::size_t>(row) * image->bytes_per_line,
                  width * 4);
  } else {
    for (unsigned row = 0; row < height; ++row)
      for (unsigned column = 0; column < width; ++column)
        pixels[static_cast<std::size_t>(row) * width + column] =
            static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(column), static_cast<int>(row)));
  }
  XDestroyImage(image);
  return pixels;
}

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 0, height = 0;
  int x = 0, y = 0;
  if (argc < 3 || std::sscanf(argv[1], "%ux%u+%d+%d", &width, &height, &x, &y) != 4 || width == 0 || height == 0) {
    std::fprintf(stderr, "usage: ov_x_region_watch WxH+X+Y LIMIT_SECONDS [STABLE_MS]\n");
    return 2;
  }
  const long long limit = now_ms() + static_cast<long long>(std::atof(argv[2]) * 1000);
  const long long stable = argc > 3 ? std::atoll(argv[3]) : 1500;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  std::vector<std::uint32_t> last = grab(display, root, x, y, width, height);
  long long first_change = 0, last_change = 0;
  int changes = 0;
  for (long long now = now_ms(); now < limit; now = now_ms()) {
    if (last_change && now - last_change > stable) break;
    std::vector<std::uint32_t> seen = grab(display, root, x, y, width, height);
    // A text caret or a hover effect is a few dozen pixels; a drawn board is far more.
    if (differing(seen, last) > 40) {
      if (!first_change) first_change = now;
      last_change = now;
      ++changes;
      last = std::move(seen);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  XCloseDisplay(display);
  std::printf("first %lld last %lld changes %d\n", first_change, last_change, changes);
  return changes ? 0 : 1;
}

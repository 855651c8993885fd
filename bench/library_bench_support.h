// What the library benchmarks share: a scratch folder, a host that is asked nothing, and the
// made-up parts (the numbers and the rows as the page reads them from a workbook).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "host/host_services.h"

namespace ov::db::bench_support {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The library commands ask nothing of the host.
class NoHost : public HostServices {
 public:
  std::optional<std::string> pick_file(const DialogRequest&) override { return std::nullopt; }
  Status<> open_with_default_handler(const std::string&) override { return kDone; }
  std::optional<std::string> user_downloads_dir() override { return std::nullopt; }
  void post_to_main_loop(std::function<void()> task) override { task(); }
};

inline std::string part_number(std::size_t i) { return "PN-" + std::to_string(1000000 + i); }

// Part i as the page reads it from a workbook (no Rja column).
inline Json page_row(std::size_t i) {
  return {{"partNumber", part_number(i)},
          {"vendorCode", "VC" + std::to_string(i % 977)},
          {"description", (i % 3 == 0 ? "Resistor 0402 " : "Capacitor 0603 ") + std::to_string(i)},
          {"power", 0.05 * static_cast<double>(i % 20)},
          {"rjb", 40.0},
          {"rjc", 20.0},
          {"tjLimit", 125.0},
          {"packageType", i % 2 ? "0402" : "0603"},
          {"height", 0.5},
          {"materialName", "Typical Plastic Package"}};
}

}  // namespace ov::db::bench_support

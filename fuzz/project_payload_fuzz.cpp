// Feeds arbitrary text to the project-payload reader. Text that is not JSON is dropped
// here, as the command bridge would refuse it before any command runs.
#include <cstddef>
#include <cstdint>

#include "core/json.h"
#include "project/project_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ov::Json value = ov::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  auto payload = ov::project::read_project_payload(value);
  if (!payload) {
    // Every failure is worded as the export reports it.
    if (payload.error().rfind(ov::project::kInvalidProjectPayload, 0) != 0) __builtin_trap();
    return 0;
  }
  return 0;
}

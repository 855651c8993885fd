#include "step_export_loader.h"

#include <mutex>

#include "core/program_modules.h"

namespace ov {
namespace {

struct LoadedEntry {
  step_export::ModuleEntry run = nullptr;
};

// The module's entry once loaded. A failed load is tried again at the next export.
Result<LoadedEntry> module_entry() {
  static std::mutex loading;
  static LoadedEntry loaded;
  std::lock_guard lock(loading);
  if (loaded.run) return loaded;
  auto entry = program_module_entry(step_export::kModuleFileName, step_export::kModuleEntryName);
  if (!entry) return fail("The STEP export is not available: " + entry.error());
  loaded.run = reinterpret_cast<step_export::ModuleEntry>(*entry);
  return loaded;
}

}  // namespace

Status<> export_step_solid_through_module(const Json& project, const std::string& output_path,
                                          const step_export::ExportLog& log) {
  auto entry = module_entry();
  if (!entry) return fail(entry.error());
  std::string error;
  if (!entry->run(project, output_path, log, error)) return fail(std::move(error));
  return kDone;
}

}  // namespace ov

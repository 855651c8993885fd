#include "core/program_modules.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace ov {
namespace {

std::filesystem::path program_folder() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

std::filesystem::path program_module_path(std::string_view file_name) {
  const auto folder = program_folder();
  if (!folder.empty()) {
    auto installed = folder.parent_path() / kInstalledModulesFolder / file_name;
    std::error_code error;
    if (std::filesystem::is_regular_file(installed, error)) return installed;
  }
#ifdef OV_MODULES_BUILD_DIR
  return std::filesystem::path(OV_MODULES_BUILD_DIR) / file_name;
#else
  return folder / file_name;
#endif
}

Result<void*> program_module_entry(std::string_view file_name, std::string_view symbol) {
  const auto path = program_module_path(file_name);
  // Never closed: what a module set up (the kernel's static state) lives until the exit.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    return fail("cannot load " + path.string() + ": " + (why ? why : "unknown error"));
  }
  ::dlerror();
  void* entry = ::dlsym(module, std::string(symbol).c_str());
  if (!entry) {
    const char* why = ::dlerror();
    return fail("cannot find " + std::string(symbol) + " in " + path.string() + ": " + (why ? why : "no such entry"));
  }
  return entry;
}

}  // namespace ov

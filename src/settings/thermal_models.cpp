/*
 * Stores a thermal model's bytes under a sanitised name in a folder inside the data folder. The
 * name keeps Unicode letters and digits, '-', '.' and '_', and every other character and every
 * broken byte becomes '_'. A file already there with other bytes pushes the model to a numbered
 * name, while one with the same bytes is reused without writing. The reply is the stored path as
 * text.
 */
#include "settings/thermal_models.h"

#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <filesystem>

#include "core/atomic_file.h"
#include "core/folders.h"
#include "core/os_error.h"
#include "settings/data_dir.h"
#include "settings/json_file.h"
#include "settings/project_paths.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

constexpr unsigned kMaxNumberedNames = 10000;

// Letter and digit classes of the C library's UTF-8 locale, which follow Unicode.
locale_t unicode_ctype() {
  // The locale is created once, on the first call. When "C.UTF-8" is unavailable it is null, and
  // no non-ASCII character counts as a letter or digit.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool is_letter_or_digit(char32_t c) {
  // ASCII is decided without the locale, so its result never depends on the locale being
  // available.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  locale_t locale = unicode_ctype();
  return locale != static_cast<locale_t>(nullptr) && ::iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

// Decodes one valid UTF-8 sequence at `at`; 0 when the bytes there are broken.
std::size_t decode(std::string_view text, std::size_t at, char32_t& out) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Continuation bytes 80 to BF as a lead give length 0.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  const std::string_view sequence = text.substr(at, length);
  // A sequence that lossy_text returns unchanged is valid UTF-8, which rules out overlong forms,
  // surrogates and leads F8 and up.
  if (lossy_text(sequence) != sequence) return 0;
  // The mask 0x7F >> length keeps the payload bits of the lead. Example: "é" is C3 A9, and 0xC3 &
  // 0x1F = 3, so (3 << 6) | 0x29 = 0xE9.
  out = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k)
    out = (out << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3Fu);
  return length;
}

bool is_there(const fs::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

bool holds_bytes(const fs::path& path, std::string_view bytes) {
  ReadState state = ReadState::missing;
  auto current = read_file_text(path.string(), state);
  return current && *current == bytes;
}

}  // namespace

std::string sanitize_thermal_model_name(std::string_view file_name) {
  std::string out;
  std::size_t at = 0;
  while (at < file_name.size()) {
    char32_t c = 0;
    std::size_t length = decode(file_name, at, c);
    // Only one byte is consumed per failure. For example, E2 82 41 becomes "__A".
    if (length == 0) {
      out += '_';
      ++at;
      continue;
    }
    // Example: "model (1).json" becomes "model__1_.json".
    if (is_letter_or_digit(c) || c == '-' || c == '.' || c == '_') out.append(file_name.substr(at, length));
    else out += '_';
    at += length;
  }
  return out;
}

std::string numbered_file_name(std::string_view name, unsigned n) {
  // A dot at position 0 is not an extension, so ".hidden" with 1 gives ".hidden_1", while
  // "a.b.json" with 2 gives "a.b_2.json".
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  return std::string(stem) + "_" + std::to_string(n) + std::string(extension);
}

Result<std::string> fs_save_thermal_model(std::string_view file_name, std::string_view bytes) {
  const std::string name = sanitize_thermal_model_name(file_name);
  if (name.empty() || name == "." || name == "..")
    return fail("Thermal model file name cannot be empty, \".\" or \"..\"");
  const fs::path folder = resolve_data_dir() / kThermalModelsFolderName;
  if (auto made = create_folders(folder); !made) return fail(made.error());
  fs::path target = folder / name;
  // The plain name is tried first, then name_1 up to name_10000. A target that is there but
  // unreadable, or that is a folder, never matches the bytes, so numbering moves on past it.
  for (unsigned n = 1; is_there(target) && !holds_bytes(target, bytes); ++n) {
    if (n > kMaxNumberedNames) return fail("No free name for the thermal model \"" + name + "\"");
    target = folder / numbered_file_name(name, n);
  }
  // Reached with a missing target, which is written, or one already holding these bytes, which is
  // kept as it is.
  if (!is_there(target)) {
    if (auto written = replace_file_atomically(target.string(), bytes); !written) return fail(written.error());
  }
  return lossy_text(target.native());
}

}  // namespace ov

#include "step_export/step_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace ov::step_export {
namespace {

// Held text is written out once it reaches this size.
constexpr std::size_t kHeldBytes = 1 << 22;
// A list breaks its line after this many items.
constexpr std::size_t kItemsPerLine = 8;

void append_number(std::string& out, std::uint64_t number) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

// A real as STEP writes it: the shortest text that reads back the same, always with a full stop.
void append_step_real(std::string& out, double value) {
  char text[40];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) {
    out += "0.";
    return;
  }
  char* exponent = std::find(text, end, 'e');
  if (exponent != end) *exponent = 'E';
  bool has_point = std::find(text, end, '.') != end;
  out.append(text, exponent);
  if (!has_point) out += '.';
  out.append(exponent, end);
}

}  // namespace

std::uint64_t StepStream::begin(std::string_view kind) {
  std::uint64_t number = next_++;
  begin_numbered(number, kind);
  return number;
}

void StepStream::begin_numbered(std::uint64_t number, std::string_view kind) {
  held_ += '#';
  append_number(held_, number);
  held_ += " = ";
  held_ += kind;
  held_ += '(';
}

void StepStream::end() {
  held_ += ");\n";
  if (held_.size() >= kHeldBytes) flush();
}

StepStream& StepStream::text(std::string_view piece) {
  held_ += piece;
  return *this;
}

StepStream& StepStream::ref(std::uint64_t number) {
  held_ += '#';
  append_number(held_, number);
  return *this;
}

StepStream& StepStream::real(double value) {
  append_step_real(held_, value);
  return *this;
}

StepStream& StepStream::quoted(std::string_view name) {
  held_ += '\'';
  held_ += step_string_text(name);
  held_ += '\'';
  return *this;
}

StepStream& StepStream::item(std::size_t position) {
  if (position == 0) return *this;
  held_ += position % kItemsPerLine == 0 ? ",\n  " : ",";
  return *this;
}

void StepStream::line(std::string_view whole_line) {
  held_ += whole_line;
  held_ += '\n';
}

bool StepStream::flush() {
  out_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
  held_.clear();
  return static_cast<bool>(out_);
}

std::string step_string_text(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    out += c;
    if (c == '\\') out += c;
  }
  return out;
}

std::uint64_t write_surface_style(StepStream& step, const StyleColour& style) {
  char colour[96];
  std::snprintf(colour, sizeof colour, "%.6f, %.6f, %.6f", style.red, style.green, style.blue);
  std::uint64_t rgb = step.begin("COLOUR_RGB");
  step.quoted(style.name).text(", ").text(colour);
  step.end();
  std::uint64_t fill_colour = step.begin("FILL_AREA_STYLE_COLOUR");
  step.text("'', ").ref(rgb);
  step.end();
  std::uint64_t fill = step.begin("FILL_AREA_STYLE");
  step.text("'', (").ref(fill_colour).text(")");
  step.end();
  std::uint64_t area = step.begin("SURFACE_STYLE_FILL_AREA");
  step.ref(fill);
  step.end();
  std::uint64_t side = step.begin("SURFACE_SIDE_STYLE");
  step.text("'', (").ref(area).text(")");
  step.end();
  std::uint64_t usage = step.begin("SURFACE_STYLE_USAGE");
  step.text(".BOTH., ").ref(side);
  step.end();
  std::uint64_t assignment = step.begin("PRESENTATION_STYLE_ASSIGNMENT");
  step.text("(").ref(usage).text(")");
  step.end();
  return assignment;
}

void write_styled_item(StepStream& step, std::uint64_t assignment, std::uint64_t item) {
  step.begin("STYLED_ITEM");
  step.text("'', (").ref(assignment).text("), ").ref(item);
  step.end();
}

}  // namespace ov::step_export

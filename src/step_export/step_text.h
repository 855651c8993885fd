// Writing STEP text: entities numbered in the order they are begun and written out to the
// file as the text grows, so that no file's whole text is held at once; reals, references
// and strings as the format writes them; the colour styles of the solids.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace ov::step_export {

class StepStream {
 public:
  // Entities numbered from `first_number` on.
  StepStream(std::ostream& out, std::uint64_t first_number) : out_(out), next_(first_number) {}
  StepStream(const StepStream&) = delete;
  StepStream& operator=(const StepStream&) = delete;

  // Starts the next entity ("#n = " followed by `kind` and its opening parenthesis) and
  // answers its number; `end` closes it.
  std::uint64_t begin(std::string_view kind);
  // The same for an entity whose number was set aside before.
  void begin_numbered(std::uint64_t number, std::string_view kind);
  void end();

  // Pieces of the entity being written.
  StepStream& text(std::string_view piece);
  StepStream& ref(std::uint64_t number);
  StepStream& real(double value);  // the shortest text that reads back the same, with a full stop
  StepStream& quoted(std::string_view name);  // a string; see `step_string_text`
  // `, ` between the items of a list; a line break now and then in a long one.
  StepStream& item(std::size_t position);

  // Text outside the data section (the header, the closing lines).
  void line(std::string_view whole_line);

  // Writes out what is held; false when the file took less than it was given.
  bool flush();

  std::uint64_t next_number() const { return next_; }

 private:
  std::ostream& out_;
  std::string held_;
  std::uint64_t next_ = 1;
};

// The text inside the quotes of a STEP string: a backslash is doubled, everything else
// (UTF-8 included) stays as it is. Names hold no apostrophe (see `step_item_name`).
std::string step_string_text(std::string_view name);

struct StyleColour {
  std::string_view name;
  double red, green, blue;
};
inline constexpr StyleColour kBoardStyle{"PCB_GREEN", 0.1, 0.48, 0.24};
inline constexpr StyleColour kComponentStyle{"COMPONENT_GRAY", 0.76, 0.76, 0.76};

// Seven entities of a surface style; answers its presentation style assignment.
std::uint64_t write_surface_style(StepStream& step, const StyleColour& style);
void write_styled_item(StepStream& step, std::uint64_t assignment, std::uint64_t item);

}  // namespace ov::step_export

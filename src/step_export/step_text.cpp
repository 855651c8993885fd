#include "step_export/step_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace ov::step_export {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_kind_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// Optional "+" and decimal digits that fit in 64 bits, nothing else.
std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Past the end of the quoted string that starts at `at` (a doubled quote stays inside).
std::size_t skip_string(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] != '\'') continue;
    if (at + 1 < text.size() && text[at + 1] == '\'') {
      ++at;
      continue;
    }
    return at + 1;
  }
  return std::string_view::npos;
}

// The offset of "DATA;" that opens the data section: at the text's start or a line's.
std::size_t data_section(std::string_view text) {
  for (std::size_t at = text.find("DATA;"); at != std::string_view::npos; at = text.find("DATA;", at + 1)) {
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return at;
  }
  return std::string_view::npos;
}

// The references of the list that opens at `at` ("(" ... ")"), pieces that do not read skipped.
std::optional<std::vector<std::uint64_t>> reference_list(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '(') return std::nullopt;
  auto close = text.find(')', at);
  if (close == std::string_view::npos) return std::nullopt;
  std::vector<std::uint64_t> refs;
  std::string_view list = text.substr(at + 1, close - at - 1);
  while (true) {
    auto comma = list.find(',');
    if (auto ref = parse_entity_ref(list.substr(0, comma))) refs.push_back(*ref);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return refs;
}

bool is_top_kind(std::string_view kind) {
  return std::find(std::begin(kTopEntityKinds), std::end(kTopEntityKinds), kind) != std::end(kTopEntityKinds);
}

constexpr std::string_view kRepresentationKinds[] = {"ADVANCED_BREP_SHAPE_REPRESENTATION", "SHAPE_REPRESENTATION",
                                                     "MANIFOLD_SURFACE_SHAPE_REPRESENTATION"};

struct Entities {
  std::vector<StepEntity> list;
  std::unordered_map<std::uint64_t, std::size_t> by_number;
};

std::optional<Entities> index_entities(std::string_view text) {
  auto scanned = scan_entities(text);
  if (!scanned) return std::nullopt;
  Entities entities{std::move(*scanned), {}};
  for (std::size_t i = 0; i < entities.list.size(); ++i) entities.by_number.emplace(entities.list[i].number, i);
  return entities;
}

std::vector<std::uint64_t> top_items(std::string_view text, const Entities& entities) {
  for (const auto& entity : entities.list) {
    if (std::find(std::begin(kRepresentationKinds), std::end(kRepresentationKinds), entity.kind) ==
        std::end(kRepresentationKinds)) {
      continue;
    }
    // ('name', (items), context)
    std::size_t at = skip_blanks(text, entity.params + 1);
    if (at >= entity.end || text[at] != '\'') continue;
    at = skip_string(text, at);
    if (at == std::string_view::npos || at >= entity.end) continue;
    at = skip_blanks(text, at);
    if (at >= entity.end || text[at] != ',') continue;
    auto items = reference_list(text, skip_blanks(text, at + 1));
    if (!items) continue;
    std::vector<std::uint64_t> tops;
    for (auto item : *items) {
      auto found = entities.by_number.find(item);
      if (found != entities.by_number.end() && is_top_kind(entities.list[found->second].kind)) tops.push_back(item);
    }
    if (!tops.empty()) return tops;
  }
  return {};
}

std::string fixed6(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string ref(std::uint64_t number) { return "#" + std::to_string(number); }

}  // namespace

std::optional<std::uint64_t> parse_entity_ref(std::string_view piece) {
  piece = trimmed(piece);
  if (piece.empty() || piece.front() != '#') return std::nullopt;
  return parse_number(piece.substr(1));
}

std::optional<std::vector<StepEntity>> scan_entities(std::string_view text) {
  std::size_t at = data_section(text);
  if (at == std::string_view::npos) return std::nullopt;
  at += 5;
  std::vector<StepEntity> entities;
  while (true) {
    at = skip_blanks(text, at);
    if (at >= text.size()) return std::nullopt;
    if (text.substr(at, 7) == "ENDSEC;") return entities;
    if (text[at] != '#') return std::nullopt;
    StepEntity entity;
    entity.begin = at;
    auto equals = text.find('=', at);
    if (equals == std::string_view::npos) return std::nullopt;
    auto number = parse_number(trimmed(text.substr(at + 1, equals - at - 1)));
    if (!number) return std::nullopt;
    entity.number = *number;
    at = skip_blanks(text, equals + 1);
    std::size_t kind_end = at;
    while (kind_end < text.size() && is_kind_char(text[kind_end])) ++kind_end;
    entity.kind = text.substr(at, kind_end - at);
    entity.params = skip_blanks(text, kind_end);
    if (entity.params >= text.size() || text[entity.params] != '(') return std::nullopt;
    for (at = entity.params; at < text.size() && text[at] != ';';) {
      if (text[at] == '\'') {
        at = skip_string(text, at);
        if (at == std::string_view::npos) return std::nullopt;
      } else {
        ++at;
      }
    }
    if (at >= text.size()) return std::nullopt;
    entity.end = at + 1;
    entities.push_back(entity);
    at = entity.end;
  }
}

std::vector<std::uint64_t> shape_representation_items(std::string_view text) {
  auto entities = index_entities(text);
  if (!entities) return {};
  return top_items(text, *entities);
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

std::string name_top_entities(std::string_view text, const std::vector<std::string>& names) {
  auto entities = index_entities(text);
  if (!entities || names.empty()) return std::string(text);
  auto items = top_items(text, *entities);
  // The empty name of each top entity, in text order, and what replaces it.
  std::vector<std::pair<std::size_t, std::string>> edits;
  for (std::size_t j = 0; j < items.size(); ++j) {
    const auto& entity = entities->list[entities->by_number.at(items[j])];
    std::size_t at = skip_blanks(text, entity.params + 1);
    if (text.substr(at, 2) != "''" || (at + 2 < text.size() && text[at + 2] == '\'')) continue;
    std::string name = j < names.size() ? names[j] : "MODEL_" + std::to_string(j + 1);
    edits.emplace_back(at, "'" + step_string_text(name) + "'");
  }
  std::sort(edits.begin(), edits.end());
  std::string out;
  out.reserve(text.size() + 16 * edits.size());
  std::size_t from = 0;
  for (const auto& [at, quoted] : edits) {
    out.append(text.substr(from, at - from));
    out += quoted;
    from = at + 2;
  }
  out.append(text.substr(from));
  return out;
}

std::uint64_t write_surface_style(std::string& block, std::uint64_t& counter, const StyleColour& style) {
  std::uint64_t n = counter;
  block += ref(n) + " = COLOUR_RGB('" + std::string(style.name) + "', " + fixed6(style.red) + ", " +
           fixed6(style.green) + ", " + fixed6(style.blue) + ");\n";
  block += ref(n + 1) + " = FILL_AREA_STYLE_COLOUR('', " + ref(n) + ");\n";
  block += ref(n + 2) + " = FILL_AREA_STYLE('', (" + ref(n + 1) + "));\n";
  block += ref(n + 3) + " = SURFACE_STYLE_FILL_AREA(" + ref(n + 2) + ");\n";
  block += ref(n + 4) + " = SURFACE_SIDE_STYLE('', (" + ref(n + 3) + "));\n";
  block += ref(n + 5) + " = SURFACE_STYLE_USAGE(.BOTH., " + ref(n + 4) + ");\n";
  block += ref(n + 6) + " = PRESENTATION_STYLE_ASSIGNMENT((" + ref(n + 5) + "));\n";
  counter = n + 7;
  return n + 6;
}

void write_styled_item(std::string& block, std::uint64_t& counter, std::uint64_t assignment, std::uint64_t item) {
  block += ref(counter) + " = STYLED_ITEM('', (" + ref(assignment) + "), " + ref(item) + ");\n";
  ++counter;
}

std::string append_colour_styles(std::string_view text) {
  auto entities = index_entities(text);
  if (!entities || entities->list.empty()) return std::string(text);
  auto items = top_items(text, *entities);
  if (items.empty()) return std::string(text);
  auto end_file = text.rfind("END-ISO-10303-21;");
  if (end_file == std::string_view::npos) return std::string(text);
  auto end_data = text.rfind("ENDSEC;", end_file);
  if (end_data == std::string_view::npos) return std::string(text);
  std::uint64_t largest = 0;
  for (const auto& entity : entities->list) largest = std::max(largest, entity.number);

  std::uint64_t counter = largest + 1;
  std::string block;
  write_styled_item(block, counter, write_surface_style(block, counter, kBoardStyle), items.front());
  if (items.size() > 1) {
    std::uint64_t grey = write_surface_style(block, counter, kComponentStyle);
    for (std::size_t i = 1; i < items.size(); ++i) write_styled_item(block, counter, grey, items[i]);
  }
  std::string out(text.substr(0, end_data));
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += block;
  out.append(text.substr(end_data));
  return out;
}

std::string finish_step_text(std::string_view text, const std::vector<std::string>& names) {
  return append_colour_styles(name_top_entities(text, names));
}

}  // namespace ov::step_export

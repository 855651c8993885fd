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

// The shape representation that lists the solids: which entity, where its list of items
// stands ("(" to ")"), every item and the top entities among them.
struct Representation {
  std::size_t entity = 0;
  std::size_t list_open = 0;
  std::size_t list_close = 0;
  std::vector<std::uint64_t> items;
  std::vector<std::uint64_t> tops;
};

std::optional<Representation> find_representation(std::string_view text, const Entities& entities) {
  for (std::size_t e = 0; e < entities.list.size(); ++e) {
    const auto& entity = entities.list[e];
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
    std::size_t open = skip_blanks(text, at + 1);
    auto items = reference_list(text, open);
    if (!items) continue;
    Representation found{e, open, text.find(')', open), *items, {}};
    for (auto item : *items) {
      auto hit = entities.by_number.find(item);
      if (hit != entities.by_number.end() && is_top_kind(entities.list[hit->second].kind)) found.tops.push_back(item);
    }
    if (!found.tops.empty()) return found;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> top_items(std::string_view text, const Entities& entities) {
  auto found = find_representation(text, entities);
  return found ? found->tops : std::vector<std::uint64_t>{};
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

namespace {

// The entity numbers an entity refers to, in order (strings passed over).
std::vector<std::uint64_t> references(std::string_view text, const StepEntity& entity) {
  std::vector<std::uint64_t> refs;
  for (std::size_t at = entity.params; at < entity.end;) {
    char c = text[at];
    if (c == '\'') {
      at = skip_string(text, at);
      if (at == std::string_view::npos) break;
      continue;
    }
    ++at;
    if (c != '#') continue;
    std::size_t end = at;
    while (end < entity.end && text[end] >= '0' && text[end] <= '9') ++end;
    if (auto number = parse_number(text.substr(at, end - at))) refs.push_back(*number);
    at = end;
  }
  return refs;
}

// A real as STEP writes it: the shortest text that reads back the same, always with a full stop.
std::string step_real(double value) {
  char text[40];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return "0.";
  std::string out(text, end);
  auto exponent = out.find('e');
  if (exponent != std::string::npos) out[exponent] = 'E';
  if (out.find('.') == std::string::npos) out.insert(exponent == std::string::npos ? out.size() : exponent, ".");
  return out;
}

// The list of three numbers of a point or a direction, moved; nothing for any other list.
std::optional<std::string> moved_triple(std::string_view list, const Motion& m, bool is_point) {
  std::array<double, 3> v{};
  std::size_t count = 0;
  while (true) {
    auto comma = list.find(',');
    std::string_view piece = trimmed(list.substr(0, comma));
    if (count == 3 || piece.empty()) return std::nullopt;
    if (piece.front() == '+') piece.remove_prefix(1);
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), v[count]);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    ++count;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (count != 3) return std::nullopt;
  std::string out;
  for (int row = 0; row < 3; ++row) {
    double moved = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2] + (is_point ? m[row][3] : 0);
    if (row > 0) out += ',';
    out += step_real(moved);
  }
  return out;
}

// One entity of a copy: its new number, its references renumbered, and a point's or a
// direction's coordinates moved.
void write_copied_entity(std::string& out, std::string_view text, const StepEntity& entity,
                         const std::unordered_map<std::uint64_t, std::uint64_t>& renumbered, const Motion& motion) {
  std::size_t head = entity.params - entity.kind.size();
  std::string body;
  body.reserve(entity.end - head + 8);
  for (std::size_t at = head; at < entity.end;) {
    char c = text[at];
    if (c == '\'') {
      std::size_t end = skip_string(text, at);
      body.append(text.substr(at, end - at));
      at = end;
      continue;
    }
    body += c;
    ++at;
    if (c != '#') continue;
    std::size_t end = at;
    while (end < entity.end && text[end] >= '0' && text[end] <= '9') ++end;
    auto number = parse_number(text.substr(at, end - at));
    auto found = number ? renumbered.find(*number) : renumbered.end();
    body += found != renumbered.end() ? std::to_string(found->second) : std::string(text.substr(at, end - at));
    at = end;
  }
  bool is_point = entity.kind == "CARTESIAN_POINT";
  if (is_point || entity.kind == "DIRECTION") {
    // KIND('name',(a,b,c)): the list after the name.
    std::size_t name_end = skip_string(body, skip_blanks(body, entity.kind.size() + 1));
    std::size_t open = name_end == std::string::npos ? std::string::npos : body.find('(', name_end);
    std::size_t close = open == std::string::npos ? std::string::npos : body.find(')', open);
    if (close != std::string::npos) {
      if (auto moved = moved_triple(std::string_view(body).substr(open + 1, close - open - 1), motion, is_point)) {
        body.replace(open + 1, close - open - 1, *moved);
      }
    }
  }
  out += "#" + std::to_string(renumbered.at(entity.number)) + " = " + body + "\n";
}

}  // namespace

std::optional<std::string> place_body_copies(std::string_view text, std::size_t fixed, std::size_t bodies,
                                             const std::vector<BodyCopy>& copies) {
  auto entities = index_entities(text);
  if (!entities) return std::nullopt;
  auto rep = find_representation(text, *entities);
  if (!rep || rep->tops.size() != fixed + bodies || rep->list_close == std::string_view::npos) return std::nullopt;

  // Each body's entities (in text order), and which entity belongs to which body.
  std::vector<std::vector<std::size_t>> members(bodies);
  std::unordered_map<std::size_t, std::size_t> owner;  // entity index -> body
  for (std::size_t b = 0; b < bodies; ++b) {
    std::vector<std::size_t> stack{entities->by_number.at(rep->tops[fixed + b])};
    while (!stack.empty()) {
      std::size_t e = stack.back();
      stack.pop_back();
      auto [where, added] = owner.emplace(e, b);
      if (!added) {
        if (where->second != b) return std::nullopt;
        continue;
      }
      members[b].push_back(e);
      for (auto ref : references(text, entities->list[e])) {
        auto found = entities->by_number.find(ref);
        if (found == entities->by_number.end()) return std::nullopt;
        stack.push_back(found->second);
      }
    }
    std::sort(members[b].begin(), members[b].end());
  }
  for (const auto& copy : copies) {
    if (copy.body >= bodies) return std::nullopt;
  }
  // Nothing but the representation's list may point into a body.
  for (std::size_t e = 0; e < entities->list.size(); ++e) {
    if (owner.contains(e) || e == rep->entity) continue;
    for (auto ref : references(text, entities->list[e])) {
      auto found = entities->by_number.find(ref);
      if (found != entities->by_number.end() && owner.contains(found->second)) return std::nullopt;
    }
  }

  std::uint64_t next = 0;
  for (const auto& entity : entities->list) next = std::max(next, entity.number);
  ++next;
  std::unordered_map<std::uint64_t, std::uint64_t> renumbered;
  std::string appended;
  std::vector<std::uint64_t> copy_tops;
  copy_tops.reserve(copies.size());
  for (const auto& copy : copies) {
    renumbered.clear();
    for (std::size_t e : members[copy.body]) renumbered.emplace(entities->list[e].number, next++);
    copy_tops.push_back(renumbered.at(rep->tops[fixed + copy.body]));
    for (std::size_t e : members[copy.body]) write_copied_entity(appended, text, entities->list[e], renumbered, copy.motion);
  }

  // The new list: the representation's other items and fixed solids as they were, then the copies.
  std::string list = "(";
  auto add = [&list](std::uint64_t number) {
    if (list.size() > 1) list += ',';
    list += "#" + std::to_string(number);
  };
  for (auto item : rep->items) {
    auto found = entities->by_number.find(item);
    if (found == entities->by_number.end() || !owner.contains(found->second)) add(item);
  }
  for (auto top : copy_tops) add(top);
  list += ')';

  std::string out;
  out.reserve(text.size() + appended.size());
  std::size_t from = 0;
  for (std::size_t e = 0; e < entities->list.size(); ++e) {
    const auto& entity = entities->list[e];
    if (owner.contains(e)) {
      out.append(text.substr(from, entity.begin - from));
      from = entity.end;
      if (from < text.size() && text[from] == '\r') ++from;
      if (from < text.size() && text[from] == '\n') ++from;
    } else if (e == rep->entity) {
      out.append(text.substr(from, rep->list_open - from));
      out += list;
      from = rep->list_close + 1;
    }
  }
  std::size_t data_end = entities->list.back().end;
  if (from < data_end) {
    out.append(text.substr(from, data_end - from));
    from = data_end;
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += appended;
  out.append(text.substr(skip_blanks(text, from)));
  return out;
}

std::string name_product(std::string_view text, std::string_view name) {
  auto entities = index_entities(text);
  if (!entities) return std::string(text);
  for (const auto& entity : entities->list) {
    if (entity.kind != "PRODUCT") continue;
    // PRODUCT('id','name',...): the two strings after the parenthesis.
    std::size_t id = skip_blanks(text, entity.params + 1);
    if (id >= entity.end || text[id] != '\'') return std::string(text);
    std::size_t id_end = skip_string(text, id);
    if (id_end == std::string_view::npos || id_end >= entity.end) return std::string(text);
    std::size_t comma = skip_blanks(text, id_end);
    std::size_t second = comma < entity.end && text[comma] == ',' ? skip_blanks(text, comma + 1) : entity.end;
    if (second >= entity.end || text[second] != '\'') return std::string(text);
    std::size_t second_end = skip_string(text, second);
    if (second_end == std::string_view::npos || second_end >= entity.end) return std::string(text);
    std::string quoted = "'" + step_string_text(name) + "'";
    std::string out(text.substr(0, id));
    out += quoted + "," + quoted;
    out.append(text.substr(second_end));
    return out;
  }
  return std::string(text);
}

std::string finish_step_text(std::string_view text, const std::vector<std::string>& names) {
  return append_colour_styles(name_top_entities(text, names));
}

}  // namespace ov::step_export

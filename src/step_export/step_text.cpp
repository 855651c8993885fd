#include "step_export/step_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace ov::step_export {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_kind_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

void append_number(std::string& out, std::uint64_t number) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

void append_ref(std::string& out, std::uint64_t number) {
  out += '#';
  append_number(out, number);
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

// ---------------------------------------------------------------------------------------
// The index: every entity of the data section, found once, and each entity by its number.

struct DataSection {
  std::vector<StepEntity> entities;
  std::size_t end = 0;  // the "ENDSEC;" that closes the section
};

std::optional<DataSection> read_data_section(std::string_view text) {
  std::size_t at = data_section(text);
  if (at == std::string_view::npos) return std::nullopt;
  at += 5;
  DataSection section;
  // The kernel writes about one entity per 40 characters.
  section.entities.reserve(text.size() / 40 + 16);
  while (true) {
    at = skip_blanks(text, at);
    if (at >= text.size()) return std::nullopt;
    if (text.substr(at, 7) == "ENDSEC;") {
      section.end = at;
      return section;
    }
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
    section.entities.push_back(entity);
    at = entity.end;
  }
}

// Entity positions by number: a table where the numbers are dense (as the kernel writes
// them, 1 to n), a hash map otherwise. The first entity of a number is the one found.
class EntityIndex {
 public:
  explicit EntityIndex(const std::vector<StepEntity>& entities) {
    for (const auto& entity : entities) largest_ = std::max(largest_, entity.number);
    dense_ = largest_ <= 4 * static_cast<std::uint64_t>(entities.size()) + 64;
    if (dense_) {
      by_number_.assign(static_cast<std::size_t>(largest_) + 1, kNone);
      for (std::size_t i = 0; i < entities.size(); ++i) {
        auto& slot = by_number_[static_cast<std::size_t>(entities[i].number)];
        if (slot == kNone) slot = i;
      }
    } else {
      sparse_.reserve(entities.size());
      for (std::size_t i = 0; i < entities.size(); ++i) sparse_.emplace(entities[i].number, i);
    }
  }

  // The entity's position in the list, or kNone.
  std::size_t find(std::uint64_t number) const {
    if (dense_) return number <= largest_ ? by_number_[static_cast<std::size_t>(number)] : kNone;
    auto hit = sparse_.find(number);
    return hit == sparse_.end() ? kNone : hit->second;
  }

  std::uint64_t largest() const { return largest_; }

 private:
  std::uint64_t largest_ = 0;
  bool dense_ = true;
  std::vector<std::size_t> by_number_;
  std::unordered_map<std::uint64_t, std::size_t> sparse_;
};

// Calls `visit(number, digits_begin, digits_end)` for each reference of the entity, in order
// (strings passed over, a "#" without readable digits skipped).
template <typename Visit>
void for_each_reference(std::string_view text, const StepEntity& entity, Visit&& visit) {
  for (std::size_t at = entity.params; at < entity.end;) {
    char c = text[at];
    if (c == '\'') {
      at = skip_string(text, at);
      if (at == std::string_view::npos) return;
      continue;
    }
    ++at;
    if (c != '#') continue;
    std::size_t end = at;
    while (end < entity.end && is_digit(text[end])) ++end;
    if (auto number = parse_number(text.substr(at, end - at))) visit(*number, at, end);
    at = end;
  }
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

// The shape representation that lists the solids: which entity, where its list of items
// stands ("(" to ")"), every item and the top entities among them.
struct Representation {
  std::size_t entity = 0;
  std::size_t list_open = 0;
  std::size_t list_close = 0;
  std::vector<std::uint64_t> items;
  std::vector<std::uint64_t> tops;
};

std::optional<Representation> find_representation(std::string_view text, const std::vector<StepEntity>& entities,
                                                  const EntityIndex& index) {
  for (std::size_t e = 0; e < entities.size(); ++e) {
    const auto& entity = entities[e];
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
      std::size_t hit = index.find(item);
      if (hit != kNone && is_top_kind(entities[hit].kind)) found.tops.push_back(item);
    }
    if (!found.tops.empty()) return found;
  }
  return std::nullopt;
}

// Where the empty name of a top entity stands (its "''"), or kNone when it has another.
std::size_t empty_name_at(std::string_view text, const StepEntity& entity) {
  std::size_t at = skip_blanks(text, entity.params + 1);
  if (text.substr(at, 2) != "''" || (at + 2 < text.size() && text[at + 2] == '\'')) return kNone;
  return at;
}

void append_quoted_name(std::string& out, std::string_view name) {
  out += '\'';
  out += step_string_text(name);
  out += '\'';
}

// ---------------------------------------------------------------------------------------
// Part bodies and their copies.

// A piece of a body's entity that a copy writes anew: a reference (the member it points to),
// the top entity's empty name, or a point's or direction's three numbers.
struct CopyEdit {
  enum Kind { kReference, kName, kTriple } kind;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t member = 0;            // kReference: the member's rank in its body
  std::array<double, 3> values{};    // kTriple
  bool is_point = false;             // kTriple: moved with the translation too
};

struct CopiedEntity {
  std::size_t entity = 0;
  std::size_t head = 0;  // where the kind starts
  std::vector<CopyEdit> edits;
};

// One body: its entities in text order, which of them is the top entity, and what a copy
// of each writes anew.
struct BodyTemplate {
  std::vector<CopiedEntity> members;
  std::size_t top = 0;  // the top entity's rank among the members
};

struct Bodies {
  std::vector<std::int64_t> owner;  // per entity: the body it belongs to, or -1
  std::vector<BodyTemplate> templates;
};

// The three numbers of a point's or a direction's list ("(a,b,c)"), or nothing for any other list.
std::optional<std::array<double, 3>> read_triple(std::string_view list) {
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
  return v;
}

// KIND('name',(a,b,c)): the three numbers after the name, where they stand.
std::optional<CopyEdit> triple_edit(std::string_view text, const StepEntity& entity) {
  bool is_point = entity.kind == "CARTESIAN_POINT";
  if (!is_point && entity.kind != "DIRECTION") return std::nullopt;
  std::size_t name_end = skip_string(text, skip_blanks(text, entity.params + 1));
  if (name_end == std::string_view::npos || name_end >= entity.end) return std::nullopt;
  std::size_t open = text.find('(', name_end);
  if (open >= entity.end) return std::nullopt;
  std::size_t close = text.find(')', open);
  if (close >= entity.end) return std::nullopt;
  auto values = read_triple(text.substr(open + 1, close - open - 1));
  if (!values) return std::nullopt;
  CopyEdit edit{CopyEdit::kTriple, open + 1, close};
  edit.values = *values;
  edit.is_point = is_point;
  return edit;
}

// Each body's entities (everything its top entity reaches) and what a copy of each writes
// anew. Nothing when bodies share an entity, a body refers to an entity that is not there,
// or anything but the representation's list points into a body.
std::optional<Bodies> collect_bodies(std::string_view text, const DataSection& section, const EntityIndex& index,
                                     const Representation& rep, std::size_t fixed, std::size_t bodies) {
  const auto& entities = section.entities;
  Bodies found;
  found.owner.assign(entities.size(), -1);
  std::vector<std::vector<std::size_t>> members(bodies);
  std::vector<std::size_t> stack;
  bool broken = false;
  for (std::size_t b = 0; b < bodies && !broken; ++b) {
    stack.assign(1, index.find(rep.tops[fixed + b]));
    while (!stack.empty() && !broken) {
      std::size_t e = stack.back();
      stack.pop_back();
      if (found.owner[e] >= 0) {
        broken = found.owner[e] != static_cast<std::int64_t>(b);
        continue;
      }
      found.owner[e] = static_cast<std::int64_t>(b);
      members[b].push_back(e);
      for_each_reference(text, entities[e], [&](std::uint64_t number, std::size_t, std::size_t) {
        std::size_t target = index.find(number);
        if (target == kNone) broken = true;
        else stack.push_back(target);
      });
    }
    std::sort(members[b].begin(), members[b].end());
  }
  if (broken) return std::nullopt;
  for (std::size_t e = 0; e < entities.size() && !broken; ++e) {
    if (found.owner[e] >= 0 || e == rep.entity) continue;
    for_each_reference(text, entities[e], [&](std::uint64_t number, std::size_t, std::size_t) {
      std::size_t target = index.find(number);
      if (target != kNone && found.owner[target] >= 0) broken = true;
    });
  }
  if (broken) return std::nullopt;

  // A member's rank is its place in its body's text order: a copy numbers its entities so.
  std::vector<std::size_t> rank(entities.size(), 0);
  for (const auto& list : members) {
    for (std::size_t r = 0; r < list.size(); ++r) rank[list[r]] = r;
  }
  found.templates.resize(bodies);
  for (std::size_t b = 0; b < bodies; ++b) {
    auto& body = found.templates[b];
    body.members.reserve(members[b].size());
    std::size_t top = index.find(rep.tops[fixed + b]);
    body.top = rank[top];
    for (std::size_t e : members[b]) {
      const auto& entity = entities[e];
      CopiedEntity copied{e, entity.params - entity.kind.size(), {}};
      if (e == top) {
        if (std::size_t at = empty_name_at(text, entity); at != kNone) copied.edits.push_back({CopyEdit::kName, at, at + 2});
      }
      for_each_reference(text, entity, [&](std::uint64_t number, std::size_t begin, std::size_t end) {
        CopyEdit edit{CopyEdit::kReference, begin, end};
        edit.member = rank[index.find(number)];
        copied.edits.push_back(edit);
      });
      if (auto triple = triple_edit(text, entity)) copied.edits.push_back(*triple);
      std::sort(copied.edits.begin(), copied.edits.end(),
                [](const CopyEdit& a, const CopyEdit& b2) { return a.begin < b2.begin; });
      body.members.push_back(std::move(copied));
    }
  }
  return found;
}

void append_moved_triple(std::string& out, const CopyEdit& edit, const Motion& m) {
  const auto& v = edit.values;
  for (int row = 0; row < 3; ++row) {
    double moved = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2] + (edit.is_point ? m[row][3] : 0);
    if (row > 0) out += ',';
    append_step_real(out, moved);
  }
}

// One copy of a body: its entities numbered from `first`, in the body's order, moved by
// `motion`, its top entity named.
void append_copy(std::string& out, std::string_view text, const std::vector<StepEntity>& entities,
                 const BodyTemplate& body, std::uint64_t first, const Motion& motion, const std::string* name) {
  for (std::size_t r = 0; r < body.members.size(); ++r) {
    const auto& member = body.members[r];
    append_ref(out, first + r);
    out += " = ";
    std::size_t from = member.head;
    for (const auto& edit : member.edits) {
      out.append(text.substr(from, edit.begin - from));
      switch (edit.kind) {
        case CopyEdit::kReference:
          append_number(out, first + edit.member);
          break;
        case CopyEdit::kName:
          if (name) append_quoted_name(out, *name);
          else out.append(text.substr(edit.begin, edit.end - edit.begin));
          break;
        case CopyEdit::kTriple:
          append_moved_triple(out, edit, motion);
          break;
      }
      from = edit.end;
    }
    out.append(text.substr(from, entities[member.entity].end - from));
    out += '\n';
  }
}

// ---------------------------------------------------------------------------------------
// The one pass.

// Where the first PRODUCT's two strings (id and name) stand: from the first one's quote to
// past the second one's; kNone when the first PRODUCT does not start with two strings.
struct ProductStrings {
  std::size_t begin = kNone;
  std::size_t end = kNone;
};

ProductStrings product_strings(std::string_view text, const std::vector<StepEntity>& entities) {
  for (const auto& entity : entities) {
    if (entity.kind != "PRODUCT") continue;
    // PRODUCT('id','name',...)
    std::size_t id = skip_blanks(text, entity.params + 1);
    if (id >= entity.end || text[id] != '\'') return {};
    std::size_t id_end = skip_string(text, id);
    if (id_end == std::string_view::npos || id_end >= entity.end) return {};
    std::size_t comma = skip_blanks(text, id_end);
    std::size_t second = comma < entity.end && text[comma] == ',' ? skip_blanks(text, comma + 1) : entity.end;
    if (second >= entity.end || text[second] != '\'') return {};
    std::size_t second_end = skip_string(text, second);
    if (second_end == std::string_view::npos || second_end >= entity.end) return {};
    return {id, second_end};
  }
  return {};
}

const std::string* name_at(const std::vector<std::string>& names, std::size_t j, std::string& fallback) {
  if (j < names.size()) return &names[j];
  fallback = "MODEL_" + std::to_string(j + 1);
  return &fallback;
}

void append_styles(std::string& out, std::uint64_t largest, const std::vector<std::uint64_t>& tops,
                   std::size_t board_solids) {
  std::uint64_t counter = largest + 1;
  std::size_t green = std::clamp<std::size_t>(board_solids, 1, tops.size());
  std::uint64_t board = write_surface_style(out, counter, kBoardStyle);
  for (std::size_t i = 0; i < green; ++i) write_styled_item(out, counter, board, tops[i]);
  if (tops.size() > green) {
    std::uint64_t grey = write_surface_style(out, counter, kComponentStyle);
    for (std::size_t i = green; i < tops.size(); ++i) write_styled_item(out, counter, grey, tops[i]);
  }
}

}  // namespace

std::optional<std::uint64_t> parse_entity_ref(std::string_view piece) {
  piece = trimmed(piece);
  if (piece.empty() || piece.front() != '#') return std::nullopt;
  return parse_number(piece.substr(1));
}

std::optional<std::vector<StepEntity>> scan_entities(std::string_view text) {
  auto section = read_data_section(text);
  if (!section) return std::nullopt;
  return std::move(section->entities);
}

std::vector<std::uint64_t> shape_representation_items(std::string_view text) {
  auto section = read_data_section(text);
  if (!section) return {};
  EntityIndex index(section->entities);
  auto rep = find_representation(text, section->entities, index);
  return rep ? rep->tops : std::vector<std::uint64_t>{};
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

std::uint64_t write_surface_style(std::string& block, std::uint64_t& counter, const StyleColour& style) {
  std::uint64_t n = counter;
  char colour[96];
  std::snprintf(colour, sizeof colour, "%.6f, %.6f, %.6f", style.red, style.green, style.blue);
  auto line = [&](std::uint64_t number) -> std::string& {
    append_ref(block, number);
    block += " = ";
    return block;
  };
  line(n) += "COLOUR_RGB('";
  block += style.name;
  block += "', ";
  block += colour;
  block += ");\n";
  line(n + 1) += "FILL_AREA_STYLE_COLOUR('', ";
  append_ref(block, n);
  block += ");\n";
  line(n + 2) += "FILL_AREA_STYLE('', (";
  append_ref(block, n + 1);
  block += "));\n";
  line(n + 3) += "SURFACE_STYLE_FILL_AREA(";
  append_ref(block, n + 2);
  block += ");\n";
  line(n + 4) += "SURFACE_SIDE_STYLE('', (";
  append_ref(block, n + 3);
  block += "));\n";
  line(n + 5) += "SURFACE_STYLE_USAGE(.BOTH., ";
  append_ref(block, n + 4);
  block += ");\n";
  line(n + 6) += "PRESENTATION_STYLE_ASSIGNMENT((";
  append_ref(block, n + 5);
  block += "));\n";
  counter = n + 7;
  return n + 6;
}

void write_styled_item(std::string& block, std::uint64_t& counter, std::uint64_t assignment, std::uint64_t item) {
  append_ref(block, counter);
  block += " = STYLED_ITEM('', (";
  append_ref(block, assignment);
  block += "), ";
  append_ref(block, item);
  block += ");\n";
  ++counter;
}

std::optional<std::string> finish_step_text(std::string_view text, const StepFinish& finish) {
  const bool copying = finish.bodies > 0;
  auto section = read_data_section(text);
  if (!section) {
    if (copying) return std::nullopt;
    return std::string(text);
  }
  const auto& entities = section->entities;
  EntityIndex index(entities);
  auto rep = find_representation(text, entities, index);
  std::optional<Bodies> bodies;
  if (copying) {
    if (!rep || rep->tops.size() != finish.fixed + finish.bodies || rep->list_close == std::string_view::npos) {
      return std::nullopt;
    }
    for (const auto& copy : finish.copies) {
      if (copy.body >= finish.bodies) return std::nullopt;
    }
    bodies = collect_bodies(text, *section, index, *rep, finish.fixed, finish.bodies);
    if (!bodies) return std::nullopt;
  }
  auto is_body_entity = [&](std::size_t e) { return bodies && bodies->owner[e] >= 0; };

  // The solids of the finished list: the fixed ones as listed, then each copy's top entity,
  // numbered on after the last entity of the text.
  std::vector<std::uint64_t> tops;
  std::vector<std::uint64_t> copy_first;
  std::uint64_t next = index.largest() + 1;
  if (rep) tops.assign(rep->tops.begin(), rep->tops.begin() + static_cast<std::ptrdiff_t>(copying ? finish.fixed : rep->tops.size()));
  if (copying) {
    copy_first.reserve(finish.copies.size());
    for (const auto& copy : finish.copies) {
      const auto& body = bodies->templates[copy.body];
      copy_first.push_back(next);
      tops.push_back(next + body.top);
      next += body.members.size();
    }
  }
  // Each fixed solid's name, by entity.
  std::unordered_map<std::size_t, std::size_t> fixed_name;  // entity -> position in `tops`
  const bool naming = !finish.names.empty();
  if (naming && rep) {
    std::size_t fixed_count = copying ? finish.fixed : tops.size();
    for (std::size_t j = 0; j < fixed_count; ++j) fixed_name.emplace(index.find(tops[j]), j);
  }
  ProductStrings product = finish.product_name ? product_strings(text, entities) : ProductStrings{};

  std::size_t copied_size = 0;
  if (copying) {
    std::vector<std::size_t> body_size(finish.bodies, 0);
    for (std::size_t b = 0; b < finish.bodies; ++b) {
      for (const auto& member : bodies->templates[b].members) {
        const auto& entity = entities[member.entity];
        body_size[b] += entity.end - entity.begin + 24;
      }
    }
    for (const auto& copy : finish.copies) copied_size += body_size[copy.body];
  }
  std::string out;
  out.reserve(text.size() + copied_size + 600 + 48 * tops.size());

  std::string fallback_name;
  std::uint64_t largest_kept = 0;
  std::size_t from = 0;
  for (std::size_t e = 0; e < entities.size(); ++e) {
    const auto& entity = entities[e];
    if (is_body_entity(e)) {
      out.append(text.substr(from, entity.begin - from));
      from = entity.end;
      if (from < text.size() && text[from] == '\r') ++from;
      if (from < text.size() && text[from] == '\n') ++from;
      continue;
    }
    largest_kept = std::max(largest_kept, entity.number);
    if (copying && e == rep->entity) {
      // The representation's other items and fixed solids as they were, then the copies.
      out.append(text.substr(from, rep->list_open - from));
      out += '(';
      bool first = true;
      auto add = [&](std::uint64_t number) {
        if (!first) out += ',';
        first = false;
        append_ref(out, number);
      };
      for (auto item : rep->items) {
        std::size_t hit = index.find(item);
        if (hit == kNone || !is_body_entity(hit)) add(item);
      }
      for (std::size_t c = 0; c < finish.copies.size(); ++c) add(tops[finish.fixed + c]);
      out += ')';
      from = rep->list_close + 1;
    } else if (product.begin != kNone && product.begin > entity.begin && product.begin < entity.end) {
      out.append(text.substr(from, product.begin - from));
      append_quoted_name(out, *finish.product_name);
      out += ',';
      append_quoted_name(out, *finish.product_name);
      from = product.end;
    } else if (auto named = fixed_name.find(e); named != fixed_name.end()) {
      if (std::size_t at = empty_name_at(text, entity); at != kNone) {
        out.append(text.substr(from, at - from));
        append_quoted_name(out, *name_at(finish.names, named->second, fallback_name));
        from = at + 2;
      }
    }
  }
  out.append(text.substr(from, section->end - from));
  if (!out.empty() && out.back() != '\n') out += '\n';

  if (copying) {
    for (std::size_t c = 0; c < finish.copies.size(); ++c) {
      const auto& copy = finish.copies[c];
      const std::string* name = naming ? name_at(finish.names, finish.fixed + c, fallback_name) : nullptr;
      append_copy(out, text, entities, bodies->templates[copy.body], copy_first[c], copy.motion, name);
    }
  }
  std::uint64_t largest = copy_first.empty() ? largest_kept : std::max(largest_kept, next - 1);
  bool closed = text.find("END-ISO-10303-21;", section->end) != std::string_view::npos;
  if (!tops.empty() && closed) append_styles(out, largest, tops, finish.board_solids);
  out.append(text.substr(section->end));
  return out;
}

}  // namespace ov::step_export

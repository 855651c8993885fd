// STEP text through the kernel's writer: one product whose shape representation lists the
// board's solids and then every component solid, the file header of this program, and then the
// component copies, names and colours written into that text in one pass (step_text.h).
#include <APIHeaderSection_MakeHeader.hxx>
#include <Interface_Static.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

#include "core/atomic_file.h"
#include "core/whole_file.h"
#include "step_export/solid_kernel.h"
#include "step_export/step_text.h"

namespace ov::step_export {
namespace {

constexpr const char* kOrganization = "Pelliform Bridge";
constexpr const char* kOriginatingSystem = "Pelliform Bridge";
constexpr const char* kSchema = "ISO-10303-042";
// Written as the file's distance uncertainty (mm).
constexpr double kUncertaintyMm = 1e-6;

// The kernel's translators keep their parameters process-wide and print their statistics
// to the terminal; one export at a time sets them, and the printing is switched off once.
std::mutex& writer_mutex() {
  static std::mutex mutex;
  return mutex;
}

void silence_kernel_messages() {
  static std::once_flag once;
  std::call_once(once, [] { Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer)); });
}

// "2026-03-07 09:05:01", with ".fraction" of the second when there is one (UTC).
std::string utc_time_stamp(std::chrono::system_clock::time_point now) {
  auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count();
  std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  std::string stamp = text;
  if (nanos != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    std::string digits = fraction;
    while (digits.back() == '0') digits.pop_back();
    stamp += digits;
  }
  return stamp;
}

Handle(TCollection_HAsciiString) ascii(const std::string& text) { return new TCollection_HAsciiString(text.c_str()); }

void set_header(STEPControl_Writer& writer) {
  APIHeaderSection_MakeHeader header(writer.Model());
  header.SetName(ascii(""));
  header.SetTimeStamp(ascii(utc_time_stamp(std::chrono::system_clock::now())));
  auto authors = new Interface_HArray1OfHAsciiString(1, 1);
  authors->SetValue(1, ascii(""));
  header.SetAuthor(authors);
  auto organizations = new Interface_HArray1OfHAsciiString(1, 1);
  organizations->SetValue(1, ascii(kOrganization));
  header.SetOrganization(organizations);
  header.SetOriginatingSystem(ascii(kOriginatingSystem));
  header.SetAuthorisation(ascii(""));
  auto schemas = new Interface_HArray1OfHAsciiString(1, 1);
  schemas->SetValue(1, ascii(kSchema));
  header.SetSchemaIdentifiers(schemas);
}

void set_writer_parameters(const std::string& product_name) {
  // Edges as 3D curves only: readers rebuild the curves on faces, and the file is half as big.
  Interface_Static::SetIVal("write.surfacecurve.mode", 0);
  Interface_Static::SetIVal("write.precision.mode", 2);
  Interface_Static::SetRVal("write.precision.val", kUncertaintyMm);
  Interface_Static::SetCVal("write.step.unit", "MM");
  // A compound is one product whose representation lists its solids, not an assembly.
  Interface_Static::SetIVal("write.step.assembly", 0);
  Interface_Static::SetCVal("write.step.product.name", product_name.c_str());
}

// The board's solids first, then the solids given, as one compound: the writer lays it out
// as one shape representation listing one solid after another.
TopoDS_Compound compound_of(const std::vector<NamedSolid>& board, const std::vector<TopoDS_Shape>& solids) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const auto& piece : board) builder.Add(compound, piece.shape);
  for (const auto& solid : solids) builder.Add(compound, solid);
  return compound;
}

// Every component as a copy of its part's body moved into place: the kernel writes each
// one in full. Copies, not located instances of one body: the writer's records of many
// locations of one shape take time that grows far faster than their number when freed.
std::vector<TopoDS_Shape> placed_copies(const ComponentSet& set) {
  std::vector<TopoDS_Shape> solids;
  solids.reserve(set.components.size());
  for (const auto& component : set.components) {
    solids.push_back(BRepBuilderAPI_Transform(set.bodies[component.body].shape, component.placement, Standard_True).Shape());
  }
  return solids;
}

Motion motion_of(const gp_Trsf& placement) {
  Motion motion{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) motion[row][column] = placement.Value(row + 1, column + 1);
  }
  return motion;
}

// The kernel's STEP text of the board and the given solids, through the file at `path`.
Result<std::string> kernel_text(const std::string& product_name, const std::vector<NamedSolid>& board,
                                const std::vector<TopoDS_Shape>& solids, const std::string& path) {
  STEPControl_Writer writer;
  set_writer_parameters(product_name);
  if (writer.Transfer(compound_of(board, solids), STEPControl_ManifoldSolidBrep) != IFSelect_RetDone) {
    return fail("the solids could not be translated to STEP");
  }
  set_header(writer);
  if (writer.Write(path.c_str()) != IFSelect_RetDone) return fail("the STEP writer failed");
  auto text = read_whole_file(path);
  if (!text) return fail(text.error().message);
  return std::move(*text);
}

// The finished text of the board and every component: the kernel writes the board and each
// part's body once, and each component's solid is that body's text copied and moved; where
// that text does not have the form the copying expects, the kernel writes every solid.
Result<std::string> model_text(const std::string& product_name, const std::vector<NamedSolid>& board, const ComponentSet& set,
                               std::vector<std::string> names, const std::string& path) {
  std::vector<TopoDS_Shape> bodies;
  bodies.reserve(set.bodies.size());
  for (const auto& body : set.bodies) bodies.push_back(body.shape);
  auto text = kernel_text(product_name, board, bodies, path);
  if (!text) return text;
  StepFinish finish{product_name, board.size(), bodies.size(), {}, std::move(names), board.size()};
  finish.copies.reserve(set.components.size());
  for (const auto& component : set.components) finish.copies.push_back({component.body, motion_of(component.placement)});
  if (auto finished = finish_step_text(*text, finish)) return std::move(*finished);

  text = kernel_text(product_name, board, placed_copies(set), path);
  if (!text) return text;
  finish.fixed = set.components.size() + board.size();
  finish.bodies = 0;
  finish.copies.clear();
  return std::move(*finish_step_text(*text, finish));
}

std::vector<std::string> solid_names(const std::vector<NamedSolid>& board, const ComponentSet& set) {
  std::vector<std::string> names;
  names.reserve(set.components.size() + board.size());
  for (const auto& piece : board) names.push_back(piece.name);
  for (const auto& component : set.components) names.push_back(component.name);
  return names;
}

}  // namespace

Status<> write_step_file(const std::string& product_name, const std::vector<NamedSolid>& board,
                         const ComponentSet& components, const std::string& path) {
  std::lock_guard lock(writer_mutex());
  silence_kernel_messages();
  try {
    return replace_file_atomically_by(path, [&](const std::string& temporary) -> Status<> {
      auto text = model_text(product_name, board, components, solid_names(board, components), temporary);
      if (!text) return fail(text.error());
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(text->data(), static_cast<std::streamsize>(text->size()));
      out.close();
      if (!out) return fail("the finished STEP text could not be written");
      return kDone;
    });
  } catch (const Standard_Failure& failure) {
    return fail(std::string("the STEP writer failed: ") + failure.GetMessageString());
  }
}

}  // namespace ov::step_export

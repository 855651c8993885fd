// STEP text through the kernel's writer: one product whose shape representation lists the
// board and then every component solid, the file header of this program, and then the
// names and colours written into that text (step_text.h).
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
#include "core/os_error.h"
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

// The board first, then every component in order, each a copy of its part's body moved
// into place: one compound, which the writer lays out as one shape representation listing
// one solid after another. Copies, not located instances of one body: the writer's
// bookkeeping of many locations of one shape takes time that grows far faster than their
// number when it is freed (minutes for a few thousand components).
TopoDS_Compound model_compound(const NamedSolid& board, const ComponentSet& set) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  builder.Add(compound, board.shape);
  for (const auto& component : set.components) {
    builder.Add(compound, BRepBuilderAPI_Transform(set.bodies[component.body].shape, component.placement, Standard_True).Shape());
  }
  return compound;
}

std::vector<std::string> solid_names(const NamedSolid& board, const ComponentSet& set) {
  std::vector<std::string> names;
  names.reserve(set.components.size() + 1);
  names.push_back(board.name);
  for (const auto& component : set.components) names.push_back(component.name);
  return names;
}

}  // namespace

Status<> write_step_file(const std::string& product_name, const NamedSolid& board, const ComponentSet& components,
                         const std::string& path) {
  std::lock_guard lock(writer_mutex());
  silence_kernel_messages();
  try {
    STEPControl_Writer writer;
    set_writer_parameters(product_name);
    if (writer.Transfer(model_compound(board, components), STEPControl_ManifoldSolidBrep) != IFSelect_RetDone) {
      return fail("the solids could not be translated to STEP");
    }
    set_header(writer);
    auto names = solid_names(board, components);
    return replace_file_atomically_by(path, [&](const std::string& temporary) -> Status<> {
      if (writer.Write(temporary.c_str()) != IFSelect_RetDone) return fail("the STEP writer failed");
      auto text = read_whole_file(temporary);
      if (!text) return fail(text.error().message);
      std::string finished = finish_step_text(*text, names);
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(finished.data(), static_cast<std::streamsize>(finished.size()));
      out.close();
      if (!out) return fail("the finished STEP text could not be written");
      return kDone;
    });
  } catch (const Standard_Failure& failure) {
    return fail(std::string("the STEP writer failed: ") + failure.GetMessageString());
  }
}

}  // namespace ov::step_export

// STEP text through the kernel's document writer: one assembly holding the board and one
// named instance per component, the board green and the components grey, and the file
// header of this program.
#include <APIHeaderSection_MakeHeader.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <TopLoc_Location.hxx>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/atomic_file.h"
#include "step_export/solid_kernel.h"

namespace ov::step_export {
namespace {

constexpr const char* kOrganization = "Pelliform Bridge";
constexpr const char* kOriginatingSystem = "Pelliform Bridge";
// Written as the file's distance uncertainty (mm).
constexpr double kUncertaintyMm = 1e-6;

struct Rgb {
  double red, green, blue;
};
constexpr Rgb kBoardColour{0.1, 0.48, 0.24};
constexpr Rgb kComponentColour{0.76, 0.76, 0.76};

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
}

void set_writer_parameters() {
  // Edges as 3D curves only: readers rebuild the curves on faces, and the file is half as big.
  Interface_Static::SetIVal("write.surfacecurve.mode", 0);
  Interface_Static::SetIVal("write.precision.mode", 2);
  Interface_Static::SetRVal("write.precision.val", kUncertaintyMm);
  Interface_Static::SetCVal("write.step.unit", "MM");
  Interface_Static::SetIVal("write.stepcaf.subshapes.name", 0);
}

// Closes the document whatever happens, so its shapes are freed.
struct OpenDocument {
  Handle(TDocStd_Document) document;
  OpenDocument() { XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document); }
  ~OpenDocument() {
    if (!document.IsNull()) XCAFApp_Application::GetApplication()->Close(document);
  }
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;
};

// Each body once, as a shape of its own; the board and the components as instances of
// them in one assembly, so a part used a thousand times is written once.
void add_model(const Handle(TDocStd_Document) & document, const std::string& assembly_name, const NamedSolid& board,
               const ComponentSet& set) {
  auto shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  auto colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
  // The file's own colour values are these (sRGB), not the kernel's linear ones.
  Quantity_Color board_colour(kBoardColour.red, kBoardColour.green, kBoardColour.blue, Quantity_TOC_sRGB);
  Quantity_Color component_colour(kComponentColour.red, kComponentColour.green, kComponentColour.blue,
                                  Quantity_TOC_sRGB);
  auto name = [](const TDF_Label& label, const std::string& text) {
    TDataStd_Name::Set(label, TCollection_ExtendedString(text.c_str(), Standard_True));
  };
  TDF_Label root = shapes->NewShape();
  name(root, assembly_name);
  TDF_Label board_label = shapes->AddShape(board.shape, Standard_False, Standard_False);
  name(board_label, board.name);
  colours->SetColor(board_label, board_colour, XCAFDoc_ColorSurf);
  name(shapes->AddComponent(root, board_label, TopLoc_Location()), board.name);
  std::vector<TDF_Label> bodies;
  bodies.reserve(set.bodies.size());
  for (const auto& body : set.bodies) {
    TDF_Label label = shapes->AddShape(body.shape, Standard_False, Standard_False);
    name(label, body.name);
    colours->SetColor(label, component_colour, XCAFDoc_ColorSurf);
    bodies.push_back(label);
  }
  for (const auto& component : set.components) {
    name(shapes->AddComponent(root, bodies[component.body], TopLoc_Location(component.placement)), component.name);
  }
  shapes->UpdateAssemblies();
}

}  // namespace

Status<> write_step_file(const std::string& assembly_name, const NamedSolid& board, const ComponentSet& components,
                         const std::string& path) {
  std::lock_guard lock(writer_mutex());
  silence_kernel_messages();
  try {
    OpenDocument open;
    add_model(open.document, assembly_name, board, components);
    STEPCAFControl_Writer writer;
    set_writer_parameters();
    writer.SetNameMode(Standard_True);
    writer.SetColorMode(Standard_True);
    if (!writer.Transfer(open.document, STEPControl_AsIs)) return fail("the solids could not be translated to STEP");
    set_header(writer.ChangeWriter());
    return replace_file_atomically_by(path, [&](const std::string& temporary) -> Status<> {
      if (writer.Write(temporary.c_str()) != IFSelect_RetDone) return fail("the STEP writer failed");
      return kDone;
    });
  } catch (const Standard_Failure& failure) {
    return fail(std::string("the STEP writer failed: ") + failure.GetMessageString());
  }
}

}  // namespace ov::step_export

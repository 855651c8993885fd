// Reads a STEP file back the way a CAD program does (names and colours included), for
// the checks of the STEP export.
#pragma once

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Interface_Static.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPConstruct_Styles.hxx>
#include <STEPControl_Reader.hxx>
#include <StepRepr_RepresentationItem.hxx>
#include <StepVisual_StyledItem.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ov::testing {

struct ReadSolid {
  std::string name;
  int solid_count = 0;  // solids in the shape: 1 for each exported body
  bool valid = false;
  double volume = 0;
  std::array<double, 6> box{};  // xmin, ymin, zmin, xmax, ymax, zmax
  std::optional<std::array<double, 3>> colour;  // sRGB, as written in the file
};

inline std::string utf8_name(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (!label.FindAttribute(TDataStd_Name::GetID(), name)) return {};
  const TCollection_ExtendedString& text = name->Get();
  std::string bytes(static_cast<std::size_t>(text.LengthOfCString()), '\0');
  Standard_PCharacter out = bytes.data();
  text.ToUTF8CString(out);
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  return bytes;
}

inline void measure(const TopoDS_Shape& shape, ReadSolid& solid) {
  for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next()) ++solid.solid_count;
  solid.valid = BRepCheck_Analyzer(shape).IsValid();
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  solid.volume = props.Mass();
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
  box.Get(solid.box[0], solid.box[1], solid.box[2], solid.box[3], solid.box[4], solid.box[5]);
}

// The solids of the file in order as a CAD program's document reader sees them: the named
// solids of a product's shape, or the components of an assembly in place; empty when the
// file cannot be read.
inline std::vector<ReadSolid> read_step_solids(const std::string& path) {
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  STEPCAFControl_Reader reader;
  reader.SetNameMode(Standard_True);
  reader.SetColorMode(Standard_True);
  // Names of the solids inside one shape (set once the reader has declared its parameters).
  Interface_Static::SetIVal("read.stepcaf.subshapes.name", 1);
  std::vector<ReadSolid> solids;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || !reader.Transfer(document)) return solids;
  auto shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  auto colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
  TDF_LabelSequence labels;
  shapes->GetFreeShapes(labels);
  auto read_one = [&](const TDF_Label& label, const TDF_Label& definition) {
    TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
    ReadSolid solid;
    solid.name = utf8_name(label);
    if (solid.name.empty()) solid.name = utf8_name(definition);
    measure(shape, solid);
    Quantity_Color colour;
    if (colours->GetColor(label, XCAFDoc_ColorSurf, colour) || colours->GetColor(definition, XCAFDoc_ColorSurf, colour)) {
      double r, g, b;
      colour.Values(r, g, b, Quantity_TOC_sRGB);
      solid.colour = std::array<double, 3>{r, g, b};
    }
    solids.push_back(solid);
  };
  // An assembly stands for its components, each in place.
  for (Standard_Integer i = 1; i <= labels.Length(); ++i) {
    const TDF_Label& label = labels.Value(i);
    if (!XCAFDoc_ShapeTool::IsAssembly(label)) {
      TDF_LabelSequence parts;
      XCAFDoc_ShapeTool::GetSubShapes(label, parts);
      if (parts.IsEmpty()) read_one(label, label);
      for (Standard_Integer p = 1; p <= parts.Length(); ++p) read_one(parts.Value(p), parts.Value(p));
      continue;
    }
    TDF_LabelSequence components;
    XCAFDoc_ShapeTool::GetComponents(label, components, Standard_False);
    for (Standard_Integer c = 1; c <= components.Length(); ++c) {
      TDF_Label definition;
      XCAFDoc_ShapeTool::GetReferredShape(components.Value(c), definition);
      read_one(components.Value(c), definition);
    }
  }
  XCAFApp_Application::GetApplication()->Close(document);
  return solids;
}

// The solids as the kernel's plain reader gives them, in order: each named by its own top
// entity, its colour from the styled item that points at that entity.
inline std::vector<ReadSolid> read_step_solids_plain(const std::string& path) {
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  STEPControl_Reader reader;
  std::vector<ReadSolid> solids;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return solids;
  Handle(XSControl_WorkSession) session = reader.WS();
  STEPConstruct_Styles styles(session);
  styles.LoadStyles();
  std::vector<std::pair<Handle(Standard_Transient), std::array<double, 3>>> colour_of;
  for (Standard_Integer i = 1; i <= styles.NbStyles(); ++i) {
    Handle(StepVisual_StyledItem) style = styles.Style(i);
    Handle(StepVisual_Colour) surface, boundary, curve, render;
    Standard_Real transparency = 0;
    Standard_Boolean is_component = Standard_False;
    if (!styles.GetColors(style, surface, boundary, curve, render, transparency, is_component) || surface.IsNull()) {
      continue;
    }
    Quantity_Color colour;
    if (!STEPConstruct_Styles::DecodeColor(surface, colour)) continue;
    double r, g, b;
    colour.Values(r, g, b, Quantity_TOC_sRGB);
    colour_of.emplace_back(style->ItemAP242().Value(), std::array<double, 3>{r, g, b});
  }
  auto transfer = session->TransferReader();
  TopoDS_Shape all = reader.OneShape();
  for (TopExp_Explorer it(all, TopAbs_SOLID); it.More(); it.Next()) {
    ReadSolid solid;
    measure(it.Current(), solid);
    Handle(Standard_Transient) entity = transfer->EntityFromShapeResult(it.Current(), 1);
    if (auto item = Handle(StepRepr_RepresentationItem)::DownCast(entity); !item.IsNull() && !item->Name().IsNull()) {
      solid.name = item->Name()->ToCString();
    }
    for (const auto& [target, colour] : colour_of) {
      if (target == entity) solid.colour = colour;
    }
    solids.push_back(solid);
  }
  return solids;
}

}  // namespace ov::testing

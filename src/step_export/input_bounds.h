// What one STEP export may be given: bounded counts, so that the time, the memory and the
// file of one export stay within what a real board needs many times over, and the project
// file's ranges for every number (project/project_values.h). The interface checks the same
// bounds before it asks for the file (STEP_INPUT_BOUNDS of interface/lib/export/stepExport.ts;
// tests/fixtures/cases/step_input_bounds.json holds both to one table).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "project/project_payload.h"

namespace ov::step_export {

struct CountBound {
  std::string_view key;   // as the table of cases names it
  std::string_view what;  // the things counted, as the refusal names them
  std::size_t most;
};

inline constexpr CountBound kLoopPoints{"loopPoints", "points in an outline loop", 100'000};
inline constexpr CountBound kOutlineLoops{"outlineLoops", "loops in an outline", 10'000};
inline constexpr CountBound kHoles{"holes", "holes", 500'000};
inline constexpr CountBound kParts{"parts", "parts", 100'000};
inline constexpr CountBound kInstances{"instances", "components", 200'000};
// The board's outline points and, for each component, those of its part's outline (a box
// four): what the file's size follows.
inline constexpr CountBound kSolidPoints{"solidPoints", "outline points in all the solids", 2'000'000};

inline constexpr const CountBound* kCountBounds[] = {&kLoopPoints, &kOutlineLoops, &kHoles,
                                                    &kParts,      &kInstances,    &kSolidPoints};

// "The STEP export takes at most 100000 points in an outline loop: loop 2 of the board
// outline has 150000, 50000 too many."
std::string count_refusal(const CountBound& bound, std::string_view subject, std::size_t count);

// Why the export does not take the project, before any solid is built: the first count over
// its bound (the board's loops and their points, its holes, the parts and the points of each
// part's loops in key order, the instances, the points of all the solids), else the first
// number outside the project file's range ("The STEP export cannot take " and where it is);
// none when the export takes it.
std::optional<std::string> step_input_refusal(const project::ProjectPayload& project);

}  // namespace ov::step_export

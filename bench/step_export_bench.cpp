// STEP export speed on synthetic boards: 1k, 5k and 20k components with 0, 10k and 50k
// holes, and how the build grows with an outline's points and with holes. Each run reports
// the seconds of its phases (board solid, component solids, STEP writing), the process's
// peak resident memory so far and a machine reference measured in the same run (10^7
// integer additions, ms). Aims: 5k components in under 1 s, and 5k components with 10k
// holes in under 5 s, on 2 cores; ten times the points or holes in about ten times the time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "machine_reference.h"
#include "step_export/solids.h"

namespace ov::step_export {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double peak_memory_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// `holes` holes of 0.3 mm on a grid over a 400 × 300 board.
std::vector<project::BoardHole> grid_holes(std::size_t holes) {
  std::vector<project::BoardHole> out;
  out.reserve(holes);
  auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(holes) * 4 / 3)));
  for (std::size_t i = 0; i < holes; ++i) {
    double x = 2 + 396.0 * static_cast<double>(i % columns) / static_cast<double>(columns);
    double y = 2 + 296.0 * static_cast<double>(i / columns) / static_cast<double>(columns * 3 / 4 + 1);
    out.push_back({x, y, 0.3});
  }
  return out;
}

// A 400 × 300 board with a rounded corner and a cut-out, holes on a grid, and parts of
// four kinds (boxes and outlines with arcs) on both sides at four rotations.
project::ProjectPayload synthetic_board(std::size_t components, std::size_t holes) {
  using project::BoardOutlinePoint;
  project::ProjectPayload project;
  project.board.thickness_mm = 1.6;
  project.board.outline_loops = {
      {BoardOutlinePoint{0, 0, 0, {}, {}, {}, {}}, BoardOutlinePoint{400, 0, 0, {}, {}, {}, {}},
       BoardOutlinePoint{400, 290, 0, {}, {}, {}, {}}, BoardOutlinePoint{390, 300, 0, 90, {}, {}, {}},
       BoardOutlinePoint{0, 300, 0, {}, {}, {}, {}}},
      {BoardOutlinePoint{195, 145, 1, {}, {}, {}, {}}, BoardOutlinePoint{205, 145, 1, {}, {}, {}, {}},
       BoardOutlinePoint{205, 155, 1, {}, {}, {}, {}}, BoardOutlinePoint{195, 155, 1, {}, {}, {}, {}}}};
  project.board.drilled_holes = grid_holes(holes);
  project.parts["R0603"] = {1.6, 0.8, 0.5, {}};
  project.parts["C0805"] = {2.0, 1.25, 1.0, {}};
  project.parts["SOT23"] = {{}, {}, 1.1, std::vector<Loop>{{{-1.5, -0.7, {}, {}, {}, {}}, {1.5, -0.7, {}, {}, {}, {}},
                                                            {1.5, 0.7, {}, {}, {}, {}}, {-1.5, 0.7, {}, {}, {}, {}}}}};
  project.parts["ROUND"] = {{}, {}, 2.0, std::vector<Loop>{{{0, 0, {}, {}, {}, {}}, {2, 0, 360, {}, {}, {}}}}};
  const char* kinds[] = {"R0603", "C0805", "SOT23", "ROUND"};
  for (std::size_t i = 0; i < components; ++i) {
    project::ComponentInstance instance;
    instance.part_id = kinds[i % 4];
    instance.x = 5 + 390.0 * static_cast<double>(i % 150) / 150;
    instance.y = 5 + 290.0 * static_cast<double>(i / 150 % 150) / 150;
    instance.rotation = 90.0 * static_cast<double>(i % 4);
    instance.side = i % 3 == 0 ? "BOTTOM" : "TOP";
    project.instances["U" + std::to_string(i)] = instance;
  }
  return project;
}

// Builds and writes the project's solids, reporting the seconds of each phase (board solid,
// component solids, STEP writing), the peak memory, the machine reference and the file's size.
void run_export(benchmark::State& state, const project::ProjectPayload& project) {
  std::string pattern = (fs::temp_directory_path() / "ov-bench-XXXXXX").string();
  fs::path folder = ::mkdtemp(pattern.data());
  double board_s = 0, components_s = 0, write_s = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto board = build_board_solids(project.board, {});
    board_s = seconds_since(start);
    if (!board) {
      state.SkipWithError(board.error().c_str());
      break;
    }
    start = Clock::now();
    auto components = build_component_solids(project, board_thickness(project.board), {});
    components_s = seconds_since(start);
    start = Clock::now();
    auto written = write_step_file("bench", *board, "bench_PCB", components, (folder / "bench.step").string());
    write_s = seconds_since(start);
    if (!written) state.SkipWithError(written.error().c_str());
  }
  state.counters["board_s"] = board_s;
  state.counters["components_s"] = components_s;
  state.counters["write_s"] = write_s;
  state.counters["peak_MiB"] = peak_memory_mib();
  state.counters["reference_ms"] = bench_support::reference_ms();
  std::error_code ignored;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(folder / "bench.step", ignored)) / (1 << 20);
  fs::remove_all(folder, ignored);
}

void BM_StepExport(benchmark::State& state) {
  run_export(state, synthetic_board(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
}

BENCHMARK(BM_StepExport)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 10000, 50000}})
    ->ArgNames({"components", "holes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A loop of `count` points on the ellipse of half axes rx and ry about (cx, cy),
// counter-clockwise, every fourth edge an arc: an outline drawn point by point.
template <class Point>
std::vector<Point> many_point_loop(std::size_t count, double cx, double cy, double rx, double ry) {
  std::vector<Point> loop;
  loop.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    Point point{};
    point.x = cx + rx * std::cos(t);
    point.y = cy + ry * std::sin(t);
    if (i % 4 == 3) point.angle = 1e-3 + 360.0 / static_cast<double>(count);
    loop.push_back(point);
  }
  return loop;
}

// How the solid build grows with what it is given: one part whose outline has n points (one
// component of it), a board outline of n points, and a plain board with n holes. Each
// figure reads against the one of a tenth of the input: a build linear in its input takes
// about ten times as long, one that grows with the square about a hundred times.
project::ProjectPayload plain_board() {
  project::ProjectPayload project;
  project.board.thickness_mm = 1.6;
  project.board.outline_loops = {{project::BoardOutlinePoint{0, 0, 0, {}, {}, {}, {}},
                                  project::BoardOutlinePoint{400, 0, 0, {}, {}, {}, {}},
                                  project::BoardOutlinePoint{400, 300, 0, {}, {}, {}, {}},
                                  project::BoardOutlinePoint{0, 300, 0, {}, {}, {}, {}}}};
  return project;
}

void BM_StepPartOutlinePoints(benchmark::State& state) {
  auto project = plain_board();
  auto points = static_cast<std::size_t>(state.range(0));
  project.parts["MANY"] = {{}, {}, 1.0, std::vector<Loop>{many_point_loop<project::GeoPoint>(points, 0, 0, 20, 15)}};
  project.instances["U1"] = {"MANY", 200, 150, 30, "TOP"};
  run_export(state, project);
}

void BM_StepBoardOutlinePoints(benchmark::State& state) {
  auto project = plain_board();
  auto points = static_cast<std::size_t>(state.range(0));
  project.board.outline_loops = {many_point_loop<project::BoardOutlinePoint>(points, 200, 150, 200, 150)};
  run_export(state, project);
}

void BM_StepBoardHoles(benchmark::State& state) {
  auto project = plain_board();
  auto holes = static_cast<std::size_t>(state.range(0));
  project.board.drilled_holes = grid_holes(holes);
  run_export(state, project);
}

BENCHMARK(BM_StepPartOutlinePoints)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StepBoardOutlinePoints)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StepBoardHoles)->Arg(2000)->Arg(20000)->Arg(200000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ov::step_export

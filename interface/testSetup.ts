import { configure } from "@testing-library/dom";

// Page tests wait for what a render or an import shows; on a busy machine (the native suites
// running beside them) that can take far longer than the library's default second, which
// says nothing about the program's speed (the benchmarks measure that).
configure({ asyncUtilTimeout: 10_000 });

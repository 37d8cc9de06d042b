// A benchmark main whose console report ends with every benchmark's median
// CPU time (its only time when it ran once) as a multiple of an anchor's, so
// that comparisons run side by side read off directly. CPU time, as the
// benchmarks run on one thread of a machine others share.
#pragma once

// Runs the benchmarks chosen on the command line like BENCHMARK_MAIN, then
// prints the ratios to the benchmark named anchor (when it ran). Returns the
// exit status.
int RunWithRatios(int argc, char** argv, const char* anchor);

// Start-up benchmark hook: when VL_BENCH_FIRST_PAINT_FILE names a file, the first paint writes its end time
// (CLOCK_MONOTONIC, ns) there and asks the application to quit. Does nothing otherwise.
#pragma once

// The environment is read on the first call only; later calls return at once.
void reportFirstPaintIfRequested();

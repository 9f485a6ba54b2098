// How every benchmark states a figure against its target: one line each, the
// ratio, the target and "met" or "NOT met", so that scripts/bench can count
// them for its summary line. Lower ratios are better everywhere.
#pragma once

#include <cstdio>

namespace vantor::bench {

// Prints "  <what>  <ratio>x  (target <= <target>x: met|NOT met)  <detail>"
// and answers whether the target was met.
inline bool ReportTarget(const char* what, double ratio, double target, const char* detail = "") {
  const bool met = ratio <= target;
  std::printf("  %-40s %8.2fx  (target <= %gx: %s)  %s\n", what, ratio, target, met ? "met" : "NOT met", detail);
  std::fflush(stdout);
  return met;
}

}  // namespace vantor::bench

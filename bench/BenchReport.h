// What every benchmark shares: its options, its clock and medians, and how it
// states a figure against its target: one line each, the ratio, the target
// and "met" or "NOT met", so that scripts/bench can count them for its
// summary line. Lower ratios are better everywhere.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace vantor::bench {

// The number after the option name, or the fallback.
inline int Arg(const QStringList& args, const char* name, int fallback) {
  const int i = args.indexOf(QLatin1String(name));
  return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

inline double TimeMs(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return double(t.nsecsElapsed()) / 1e6;
}

// Prints "  <what>  <ratio>x  (target <= <target>x: met|NOT met)  <detail>"
// and answers whether the target was met.
inline bool ReportTarget(const char* what, double ratio, double target, const char* detail = "") {
  const bool met = ratio <= target;
  std::printf("  %-40s %8.2fx  (target <= %gx: %s)  %s\n", what, ratio, target, met ? "met" : "NOT met", detail);
  std::fflush(stdout);
  return met;
}

}  // namespace vantor::bench

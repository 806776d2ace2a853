// The picture of a sweep, drawn by gnuplot, every point a median over
// repeats and rounds with bars from the least to the most: on the left,
// log-log time per round of every phase against the client count N (at the
// smallest thread count and the first server count), each phase's fitted
// slope on the medians for N >= 10 in its legend; in the middle, a whole
// round at the most threads against N, the power law fitted for N >= 10 and
// its extrapolation to N = 1,000 and 10,000, marked as such; on the right,
// the speed-up of every phase and of the whole round over the smallest
// thread count, against threads, at the largest N, with the ideal line and
// the line of no speed-up. Runs over MPI ranks add a second row.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sweep.hpp"

namespace kavori {

// y = factor * x^exponent.
struct PowerLaw {
  double factor;
  double exponent;
};

// The least-squares line of log y against log x, as a power law; NaN for
// fewer than two points.
PowerLaw fitted_power_law(const std::vector<std::pair<double, double>>& points);
// Its exponent, the slope of the log-log line.
double fitted_slope(const std::vector<std::pair<double, double>>& points);

// The gnuplot script that draws the picture into pngPath; machine names the
// computer in the title.
std::string gnuplot_script(const std::vector<SweepRow>& rows, const std::string& pngPath, const std::string& machine);

// "<CPU model>, <n> hardware threads", from /proc/cpuinfo.
std::string machine_description();

}  // namespace kavori

// The picture of a sweep, drawn by gnuplot: on the left, log-log time per
// round of every phase against the client count N (medians over repeats and
// rounds, at the smallest thread count and the first server count), each
// phase's fitted slope on the medians for N >= 10 in its legend; on the
// right, the speed-up of every phase and of the whole round over the
// smallest thread count, against threads, at the largest N.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sweep.hpp"

namespace kavori {

// The least-squares slope of log y against log x; NaN for fewer than two
// points.
double fitted_slope(const std::vector<std::pair<double, double>>& points);

// The gnuplot script that draws the picture into pngPath; machine names the
// computer in the title.
std::string gnuplot_script(const std::vector<SweepRow>& rows, const std::string& pngPath, const std::string& machine);

// "<CPU model>, <n> hardware threads", from /proc/cpuinfo.
std::string machine_description();

}  // namespace kavori

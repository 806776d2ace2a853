/*
 * Turns sweep rows into the text of a gnuplot script. Rows are first grouped into samples by
 * stage, client count and thread count, with the phases of each round summed into round totals;
 * medians and ranges of those samples then become inline data blocks, each written before the plot
 * command that names it. Panels are emitted in layout order and gnuplot settings carry over from
 * one to the next, so a panel has to reset what it does not want to inherit. Missing samples
 * travel as NaN and are dropped by tests for a positive median.
 */
#include "scale_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "kavori/bgn/threads.hpp"

namespace kavori {

namespace {

// The median of the samples and their range, for a point with min-max bars.
struct Spread {
  // NaN marks a point without samples. The median must stay declared first, since the other two
  // defaults copy it.
  double median = std::numeric_limits<double>::quiet_NaN();
  double min = median;
  double max = median;
};

// Takes a copy because it sorts. For 9, 1, 4, 2 the sorted middle pair is 2 and 4, giving a median
// of 3 with a range from 1 to 9.
Spread spread(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.front(), values.back()};
}

double median(const std::vector<double>& values) { return spread(values).median; }

// A text in gnuplot's single quotes, where '' stands for '.
std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("''") : std::string(1, c);
  return result + "'";
}

// The default keeps six significant digits, so 1234567 is written as 1.23457e+06, which gnuplot
// reads as a number.
std::string number(double x, const char* format = "%.6g") {
  char text[32];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// What the plot shows of a stage (a phase, or "round" for all of a round's
// phases): the seconds of every repeat and round at one client and thread
// count.
struct Samples {
  std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> seconds;  // (N, threads) -> samples

  Spread at(std::size_t clients, std::size_t threads) const {
    // A lookup that inserts nothing; a combination never measured gives the NaN spread, which
    // fails every "median > 0" test in gnuplot_script.
    const auto found = seconds.find({clients, threads});
    return found == seconds.end() ? Spread{} : spread(found->second);
  }
  double median_at(std::size_t clients, std::size_t threads) const { return at(clients, threads).median; }
};

// One colour per stage, the same in both panels (gnuplot's own cycle has
// eight): the phases, the whole round, and a zero-knowledge run's proving
// and verifying.
const char* const stageColours[] = {"#9400d3", "#009e73", "#56b4e9", "#e69f00", "#c8b400", "#0072b2",
                                    "#e51e10", "#8b4513", "#000000", "#ff1493", "#708090"};

// Points at their medians joined by lines, with min-max bars; the whole
// round dashed, proving and verifying dotted.
std::string line_style(std::size_t stage) {
  // The stage is a position in gnuplot_script's stage list: phases first, then the whole round at
  // allPhases.size(), then proving and verifying. It also indexes stageColours, so a new phase
  // needs a colour of its own there.
  return std::string(" with yerrorlines lw 2 pt 7 ps 0.8 lc rgb '") + stageColours[stage] + "'" +
         (stage == allPhases.size() ? " dt 2" : stage > allPhases.size() ? " dt 3" : "");
}

// "x median min max" for a data block.
std::string spread_row(double x, const Spread& s) {
  // The column order is the one yerrorlines expects from "using 1:2:3:4": x, y, low end, high end.
  return number(x) + ' ' + number(s.median) + ' ' + number(s.min) + ' ' + number(s.max) + '\n';
}

std::string thread_text(std::size_t threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// "a, b, c".
std::string list_text(const std::set<std::size_t>& values) {
  // The set makes the values distinct and ascending, whatever order the runs came in.
  std::string text;
  for (std::size_t value : values) text += (text.empty() ? "" : ", ") + std::to_string(value);
  return text;
}

// "plot a, b, ...", one plot per line.
std::string plot_command(const std::vector<std::string>& plots) {
  std::string command = "plot ";
  // A backslash at the end of a line continues the gnuplot command on the next, so the whole list
  // remains one plot command.
  for (std::size_t i = 0; i < plots.size(); ++i) command += (i ? ", \\\n     " : "") + plots[i];
  return command + "\n";
}

// The bottom panels, for the runs over MPI ranks: seconds per round against
// ranks P (strong scaling against one process of as many threads, with the
// ideal T(1)/P, and weak scaling), and the memory of the largest rank
// against P. Medians of the repeats, bars from the least to the most.
std::string rank_panels(const std::vector<SweepRow>& rows) {
  // (kind, P) -> round totals, per (repeat, round); (P) -> memory of strong runs.
  std::map<std::pair<std::string, std::size_t>, std::map<std::pair<unsigned, unsigned>, double>> rounds;
  // The client count behind each point, needed for the labels because N changes with P in the weak
  // runs.
  std::map<std::pair<std::string, std::size_t>, std::size_t> clientsOf;
  std::map<std::size_t, std::vector<double>> cells, resident;
  std::size_t rankThreads = 1, strongN = 0;
  for (const SweepRow& row : rows) {
    if (row.kind == "threads") continue;
    const bool baseline = row.kind == "strong baseline";
    // Baseline rows know only their total threads, so P is recovered by division: 12 threads at 3
    // per rank stand at P = 4. This needs a rank run to come before its baseline in the rows, and
    // all rank runs to use the same threads per rank.
    if (!baseline) rankThreads = row.threads;
    // A baseline of P·T threads stands beside the runs of P ranks.
    const std::size_t p = baseline ? row.threads / std::max<std::size_t>(rankThreads, 1) : row.ranks;
    // Adds up the phases of one round. Setup rows have no round and stay out of the seconds per
    // round.
    if (row.round) rounds[{row.kind, p}][{row.repeat, *row.round}] += row.record.seconds;
    clientsOf[{row.kind, p}] = row.clients;
    // Memory belongs to a run, not to a phase, so the rows of the rounds are passed over and only
    // the setup rows supply it. Dividing by 1e6 gives decimal megabytes.
    if (row.kind == "strong" && row.memory && !row.round) {
      strongN = row.clients;
      cells[p].push_back(static_cast<double>(row.memory->peakCellBytes) / 1e6);
      resident[p].push_back(static_cast<double>(row.memory->peakResidentBytes) / 1e6);
    }
  }
  std::set<std::size_t> rankCounts;
  for (const auto& [key, samples] : rounds) rankCounts.insert(key.second);
  // Without a single measured round there is nothing to scale the axes by, so no panel is written.
  if (rankCounts.empty()) return "";
  const std::string t = std::to_string(rankThreads);
  std::ostringstream script;
  // Undoes the log scales and number format left by the speed-up panel. For ranks 1, 2 and 4 the
  // axis runs from 0.5 to 4.5, which keeps the end points off the frame.
  script << "unset logscale\nset format y '%g'\nset xlabel 'MPI ranks P'\nset xrange [0.5:" << *rankCounts.rbegin() + 0.5
         << "]\nset xtics (" << list_text(rankCounts) << ")\nset yrange [0:*]\n"
         << "set ylabel 'seconds per round (median, bars: least to most)'\n"
         << "set title " << quoted("scaling over ranks of " + thread_text(rankThreads) + "; strong at N = " + std::to_string(strongN)) << "\n";
  // The order matters: the position becomes the number in the data block's name, position 0
  // supplies the ideal line, and $ranks2 is named outright for the labels of the weak runs.
  const struct {
    const char* kind;
    std::string title;
    const char* colour;
  } lines[] = {{"strong", "N fixed: P ranks of " + t + " threads", "#0072b2"},
               {"strong baseline", "N fixed: one process of P x " + t + " threads", "#e69f00"},
               {"weak", "N growing as sqrt P: P ranks of " + t + " threads (N at each point)", "#009e73"}};
  std::vector<std::string> plots;
  double strongAtFewest = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < std::size(lines); ++k) {
    script << "$ranks" << k << " << EOD\n";
    for (std::size_t p : rankCounts) {
      const auto found = rounds.find({lines[k].kind, p});
      // A kind with no runs at this P just leaves a gap in its line.
      if (found == rounds.end()) continue;
      std::vector<double> totals;
      for (const auto& [round, seconds] : found->second) totals.push_back(seconds);
      const Spread s = spread(totals);
      if (k == 0 && std::isnan(strongAtFewest)) strongAtFewest = s.median * static_cast<double>(p);
      // The fifth column holds N, which the bars ignore and the label plot reads.
      script << p << ' ' << number(s.median) << ' ' << number(s.min) << ' ' << number(s.max) << ' '
             << clientsOf[{lines[k].kind, p}] << '\n';
    }
    script << "EOD\n";
    plots.push_back("$ranks" + std::to_string(k) + " using 1:2:3:4 with yerrorlines lw 2 pt 7 lc rgb '" +
                    lines[k].colour + "' title " + quoted(lines[k].title));
  }
  plots.push_back("$ranks2 using 1:2:5 with labels offset 0,1 notitle");
  if (!std::isnan(strongAtFewest))
    plots.push_back(number(strongAtFewest) + " / x with lines dt 2 lc 'gray' title 'N fixed: ideal, T(P) = P_0 T(P_0) / P'");
  script << plot_command(plots);

  // The lower bound of 0 set for the first panel has to go, since a log axis cannot start there.
  script << "set logscale y\nset yrange [*:*]\nset ylabel 'MB (largest rank, median of repeats)'\nset title "
         << quoted("memory per rank at peak, strong scaling at N = " + std::to_string(strongN)) << "\n$memory << EOD\n";
  double cellsAtOne = 0;
  for (const auto& [p, values] : cells) {
    // Scales the median at the fewest ranks up to one rank, so that dividing by x gives the ideal
    // share: 50 MB at P = 2 gives 100 / x, or 25 MB at P = 4.
    if (p == *rankCounts.begin()) cellsAtOne = median(values) * static_cast<double>(p);
    // Both maps are filled together for the same rows, so every P in cells is present in resident.
    script << p << ' ' << number(median(values)) << ' ' << number(median(resident[p])) << '\n';
  }
  script << "EOD\n";
  plots = {"$memory using 1:2 with linespoints lw 2 pt 7 lc rgb '#0072b2' title 'vote-matrix cells (counted)'",
           "$memory using 1:3 with linespoints lw 2 pt 7 lc rgb '#e51e10' title 'peak resident memory'",
           number(cellsAtOne) + " / x with lines dt 2 lc 'gray' title 'cells: ideal 1/P'"};
  script << plot_command(plots);
  return script.str();
}

// "1,000" and "10,000" for the extrapolation's labels.
std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Works from the right so that a comma never shifts a position still to come: 1234567 becomes
  // 1234,567 and then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

PowerLaw fitted_power_law(const std::vector<std::pair<double, double>>& points) {
  // The logarithms need positive coordinates and the slope needs at least two different x;
  // gnuplot_script ensures this by keeping only positive medians and giving one point per client
  // count.
  if (points.size() < 2) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [x, y] : points) {
    const double lx = std::log(x), ly = std::log(y);
    sx += lx;
    sy += ly;
    sxx += lx * lx;
    sxy += lx * ly;
  }
  const double n = static_cast<double>(points.size());
  // The usual closed form for a least-squares line, here in logarithms. The points (10, 1) and
  // (100, 100) give an exponent of 2 and a factor of 0.01, since 0.01 · 10² = 1 and 0.01 · 100² =
  // 100.
  const double exponent = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return {std::exp((sy - exponent * sx) / n), exponent};
}

double fitted_slope(const std::vector<std::pair<double, double>>& points) { return fitted_power_law(points).exponent; }

std::string gnuplot_script(const std::vector<SweepRow>& rows, const std::string& pngPath, const std::string& machine) {
  if (rows.empty()) return "";
  // The first row decides both the server count and the proof mode for the three upper panels;
  // rows with another server count are skipped there.
  const std::size_t servers = rows.front().servers;
  std::set<std::size_t> clientCounts, threadCounts;
  // Stages: every phase, then the whole round.
  // With zero-knowledge proofs, also the round's proving and verifying (the
  // part of the phases' seconds spent on proofs).
  const bool zk = rows.front().proofs == ProofMode::zero_knowledge;
  // The order fixes each stage's colour, dash style and block number, so line_style depends on the
  // whole round coming straight after the phases.
  std::vector<std::string> stages;
  for (Phase phase : allPhases) stages.push_back(phase_name(phase));
  stages.push_back("whole round");
  const std::string proving = "proving, all phases", verifying = "verifying, all phases";
  if (zk) stages.insert(stages.end(), {proving, verifying});
  std::map<std::string, Samples> samples;
  // Round totals: (N, threads, repeat, round) -> seconds, in all, proving
  // and verifying.
  using RoundKey = std::tuple<std::size_t, std::size_t, unsigned, unsigned>;
  // A total not seen before starts as three zeros, which lets the loop below add to it straight
  // away.
  std::map<RoundKey, std::array<double, 3>> roundTotals;
  for (const SweepRow& row : rows) {
    if (row.servers != servers || row.kind != "threads") continue;
    clientCounts.insert(row.clients);
    threadCounts.insert(row.threads);
    // Every phase row counts as a sample of its phase, including those outside a round, but only
    // rows with a round go into the totals.
    samples[phase_name(row.phase)].seconds[{row.clients, row.threads}].push_back(row.record.seconds);
    if (!row.round) continue;
    std::array<double, 3>& total = roundTotals[{row.clients, row.threads, row.repeat, *row.round}];
    total[0] += row.record.seconds;
    total[1] += row.record.proofs.proving.seconds;
    total[2] += row.record.proofs.verifying.seconds;
  }
  // Each repeat of each round gives one sample. Summing before taking the median matters, because
  // a sum of phase medians is in general not the median of the round times.
  for (const auto& [key, seconds] : roundTotals) {
    const std::pair<std::size_t, std::size_t> at{std::get<0>(key), std::get<1>(key)};
    samples["whole round"].seconds[at].push_back(seconds[0]);
    // Filled in placeholder mode too, but drawn only when the stage list names them.
    samples[proving].seconds[at].push_back(seconds[1]);
    samples[verifying].seconds[at].push_back(seconds[2]);
  }
  // The sets are sorted, so their ends are the least and the greatest. At least one row must have
  // passed the filter above.
  const std::size_t fewestThreads = *threadCounts.begin(), mostThreads = *threadCounts.rbegin();
  const std::size_t largestN = *clientCounts.rbegin();
  // A margin by ratio looks the same at both ends of a log axis: client counts from 10 to 320 give
  // 8 to 400.
  const std::string xrange = "[" + number(*clientCounts.begin() / 1.25) + ":" + number(largestN * 1.25) + "]";

  // Runs over ranks add a second row of panels, which calls for a taller image and a layout of two
  // rows.
  const bool ranked = std::any_of(rows.begin(), rows.end(), [](const SweepRow& row) { return row.ranks > 1 || row.kind != "threads"; });
  std::ostringstream script;
  script << "set terminal pngcairo size 2100," << (ranked ? 1440 : 760) << " font 'DejaVu Sans,11'\n"
         << "set output " << quoted(pngPath) << "\n"
         << "set multiplot layout " << (ranked ? 2 : 1) << ",3 title " << quoted("kavori-scale: S = " + std::to_string(servers) +
                                                       " servers, " + (zk ? "zero-knowledge" : "placeholder") +
                                                       " proofs, on " + machine + "; medians of the repeats, bars from the least to the most")
         << "\n"
         << "set grid\nset key outside below maxrows 4 box spacing 1.2\nset bmargin 12\nset xlabel offset 0,0.6\n"
         << "set bars small\n";

  // Left: time against N, at the fewest threads.
  script << "set logscale xy\nset xlabel 'clients N'\nset format y '10^{%T}'\n"
         << "set xrange " << xrange << "\n"
         << "set xtics (" << list_text(clientCounts) << ")\n"
         << "set ylabel 'seconds per round (registration: all N clients)'\n"
         << "set title " << quoted("time per phase, " + thread_text(fewestThreads) + "; legend: slope fitted for N >= 10")
         << "\n";
  std::vector<std::string> plots;
  for (std::size_t k = 0; k < stages.size(); ++k) {
    std::vector<std::pair<double, double>> fitted;
    std::string block;
    for (std::size_t n : clientCounts) {
      const Spread t = samples[stages[k]].at(n, fewestThreads);
      // Written as a negation so that NaN is rejected along with zero, neither of which has a
      // place on a log axis or in the fit.
      if (!(t.median > 0)) continue;
      block += spread_row(static_cast<double>(n), t);
      // Smaller client counts are still drawn but do not influence the slope.
      if (n >= 10) fitted.emplace_back(static_cast<double>(n), t.median);
    }
    // A stage without points gets neither block nor plot. The others keep their own k, so their
    // colours do not move up.
    if (block.empty()) continue;
    script << "$left" << k << " << EOD\n" << block << "EOD\n";
    const double slope = fitted_slope(fitted);
    // With fewer than two points to fit, the slope is NaN and the legend shows the stage name
    // alone.
    const std::string title = stages[k] + (std::isnan(slope) ? "" : " (slope " + number(slope, "%.2f") + ")");
    plots.push_back("$left" + std::to_string(k) + " using 1:2:3:4" + line_style(k) + " title " + quoted(title));
  }
  script << plot_command(plots);

  // Middle: a whole round at the most threads against N, the power law
  // fitted for N >= 10, and its extrapolation to N = 1,000 and 10,000.
  const std::vector<std::size_t> extrapolated = {1000, 10000};
  std::vector<std::pair<double, double>> fitted;
  std::string block;
  for (std::size_t n : clientCounts) {
    const Spread t = samples["whole round"].at(n, mostThreads);
    if (!(t.median > 0)) continue;
    block += spread_row(static_cast<double>(n), t);
    if (n >= 10) fitted.emplace_back(static_cast<double>(n), t.median);
  }
  const PowerLaw law = fitted_power_law(fitted);
  // The axis reaches twice the largest extrapolated N, to 20000, leaving room around the last
  // point.
  script << "set xrange [" << number(*clientCounts.begin() / 1.25) << ":" << number(extrapolated.back() * 2.0) << "]\n"
         << "set xtics (" << list_text(clientCounts) << ", '1,000' 1000, '10,000' 10000)\n"
         << "set ylabel 'seconds per round'\n"
         << "set title " << quoted("a whole round on " + thread_text(mostThreads) + ": measured, fitted, extrapolated") << "\n"
         << "$round << EOD\n" << block << "EOD\n";
  plots = {"$round using 1:2:3:4 with yerrorlines lw 2 pt 7 lc rgb '#000000' title 'measured'"};
  // Without a fit only the measured points are drawn; the curves and the extrapolated block are
  // left out together, as both need the law.
  if (!std::isnan(law.exponent)) {
    const double last = static_cast<double>(largestN);
    // Nine digits rather than the usual six, because an error in the exponent grows when the law
    // is carried far beyond the measured N.
    script << "fit_a = " << number(law.factor, "%.9g") << "\nfit_b = " << number(law.exponent, "%.9g") << "\n"
           << "$extrapolated << EOD\n";
    for (std::size_t n : extrapolated) {
      const double t = law.factor * std::pow(static_cast<double>(n), law.exponent);
      // Data columns take double quotes.
      script << n << ' ' << number(t) << " \"N = " << grouped(n) << ": about " << number(t, t >= 100 ? "%.0f" : "%.3g")
             << " s\\n(extrapolated)\"\n";
    }
    script << "EOD\n";
    // In gnuplot 1/0 is undefined and draws nothing, so the solid curve covers the measured range
    // only and the dashed one takes over from the largest N.
    plots.push_back("(x >= " + number(*clientCounts.begin()) + " && x <= " + number(last) +
                    " ? fit_a * x**fit_b : 1/0) with lines lw 2 lc rgb '#0072b2' title " +
                    quoted("fitted for N >= 10: t = " + number(law.factor, "%.3g") + " N^{" + number(law.exponent, "%.2f") + "} s"));
    plots.push_back("(x >= " + number(last) + " ? fit_a * x**fit_b : 1/0) with lines lw 2 dt 2 lc rgb '#0072b2' "
                    "title 'extrapolated beyond the largest N measured'");
    plots.push_back("$extrapolated using 1:2 with points pt 6 ps 2 lc rgb '#e51e10' title 'extrapolated, not measured'");
    plots.push_back("$extrapolated using 1:2:3 with labels right offset -1.5,0 tc rgb '#e51e10' notitle");
  }
  // More samples than gnuplot's default of 100 make the curves start and stop closer to the
  // intended N.
  script << "set samples 400\n" << plot_command(plots);

  // Right: speed-up against threads, at the largest N, on log scales so
  // that a slowdown shows below 1.
  script << "set logscale xy 2\nset format y '%g'\nset xlabel 'threads'\nset ylabel "
         << quoted("speed-up over " + thread_text(fewestThreads) + " (time ratio, bars: least to most)")
         << "\nset title " << quoted("speed-up at N = " + std::to_string(largestN) + "; below 1: slower than " +
                                      thread_text(fewestThreads))
         << "\n"
         << "set xrange [" << number(fewestThreads / 1.2) << ":" << number(mostThreads * 1.2)
         << "]\nset yrange [*:*]\nset xtics (" << list_text(threadCounts) << ")\n";
  plots.clear();
  for (std::size_t k = 0; k < stages.size(); ++k) {
    const double base = samples[stages[k]].median_at(largestN, fewestThreads);
    // Without a positive time at the fewest threads there is nothing to divide by, so the stage is
    // left out of this panel.
    if (!(base > 0)) continue;
    script << "$right" << k << " << EOD\n";
    for (std::size_t t : threadCounts) {
      const Spread time = samples[stages[k]].at(largestN, t);
      // Speed-up is inverse to time, so the ends of the range swap: with a base of 12 s and times
      // of 4 s, from 3 to 6, the speed-up is 3 with bars from 2 to 4.
      if (time.median > 0) script << spread_row(static_cast<double>(t), {base / time.median, base / time.max, base / time.min});
    }
    script << "EOD\n";
    plots.push_back("$right" + std::to_string(k) + " using 1:2:3:4" + line_style(k) + " title " + quoted(stages[k]));
  }
  // The ideal is 1 at the fewest threads and grows in proportion: starting from 2 threads, it is 4
  // at 8 threads.
  plots.push_back("x / " + std::to_string(fewestThreads) + ".0 with lines dt 2 lc 'gray' title 'ideal'");
  plots.push_back("1 with lines dt 3 lc 'black' title 'no speed-up'");
  script << plot_command(plots);
  // rank_panels fills two of the second row's three places, and the last one is skipped. It has to
  // come after the upper panels, because the layout is filled in the order of the plot commands.
  if (ranked) script << "unset label\n" << rank_panels(rows) << "set multiplot next\n";
  script << "unset multiplot\n";
  return script.str();
}

std::string machine_description() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  // Processors are listed one after another, so the first model name found stands for the machine;
  // if there is none, or the file cannot be read, the fallback text remains.
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the space after it.
      model = line.substr(line.find(':') + 2);
      break;
    }
  const std::size_t cores = kavori::available_cores(), machine = kavori::machine_cores();
  // The total appears only when it differs from the available count, as in "8 of 16 hardware
  // threads".
  return model + ", " + std::to_string(cores) + (cores == machine ? "" : " of " + std::to_string(machine)) +
         " hardware threads";
}

}  // namespace kavori

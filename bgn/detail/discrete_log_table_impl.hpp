// The definitions of DiscreteLogTable, included where it is instantiated.
// DiscreteLogTraits<Element> says how the giant steps see an element: as
// `components` elements of a kit group (fixed_base_groups.hpp), any one of
// which, if not neutral for the generator, determines the discrete logarithm.
#pragma once

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>
#include <vector>

#include "coefficient_hash.hpp"
#include "fixed_base_groups.hpp"
#include "point_ops.hpp"
#include "kavori/bgn/discrete_log_table.hpp"

namespace kavori {

template <class Element>
struct DiscreteLogTraits;

// make_canonical brings one element to its canonical form, make_all_canonical
// a batch of them, with one inversion for all points.
template <class Point>
struct DiscreteLogTraits<Bipoint<Point>> {
  using Group = PointGroup<Point>;
  static constexpr std::size_t components = 2;
  static const Point& component(const Bipoint<Point>& b, std::size_t j) { return *b[j]; }
  static void make_canonical(Bipoint<Point>& b) { b.make_affine(); }
  static void make_all_canonical(std::span<Bipoint<Point>> batch) {
    std::vector<Point> points;
    points.reserve(2 * batch.size());
    for (const auto& b : batch) points.insert(points.end(), {*b[0], *b[1]});
    Group::normalize(points);
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i] = Bipoint<Point>(&points[2 * i], &points[2 * i + 1]);
  }
};

template <>
struct DiscreteLogTraits<Curvepoint> {
  using Group = G1Group;
  static constexpr std::size_t components = 1;
  static const curvepoint_fp_struct& component(const Curvepoint& c, std::size_t) { return *c.point(); }
  static void make_canonical(Curvepoint& c) { c.make_affine(); }
  static void make_all_canonical(std::span<Curvepoint> batch) {
    std::vector<curvepoint_fp_struct> points;
    points.reserve(batch.size());
    for (const auto& c : batch) points.push_back(*c.point());
    Group::normalize(points);
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i] = Curvepoint(&points[i]);
  }
};

namespace detail {

// A hash of the element's value: of the affine coordinates of a point, of
// the (always fully reduced) coefficients of an F_p12 element.
inline std::uint64_t value_hash(const curvepoint_fp_struct& p) { return detail::hash(p); }
inline std::uint64_t value_hash(const twistpoint_fp2_struct& p) { return detail::hash(p); }
inline std::uint64_t value_hash(const fp12e_struct& e) { return coefficient_hash(e); }

inline Scalar scalar_of(std::uint64_t k) { return Scalar(mpz_class(static_cast<unsigned long>(k))); }

// The least s with s * s >= limit.
inline std::uint64_t ceil_sqrt(std::uint64_t limit) {
  auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(limit)));
  while (s * s < limit) ++s;
  while (s > 0 && (s - 1) * (s - 1) >= limit) --s;
  return s;
}

// Entries are (32-bit fingerprint << 32) | index, sorted.
inline std::uint64_t fingerprint(std::uint64_t hash) { return hash >> 32; }

// The multiples base*0 ... base*(steps - 1).
struct BabyStepTable {
  std::uint64_t steps = 0;
  std::vector<std::uint64_t> entries;

  // The indices whose fingerprint is that of hash, in ascending order.
  template <class F>
  void for_each_candidate(std::uint64_t hash, F&& f) const {
    const std::uint64_t print = fingerprint(hash);
    for (auto it = std::lower_bound(entries.begin(), entries.end(), print << 32);
         it != entries.end() && *it >> 32 == print; ++it)
      f(*it & 0xffffffffu);
  }
};

// Points are brought to affine form in batches (one inversion per batch);
// batch sizes bound the scratch memory. The linear walk starts with small
// batches, so that a short walk computes few multiples past its target.
constexpr std::size_t baby_batch = 1024;
constexpr std::size_t giant_batch = 256;
constexpr std::size_t first_walk_batch = 8;
constexpr std::size_t walk_batch = 256;

template <class Group>
std::shared_ptr<const BabyStepTable> build_baby_steps(const typename Group::Element& base, std::uint64_t steps) {
  auto table = std::make_shared<BabyStepTable>();
  table->steps = steps;
  table->entries.reserve(steps);
  std::vector<typename Group::Element> batch(baby_batch);
  typename Group::Element multiple;
  Group::set_neutral(multiple);
  for (std::uint64_t first = 0; first < steps; first += baby_batch) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(baby_batch, steps - first));
    for (std::size_t t = 0; t < count; ++t) {
      batch[t] = multiple;
      Group::add(multiple, multiple, base);
    }
    Group::normalize(std::span(batch.data(), count));
    for (std::size_t t = 0; t < count; ++t)
      table->entries.push_back(fingerprint(value_hash(batch[t])) << 32 | (first + t));
  }
  std::sort(table->entries.begin(), table->entries.end());
  return table;
}

}  // namespace detail

// The baby steps of one generator, shared by every table of it: built under
// the lock, then only read.
template <class Element, class Hash>
struct DiscreteLogTable<Element, Hash>::BabySteps {
  using Group = typename DiscreteLogTraits<Element>::Group;

  explicit BabySteps(const typename Group::Element& base) : base(base) {}

  // A table of at least ceil(sqrt(limit)) steps. When the caller's linear
  // table (multiples 0 ... top, canonical, component j of each) holds all of
  // them, they are hashed from it instead of being computed again.
  std::shared_ptr<const detail::BabyStepTable> for_limit(
      std::uint64_t limit, const std::unordered_map<Element, std::uint64_t, Hash>& linear, std::uint64_t top,
      std::size_t j) {
    std::lock_guard<std::mutex> lock(mutex);
    if (table && table->steps * table->steps >= limit) return table;
    const std::uint64_t steps = detail::ceil_sqrt(limit);
    if (top + 1 < steps) {
      table = detail::build_baby_steps<Group>(base, steps);
      return table;
    }
    auto built = std::make_shared<detail::BabyStepTable>();
    built->steps = steps;
    built->entries.reserve(steps);
    for (const auto& [multiple, k] : linear)
      if (k < steps)
        built->entries.push_back(
            detail::fingerprint(
                detail::value_hash(DiscreteLogTraits<Element>::component(multiple, j)))
                << 32 |
            k);
    std::sort(built->entries.begin(), built->entries.end());
    table = std::move(built);
    return table;
  }

  // The one BabySteps of generator's component in the process, while any
  // table holds it.
  static std::shared_ptr<BabySteps> of(const Element& generator, std::size_t component) {
    static std::mutex registry_mutex;
    static std::unordered_map<Element, std::weak_ptr<BabySteps>, Hash> registry;
    std::lock_guard<std::mutex> lock(registry_mutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<BabySteps>& slot = registry[generator];
    std::shared_ptr<BabySteps> shared = slot.lock();
    if (!shared) {
      shared = std::make_shared<BabySteps>(DiscreteLogTraits<Element>::component(generator, component));
      slot = shared;
    }
    return shared;
  }

  const typename Group::Element base;
  std::mutex mutex;
  std::shared_ptr<const detail::BabyStepTable> table;
};

template <class Element, class Hash>
DiscreteLogTable<Element, Hash>::DiscreteLogTable() = default;

template <class Element, class Hash>
DiscreteLogTable<Element, Hash>::DiscreteLogTable(const Element& g) : generator(g) {
  using Traits = DiscreteLogTraits<Element>;
  Traits::make_canonical(generator);
  top_multiple = generator * Scalar();
  Traits::make_canonical(top_multiple);
  table.emplace(top_multiple, 0);
  for (std::size_t j = 0; j < Traits::components; ++j)
    if (!Traits::Group::is_neutral(Traits::component(generator, j))) {
      component = j;
      baby_steps = BabySteps::of(generator, j);
      return;
    }
}

template <class Element, class Hash>
DiscreteLogTable<Element, Hash>::DiscreteLogTable(const DiscreteLogTable& b) {
  std::shared_lock<std::shared_mutex> lock(b.mutex);
  generator = b.generator;
  table = b.table;
  largest = b.largest;
  top_multiple = b.top_multiple;
  component = b.component;
  baby_steps = b.baby_steps;
}

template <class Element, class Hash>
DiscreteLogTable<Element, Hash>& DiscreteLogTable<Element, Hash>::operator=(const DiscreteLogTable& b) {
  if (this == &b) return *this;
  DiscreteLogTable copy(b);
  std::unique_lock<std::shared_mutex> lock(mutex);
  generator = copy.generator;
  table = std::move(copy.table);
  largest = copy.largest;
  top_multiple = copy.top_multiple;
  component = copy.component;
  baby_steps = std::move(copy.baby_steps);
  return *this;
}

template <class Element, class Hash>
DiscreteLogTable<Element, Hash>::~DiscreteLogTable() = default;

template <class Element, class Hash>
std::optional<std::uint64_t> DiscreteLogTable<Element, Hash>::find(const Element& target_value, std::uint64_t limit,
                                                                   std::uint64_t window) {
  limit = std::min(limit, max_limit);
  Element target = target_value;
  DiscreteLogTraits<Element>::make_canonical(target);
  {
    std::shared_lock<std::shared_mutex> lock(mutex);
    if (const auto found = table.find(target); found != table.end()) return found->second;
  }
  std::uint64_t covered;
  std::shared_ptr<const detail::BabyStepTable> steps;
  {
    std::unique_lock<std::shared_mutex> lock(mutex);
    if (const auto found = table.find(target); found != table.end()) return found->second;
    if (!baby_steps) return std::nullopt;
    // The walk: every multiple passed is entered, up to the window or the
    // limit, whichever is lower. It continues from the top entry by one
    // addition a step, so the work of a set of searches does not depend on
    // the order they take the lock in; multiples are made canonical in
    // batches, and those past the target are dropped.
    const std::uint64_t end = std::min(window, limit);
    std::vector<Element> batch;
    for (std::size_t size = detail::first_walk_batch; largest < end;
         size = std::min(2 * size, detail::walk_batch)) {
      batch.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, end - largest)));
      Element multiple = top_multiple;
      for (Element& next : batch) next = multiple = multiple + generator;
      DiscreteLogTraits<Element>::make_all_canonical(batch);
      for (const Element& next : batch) {
        table.emplace(next, ++largest);
        top_multiple = next;
        if (next == target) return largest;
      }
    }
    covered = largest;
    if (covered >= limit) return std::nullopt;
    steps = baby_steps->for_limit(limit, table, largest, component);
  }
  return giant_steps(target, covered + 1, limit, *steps);
}

// target - g*start - g*s*j for j = 0, 1, ... is looked up among the baby
// steps g*i; a hit gives m = start + s*j + i, kept if m <= limit and
// g*m == target in full.
template <class Element, class Hash>
std::optional<std::uint64_t> DiscreteLogTable<Element, Hash>::giant_steps(
    const Element& target, std::uint64_t start, std::uint64_t limit,
    const detail::BabyStepTable& steps) const {
  using Traits = DiscreteLogTraits<Element>;
  using Group = typename Traits::Group;
  using detail::scalar_of;
  const std::uint64_t s = steps.steps;
  const typename Group::Element& g = baby_steps->base;

  typename Group::Element current = Traits::component(target, component);
  typename Group::Element shift, stride;
  scalar_of(start).mult(&shift, &g);
  Group::negate(shift, shift);
  Group::add(current, current, shift);
  scalar_of(s).mult(&stride, &g);
  Group::negate(stride, stride);

  const std::uint64_t giant_count = (limit - start) / s + 1;
  std::vector<typename Group::Element> batch(detail::giant_batch);
  for (std::uint64_t first = 0; first < giant_count; first += batch.size()) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(batch.size(), giant_count - first));
    for (std::size_t t = 0; t < count; ++t) {
      batch[t] = current;
      Group::add(current, current, stride);
    }
    Group::normalize(std::span(batch.data(), count));
    for (std::size_t t = 0; t < count; ++t) {
      std::optional<std::uint64_t> found;
      steps.for_each_candidate(detail::value_hash(batch[t]), [&](std::uint64_t i) {
        const std::uint64_t m = start + (first + t) * s + i;
        if (!found && m <= limit && generator * scalar_of(m) == target) found = m;
      });
      if (found) return found;
    }
  }
  return std::nullopt;
}

template <class Element, class Hash>
std::uint64_t DiscreteLogTable<Element, Hash>::top() const {
  std::shared_lock<std::shared_mutex> lock(mutex);
  return largest;
}

template <class Element, class Hash>
std::size_t DiscreteLogTable<Element, Hash>::size() const {
  std::shared_lock<std::shared_mutex> lock(mutex);
  return table.size();
}

}  // namespace kavori

#include "kavori/bgn/multi_scalar.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "detail/point_ops.hpp"
#include "kavori/bgn/threads.hpp"

namespace kavori {
namespace {

// How a value type is made of kit records: Point, its number of components,
// component c of a value, and the value of given component sums.
template <class Value>
struct Components;

template <>
struct Components<Curvepoint> {
  using Point = curvepoint_fp_struct;
  static constexpr std::size_t count = 1;
  static const Point& get(const Curvepoint& v, std::size_t) { return *v.point(); }
  static Curvepoint make(const Point* sums) { return Curvepoint(sums); }
};

// The kit's records themselves, G1's and G2's.
template <class P>
  requires std::is_same_v<P, curvepoint_fp_struct> || std::is_same_v<P, twistpoint_fp2_struct>
struct Components<P> {
  using Point = P;
  static constexpr std::size_t count = 1;
  static const Point& get(const Point& v, std::size_t) { return v; }
  static Point make(const Point* sums) { return *sums; }
};

template <class P>
struct Components<Bipoint<P>> {
  using Point = P;
  static constexpr std::size_t count = 2;
  static const Point& get(const Bipoint<P>& v, std::size_t c) { return *v[c]; }
  static Bipoint<P> make(const Point* sums) { return Bipoint<P>(&sums[0], &sums[1]); }
};

// Fewer terms than this per range would cost more in the smaller bucket
// windows than the threads gain.
constexpr std::size_t min_range = 1024;

// sum_i scalars[i] * component c of points[i] over i in [first, last).
template <class Value>
typename Components<Value>::Point component_sum(std::span<const Value> points, std::span<const scalar_t> scalars,
                                                std::size_t c, std::size_t first, std::size_t last) {
  using C = Components<Value>;
  typename C::Point sum;
  if constexpr (std::is_same_v<Value, typename C::Point>) {
    detail::Kit<Value>::msm(&sum, points.data() + first, scalars.data() + first, last - first);
  } else {
    std::vector<typename C::Point> records(last - first);
    for (std::size_t i = first; i < last; ++i) records[i - first] = C::get(points[i], c);
    detail::Kit<typename C::Point>::msm(&sum, records.data(), scalars.data() + first, records.size());
  }
  return sum;
}

// The sum over `ranges` consecutive ranges of the terms: each range and
// component is one index, on the library's threads when there are several
// ranges, and the partial sums are added in range order.
template <class Value>
Value sum_in_ranges(std::span<const Value> points, std::span<const scalar_t> scalars, std::size_t ranges) {
  using C = Components<Value>;
  const std::size_t k = points.size();
  std::vector<typename C::Point> partial(ranges * C::count);
  auto body = [&](std::size_t index) {
    const std::size_t range = index / C::count, c = index % C::count;
    partial[index] = component_sum(points, scalars, c, k * range / ranges, k * (range + 1) / ranges);
  };
  if (ranges == 1)
    for (std::size_t index = 0; index < C::count; ++index) body(index);
  else
    parallel_for(partial.size(), body, 1);
  typename C::Point sums[C::count];
  for (std::size_t c = 0; c < C::count; ++c) {
    sums[c] = partial[c];
    for (std::size_t range = 1; range < ranges; ++range)
      detail::Kit<typename C::Point>::add(&sums[c], &sums[c], &partial[range * C::count + c]);
  }
  return C::make(sums);
}

// One range on the calling thread, or ranges of at least min_range terms, at
// most one per thread.
template <class Value>
Value multi_mul(std::span<const Value> points, std::span<const scalar_t> scalars, MsmThreads threads) {
  if (points.size() != scalars.size())
    throw std::invalid_argument("multi_scalar_mul: points and scalars differ in length");
  const std::size_t ranges =
      threads == MsmThreads::caller ? 1 : std::clamp<std::size_t>(points.size() / min_range, 1, thread_limit());
  return sum_in_ranges(points, scalars, ranges);
}

}  // namespace

Curvepoint multi_scalar_mul(std::span<const Curvepoint> points, std::span<const scalar_t> scalars,
                            MsmThreads threads) {
  return multi_mul(points, scalars, threads);
}

curvepoint_fp_struct multi_scalar_mul(std::span<const curvepoint_fp_struct> points, std::span<const scalar_t> scalars,
                                      MsmThreads threads) {
  return multi_mul(points, scalars, threads);
}

twistpoint_fp2_struct multi_scalar_mul(std::span<const twistpoint_fp2_struct> points,
                                       std::span<const scalar_t> scalars, MsmThreads threads) {
  return multi_mul(points, scalars, threads);
}

CurveBipoint multi_scalar_mul(std::span<const CurveBipoint> points, std::span<const scalar_t> scalars,
                              MsmThreads threads) {
  return multi_mul(points, scalars, threads);
}

TwistBipoint multi_scalar_mul(std::span<const TwistBipoint> points, std::span<const scalar_t> scalars,
                              MsmThreads threads) {
  return multi_mul(points, scalars, threads);
}

}  // namespace kavori

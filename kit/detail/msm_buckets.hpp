// Multi-scalar multiplication for many terms: Pippenger's bucket method over
// the endomorphism split, with signed window digits and affine buckets.
//
// Every part becomes a term of its own, endo^j(P) (negated for a negative
// part) times a magnitude of about 256/d bits. A magnitude is written in W
// windows of c bits with digits in [-2^(c-1), 2^(c-1)], so each window has
// 2^(c-1) buckets; a digit d adds sign(d) Q to bucket |d| of its window. The
// points of a bucket are summed by rounds of pairwise affine additions: all
// pairs of one round are independent and share one simultaneous inversion
// (Montgomery), so an addition costs 5M + 1S with the three multiplications
// of its share of the inversion. Pairs of equal points are doubled, pairs of
// opposite points vanish. A window is then sum_b b B_b, by running sums from
// the top bucket (two Jacobian additions per bucket), and the windows are
// joined by Horner's rule with c doublings each.
//
// Bernstein, Doumen, Lange and Oosterwijk ("Faster batch forgery
// identification", 2012) describe the affine bucket additions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavori/kit/detail/simultaneous_inverse.hpp"
#include "detail/msm_terms.hpp"

namespace kavori {

namespace detail {

template <class F>
struct affine {
  typename F::elem x, y;
};

// The window width c for terms of at most `bits` bits: the one that
// minimises the estimated cost, in multiplications of the field, of the
// bucket additions (about 6 each) and the running sums (27 per bucket) over
// the windows.
inline int window_width(std::size_t terms, int bits) {
  int best = 1;
  double best_cost = 0;
  for (int c = 1; c <= 20; ++c) {
    const int windows = (bits + c) / c;
    const double cost = windows * (6.0 * (double)terms + 27.0 * (double)(1 << (c - 1)));
    if (c == 1 || cost < best_cost) {
      best = c;
      best_cost = cost;
    }
  }
  return best;
}

// The signed digits of magnitude in base 2^c, least significant first:
// `windows` digits in [-2^(c-1), 2^(c-1)], enough when c windows > the bit
// length of magnitude.
inline void signed_digits(int32_t* digits, const scalar_t magnitude, int c, int windows) {
  const uint64_t mask = (uint64_t{1} << c) - 1, half = uint64_t{1} << (c - 1);
  uint64_t carry = 0;
  for (int j = 0; j < windows; ++j) {
    const int bit = j * c, word = bit / 64, shift = bit % 64;
    uint64_t v = word < 4 ? magnitude[word] >> shift : 0;
    if (shift + c > 64 && word + 1 < 4) v |= magnitude[word + 1] << (64 - shift);
    v = (v & mask) + carry;
    carry = v > half;
    digits[j] = carry ? (int32_t)v - (int32_t)(mask + 1) : (int32_t)v;
  }
}

inline int bit_length(const scalar_t v) {
  for (int i = 3; i >= 0; --i)
    if (v[i]) return 64 * i + 64 - __builtin_clzll(v[i]);
  return 0;
}

// Sums the points of every bucket: work[start[b] .. start[b] + length[b]) are
// the points of bucket b; afterwards each bucket holds at most one point, its
// sum, at work[start[b]] (none when the sum is infinity).
template <class F>
void sum_buckets(std::vector<affine<F>>& work, const std::vector<uint32_t>& start, std::vector<uint32_t>& length) {
  using elem = typename F::elem;
  enum kind : unsigned char { add, twice, vanish };
  std::vector<uint32_t> first;
  std::vector<kind> kinds;
  std::vector<elem> denominator, prefix;
  for (;;) {
    first.clear();
    kinds.clear();
    denominator.clear();
    for (std::size_t b = 0; b < length.size(); ++b)
      for (uint32_t t = 0; t < length[b] / 2; ++t) {
        const uint32_t a = start[b] + 2 * t;
        const affine<F>& p = work[a];
        const affine<F>& q = work[a + 1];
        elem& d = denominator.emplace_back();
        first.push_back(a);
        if (!F::iseq(&p.x, &q.x)) {
          F::sub(&d, &q.x, &p.x);
          kinds.push_back(add);
        } else if (F::iseq(&p.y, &q.y)) {
          F::dbl(&d, &p.y);
          kinds.push_back(twice);
        } else {
          kinds.push_back(vanish);
        }
      }
    if (first.empty()) return;

    prefix.resize(first.size());
    auto value = [&](std::size_t i) -> const elem* { return kinds[i] == vanish ? nullptr : &denominator[i]; };
    detail::invert<F>(prefix.data(), first.size(), value, [&](std::size_t i, const elem* inverse) {
      affine<F>& p = work[first[i]];
      const affine<F>& q = work[first[i] + 1];
      elem lambda, x3;
      if (kinds[i] == add) {
        F::sub(&lambda, &q.y, &p.y);
      } else {
        F::square(&lambda, &p.x);
        F::triple(&lambda, &lambda);
      }
      F::mul(&lambda, &lambda, inverse);
      F::square(&x3, &lambda);
      F::sub(&x3, &x3, &p.x);
      F::sub(&x3, &x3, &q.x);
      F::sub(&p.x, &p.x, &x3);
      F::mul(&p.x, &p.x, &lambda);
      F::sub(&p.y, &p.x, &p.y);
      F::set(&p.x, &x3);
    });

    // Each bucket keeps its sums, then its odd point, from its start on.
    std::size_t i = 0;
    for (std::size_t b = 0; b < length.size(); ++b) {
      if (length[b] < 2) continue;
      uint32_t kept = 0;
      for (uint32_t t = 0; t < length[b] / 2; ++t, ++i)
        if (kinds[i] != vanish) work[start[b] + kept++] = work[start[b] + 2 * t];
      if (length[b] & 1) work[start[b] + kept++] = work[start[b] + length[b] - 1];
      length[b] = kept;
    }
  }
}

// Every nonzero part as a term of its own, endo^j(P) with the part's sign
// in the point; magnitudes[e] is the magnitude of term e and bits the
// largest bit length.
template <class F>
struct bucket_terms {
  std::vector<affine<F>> bases;
  std::vector<const signed_scalar*> magnitudes;
  int bits = 0;

  explicit bucket_terms(const split_terms<F>& terms) {
    for (std::size_t i = 0; i < terms.size(); ++i) {
      point<F> image = terms.points[i];
      for (int j = 0; j < terms.dim; ++j) {
        if (j > 0) F::endo(&image, &image);
        const signed_scalar& part = terms.parts[i * terms.dim + j];
        if (split_terms<F>::is_zero(part)) continue;
        affine<F>& base = bases.emplace_back();
        F::set(&base.x, &image.m_x);
        if (part.negative)
          F::neg(&base.y, &image.m_y);
        else
          F::set(&base.y, &image.m_y);
        magnitudes.push_back(&part);
        bits = std::max(bits, bit_length(part.magnitude));
      }
    }
  }
};

// Counting sort of the terms into the buckets of `count` windows from
// window `first` on (half buckets each; digits[e * windows + j] is digit j of
// term e): sign(d) base[e] goes to bucket j half + |d| - 1.
template <class F>
void fill_buckets(std::vector<affine<F>>& work, std::vector<uint32_t>& start, std::vector<uint32_t>& length,
                  const std::vector<affine<F>>& bases, const std::vector<int32_t>& digits, int windows, int first,
                  int count, uint32_t half) {
  auto bucket = [&](std::size_t e, int j) -> std::ptrdiff_t {
    const int32_t d = digits[e * windows + first + j];
    return d == 0 ? -1 : (std::ptrdiff_t)(j * half) + (d < 0 ? -d : d) - 1;
  };
  length.assign(count * half, 0);
  for (std::size_t e = 0; e < bases.size(); ++e)
    for (int j = 0; j < count; ++j)
      if (const std::ptrdiff_t b = bucket(e, j); b >= 0) ++length[b];
  start.assign(count * half, 0);
  uint32_t total = 0;
  for (std::size_t b = 0; b < start.size(); ++b) {
    start[b] = total;
    total += length[b];
  }
  work.resize(total);
  std::vector<uint32_t> next = start;
  for (std::size_t e = 0; e < bases.size(); ++e)
    for (int j = 0; j < count; ++j)
      if (const std::ptrdiff_t b = bucket(e, j); b >= 0) {
        affine<F>& slot = work[next[b]++];
        slot = bases[e];
        if (digits[e * windows + first + j] < 0) F::neg(&slot.y, &slot.y);
      }
}

// sum_b (b + 1) B_b over the summed buckets b < half from `from` on, by
// running sums from the top bucket.
template <class F>
void window_sum(point<F>* sum, const std::vector<affine<F>>& work, const std::vector<uint32_t>& start,
                const std::vector<uint32_t>& length, std::size_t from, uint32_t half) {
  point<F> running, bucket;
  F::setone(&bucket.m_z);
  F::setzero(&bucket.m_t);
  detail::setneutral<F>(&running);
  detail::setneutral<F>(sum);
  for (std::size_t b = from + half; b-- > from;) {
    if (length[b]) {
      F::set(&bucket.m_x, &work[start[b]].x);
      F::set(&bucket.m_y, &work[start[b]].y);
      detail::add<F>(&running, &running, &bucket);
    }
    if (!detail::isinfinity<F>(&running)) detail::add<F>(sum, sum, &running);
  }
}

template <class F>
void buckets(point<F>* rop, const split_terms<F>& terms) {
  const bucket_terms<F> t(terms);
  const std::size_t m = t.bases.size();
  const int c = window_width(m, t.bits), windows = (t.bits + c) / c;
  const uint32_t half = uint32_t{1} << (c - 1);
  std::vector<int32_t> digits(m * windows);
  for (std::size_t e = 0; e < m; ++e) signed_digits(&digits[e * windows], t.magnitudes[e]->magnitude, c, windows);

  // Windows are taken in groups of about 2^12 points or more, so that each
  // round's inversion is shared by many additions.
  const int group = (int)std::min<std::size_t>(windows, 4096 / std::max<std::size_t>(m, 1) + 1);
  std::vector<point<F>> sums(windows);
  std::vector<affine<F>> work;
  std::vector<uint32_t> start, length;
  for (int first = 0; first < windows; first += group) {
    const int count = std::min(group, windows - first);
    fill_buckets<F>(work, start, length, t.bases, digits, windows, first, count, half);
    sum_buckets<F>(work, start, length);
    for (int j = 0; j < count; ++j) window_sum<F>(&sums[first + j], work, start, length, j * half, half);
  }

  // Horner's rule over the windows, c doublings each.
  point<F> result;
  detail::setneutral<F>(&result);
  for (int j = windows; j-- > 0;) {
    for (int s = 0; s < c && !detail::isinfinity<F>(&result); ++s) detail::dbl<F>(&result, &result);
    detail::add<F>(&result, &result, &sums[j]);
  }
  detail::set<F>(rop, &result);
}

}  // namespace detail

}  // namespace kavori

#include "kavori/kit/optate.hpp"

#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/detail/simultaneous_inverse.hpp"
#include "detail/ifma.hpp"
#include "detail/line_dot.hpp"
#include "detail/miller_loop.hpp"
#include "detail/optate_ifma.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// Points of the D-type twist E': y^2 = x^3 + b', b' = 3/xi, map into E(F_p12)
// by (x, y) -> (x w^2, y w^3), w = Z, w^6 = xi. The line through such points,
// evaluated at P = (xP, yP) of E(F_p) and scaled by a factor in F_p2 (which
// the final exponentiation removes), is
//   l = c0 yP + c1 xP w + c2 w^3,
// so in F_p12 = F_p6[Z]/(Z^2 - Y) it is (c2 Y + c1 xP) Z + c0 yP: sparse.

namespace {

// A point of E' in homogeneous projective coordinates: (X/Z, Y/Z).
struct projective_point {
  fp2e_struct x, y, z;
};

// Doubling step, Aranha, Karabina, Longa, Gebotys, Lopez, "Faster explicit
// formulas for computing pairings over ordinary curves" (Eurocrypt 2011,
// eprint 2010/526, Section 4, D-type twist), with the point scaled by 4 so
// that no halving is needed:
//   X3 = 2XY (Y^2 - 9b'Z^2), Y3 = (Y^2 + 9b'Z^2)^2 - 108 b'^2 Z^4,
//   Z3 = 8 Y^3 Z, l = -2YZ yP + 3X^2 xP w + (3b'Z^2 - Y^2) w^3.
// 2XY comes as (X + Y)^2 - X^2 - Y^2 from the squares the step needs anyway:
// 3 F_p2 multiplications (one of them by b'), 7 squarings.
void double_step(fp2e_struct line[3], projective_point& t) {
  fp2e_t xy, b, c, e, f, h, xx, e2;
  fp2e_square(b, &t.y);
  fp2e_square(c, &t.z);
  fp2e_square(xx, &t.x);
  fp2e_add(xy, &t.x, &t.y);
  fp2e_square(xy, xy);
  fp2e_sub(xy, xy, xx);
  fp2e_sub(xy, xy, b);  // 2XY
  fp2e_mul(e, c, &bn_twist_b);
  fp2e_triple(e, e);  // 3b'Z^2
  fp2e_triple(f, e);  // 9b'Z^2
  fp2e_add(h, &t.y, &t.z);
  fp2e_square(h, h);
  fp2e_sub(h, h, b);
  fp2e_sub(h, h, c);  // 2YZ

  fp2e_neg(&line[0], h);
  fp2e_triple(&line[1], xx);
  fp2e_sub(&line[2], e, b);

  fp2e_square(e2, e);
  fp2e_double(e2, e2);
  fp2e_double(e2, e2);
  fp2e_triple(e2, e2);  // 12 (3b'Z^2)^2
  fp2e_sub(&t.x, b, f);
  fp2e_mul(&t.x, &t.x, xy);
  fp2e_add(&t.y, b, f);
  fp2e_square(&t.y, &t.y);
  fp2e_sub(&t.y, &t.y, e2);
  fp2e_mul(&t.z, b, h);
  fp2e_double(&t.z, &t.z);
  fp2e_double(&t.z, &t.z);
}

// Mixed addition step T + Q for affine Q = (xQ, yQ), same paper, with
// theta = Y - yQ Z, lambda = X - xQ Z:
//   X3 = lambda H, Y3 = theta (X lambda^2 - H) - Y lambda^3, Z3 = Z lambda^3,
//   H = lambda^3 + Z theta^2 - 2 X lambda^2,
//   l = lambda yP - theta xP w + (theta xQ - lambda yQ) w^3.
// 11 F_p2 multiplications, 2 squarings.
void add_step(fp2e_struct line[3], projective_point& t, const fp2e_t xq, const fp2e_t yq) {
  fp2e_t theta, lambda, c, d, e, f, g, h, s;
  fp2e_mul(theta, yq, &t.z);
  fp2e_sub(theta, &t.y, theta);
  fp2e_mul(lambda, xq, &t.z);
  fp2e_sub(lambda, &t.x, lambda);
  fp2e_square(c, theta);
  fp2e_square(d, lambda);
  fp2e_mul(e, lambda, d);
  fp2e_mul(f, &t.z, c);
  fp2e_mul(g, &t.x, d);
  fp2e_add(h, e, f);
  fp2e_sub(h, h, g);
  fp2e_sub(h, h, g);

  fp2e_set(&line[0], lambda);
  fp2e_neg(&line[1], theta);
  fp2e_mul(&line[2], theta, xq);
  fp2e_mul(s, lambda, yq);
  fp2e_sub(&line[2], &line[2], s);

  fp2e_mul(&t.x, lambda, h);
  fp2e_sub(g, g, h);
  fp2e_mul(g, theta, g);
  fp2e_mul(s, &t.y, e);
  fp2e_sub(&t.y, g, s);
  fp2e_mul(&t.z, &t.z, e);
}

// A line is evaluated at P divided by yP, a factor in F_p that the final
// exponentiation removes: l / yP = c0 + c1 (xP/yP) w + c2 (1/yP) w^3, that is
// (c2 ys Y + c1 xs) Z + c0 with xs = xP/yP and ys = 1/yP (no point of E has
// yP = 0: its order n is odd). Prepared lines have c0 = 1 (see
// normalize_lines).

// f = l / yP. 4 F_p multiplications.
void line_value(fp12e_t f, const fp2e_struct line[3], const fpe_t xs, const fpe_t ys) {
  fp12e_setzero(f);
  fp2e_mul_fpe(&f->m_a.m_b, &line[2], ys);
  fp2e_mul_fpe(&f->m_a.m_c, &line[1], xs);
  fp2e_set(&f->m_b.m_c, &line[0]);
}

// r = f l / yP (r is not f) for the line l / yP = A Z + B, A = a2 Y + a1
// with a2 = c2 ys, a1 = c1 xs, and B = c0:
//   (fa Z + fb)(A Z + B) = (fa B + fb A) Z + (fb B + fa A Y),
// with, for fb = g2 Y^2 + g1 Y + g0 and fa = f2 Y^2 + f1 Y + f0,
//   fa B + fb A  = (f2 B + g2 a1 + g1 a2) Y^2 + (f1 B + g1 a1 + g0 a2) Y + (f0 B + g0 a1 + g2 xi a2),
//   fb B + fa AY = (g2 B + f1 a1 + f0 a2) Y^2 + (g1 B + f0 a1 + f2 xi a2) Y + (g0 B + f2 xi a1 + f1 xi a2).
// Each of the 12 F_p coefficients is one sum of products of coefficients of
// f and of a1, a2, xi a1, xi a2 and B (schoolbook F_p2 products, the
// subtraction carried by -a1.a and the like) with one reduction:
// detail::line_dot for a prepared line (B = 1, so the coefficient of f is
// added, not multiplied), 48 products, and detail::line_dot3 otherwise, 72.
// Karatsuba over F_p6 and F_p2 needs 30 and 39 products, but its unreduced
// nine-word sums pass through memory: the prepared form measured about 11 %
// faster than it in the 64-pair multi-pairing, the general one level with
// it in the single pairing. 4 F_p multiplications more for a1 and a2.
void mul_line(fp12e_t r, const fp12e_t f, const fp2e_struct line[3], const fpe_t xs, const fpe_t ys) {
  fp2e_t a1, a2, xa1, xa2;
  fp2e_mul_fpe(a1, &line[1], xs);
  fp2e_mul_fpe(a2, &line[2], ys);
  fp2e_mulxi(xa1, a1);
  fp2e_mulxi(xa2, a2);
  const bool prepared = fp2e_isone(&line[0]);
  // For each pair (v, w) of line factors, the y operands of the sums: the
  // coefficient of i of u v + s w + t B from (v.b, v.a, w.b, w.a, B.b, B.a),
  // the constant one from (-v.a, v.b, -w.a, w.b, -B.a, B.b); line_dot reads
  // the first four.
  struct operands {
    fpe_struct i[6], one[6];
  } y[3];
  const fp2e_struct* factors[3][3] = {{a1, a2, &line[0]}, {a1, xa2, &line[0]}, {xa1, xa2, &line[0]}};
  for (int k = 0; k < 3; k++) {
    for (int j = 0; j < (prepared ? 2 : 3); j++) {
      const fp2e_struct* v = factors[k][j];
      y[k].i[2 * j] = v->m_b;
      y[k].i[2 * j + 1] = v->m_a;
      fpe_neg(&y[k].one[2 * j], &v->m_a);
      y[k].one[2 * j + 1] = v->m_b;
    }
  }
  // Each output coefficient: the factors of f of a1 (or xi a1) and of a2 (or
  // xi a2), the pair of line factors, and the factor of B.
  struct term {
    const fp2e_struct *u, *s;
    int pair;
    const fp2e_struct* t;
    fp2e_struct* out;
  };
  const fp6e_struct* fa = &f->m_a;
  const fp6e_struct* fb = &f->m_b;
  const term terms[6] = {
      {&fb->m_a, &fb->m_b, 0, &fa->m_a, &r->m_a.m_a}, {&fb->m_b, &fb->m_c, 0, &fa->m_b, &r->m_a.m_b},
      {&fb->m_c, &fb->m_a, 1, &fa->m_c, &r->m_a.m_c}, {&fa->m_b, &fa->m_c, 0, &fb->m_a, &r->m_b.m_a},
      {&fa->m_c, &fa->m_a, 1, &fb->m_b, &r->m_b.m_b}, {&fa->m_a, &fa->m_b, 2, &fb->m_c, &r->m_b.m_c},
  };
  if (prepared) {
    for (const term& t : terms) {
      detail::line_dot(&t.out->m_a, t.u, t.s, y[t.pair].i, &t.t->m_a);
      detail::line_dot(&t.out->m_b, t.u, t.s, y[t.pair].one, &t.t->m_b);
    }
  } else {
    for (const term& t : terms) {
      detail::line_dot3(&t.out->m_a, t.u, t.s, t.t, y[t.pair].i);
      detail::line_dot3(&t.out->m_b, t.u, t.s, t.t, y[t.pair].one);
    }
  }
}

// F_p2 for detail::invert.
struct f2 {
  using elem = fp2e_struct;
  static constexpr auto mul = fp2e_mul;
  static constexpr auto set = fp2e_set;
  static constexpr auto invert = fp2e_invert;
  static constexpr auto setone = fp2e_setone;
};

// Divides every line by its c0, a factor in F_p2 that the final
// exponentiation removes, so that c0 = 1 and mul_line takes its cheaper
// form; one inversion for all (Montgomery's simultaneous inversion). c0 is
// -2YZ for a doubling, never 0, and X - xQ Z for an addition, 0 only if the
// added points had equal x (a vertical line); such a line would keep its
// general form.
void normalize_lines(optate_prepared_struct* rop) {
  fp2e_struct prefix[OPTATE_MAX_LINES];
  auto c0 = [rop](std::size_t i) -> const fp2e_struct* {
    return fp2e_iszero(&rop->line[i][0]) ? nullptr : &rop->line[i][0];
  };
  detail::invert<f2>(prefix, rop->count, c0, [rop](std::size_t i, const fp2e_struct* c0_inv) {
    fp2e_struct* line = rop->line[i];
    fp2e_mul(&line[1], &line[1], c0_inv);
    fp2e_mul(&line[2], &line[2], c0_inv);
    fp2e_setone(&line[0]);
  });
}

// xs = xP/yP and ys = 1/yP of finite points P = (X, Y, Z) in any Jacobian
// form: xs = X Z / Y, ys = Z^3 / Y, with one inversion for all the Y
// (simultaneous inversion).
std::vector<detail::line_point> coordinates_of(const std::vector<const curvepoint_fp_struct*>& points) {
  const size_t count = points.size();
  std::vector<detail::line_point> result(count);
  fpe_t acc, inv, y_inv, z3;
  fpe_setone(acc);
  for (size_t i = 0; i < count; ++i) {
    fpe_set(&result[i].ys, acc);  // the product of the Y before i
    fpe_mul(acc, acc, &points[i]->m_y);
  }
  fpe_invert(inv, acc);
  for (size_t i = count; i-- > 0;) {
    const curvepoint_fp_struct* p = points[i];
    fpe_mul(y_inv, inv, &result[i].ys);
    fpe_mul(inv, inv, &p->m_y);
    if (fpe_isone(&p->m_z)) {
      fpe_set(&result[i].ys, y_inv);
      fpe_mul(&result[i].xs, &p->m_x, y_inv);
    } else {
      fpe_square(z3, &p->m_z);
      fpe_mul(z3, z3, &p->m_z);
      fpe_mul(&result[i].ys, z3, y_inv);
      fpe_mul(&result[i].xs, &p->m_x, &p->m_z);
      fpe_mul(&result[i].xs, &result[i].xs, y_inv);
    }
  }
  return result;
}

// The accumulator of detail::miller_loop, alternating between two buffers,
// each line product writing the other one.
struct scalar_loop {
  const std::vector<const optate_prepared_struct*>& lines;
  const std::vector<detail::line_point>& at;
  fp12e_t f[2];
  int current = 0;

  void start() { line_value(f[current], lines[0]->line[0], &at[0].xs, &at[0].ys); }
  void multiply(int step, size_t j) {
    mul_line(f[current ^ 1], f[current], lines[j]->line[step], &at[j].xs, &at[j].ys);
    current ^= 1;
  }
  void square() { fp12e_square(f[current], f[current]); }
};

// The points pi(Q) = (conj(x) xi^((p-1)/3), conj(y) xi^((p-1)/2)) and
// -pi^2(Q) = (x xi^((p^2-1)/3), y) of E' (xi^((p^2-1)/2) = -1) close the
// loop: T = [6u + 2]Q, then the lines through T, pi(Q) and T + pi(Q), -pi^2(Q).
// The lines keep the scale the steps give them.
void prepare_lines(optate_prepared_struct* rop, const twistpoint_fp2_t Q) {
  rop->count = 0;
  rop->infinity = fp2e_iszero(&Q->m_z);
  if (rop->infinity) return;
  twistpoint_fp2_t q;
  twistpoint_fp2_set(q, Q);
  twistpoint_fp2_makeaffine(q);
  fp2e_t minus_y;
  fp2e_neg(minus_y, &q->m_y);

  projective_point t = {q->m_x, q->m_y, q->m_z};
  for (int i = bn_naf_6u_plus_2_len - 2; i >= 0; i--) {
    double_step(rop->line[rop->count++], t);
    int digit = bn_naf_6u_plus_2[i];
    if (digit != 0) add_step(rop->line[rop->count++], t, &q->m_x, digit > 0 ? &q->m_y : minus_y);
  }

  fp2e_t x1, y1, x2;
  fp2e_conjugate(x1, &q->m_x);
  fp2e_mul(x1, x1, &bn_xi_p_minus_1_over_3);
  fp2e_conjugate(y1, &q->m_y);
  fp2e_mul(y1, y1, &bn_xi_p_minus_1_over_2);
  fp2e_mul_fpe(x2, &q->m_x, &bn_xi_p2_minus_1_over_3);
  add_step(rop->line[rop->count++], t, x1, y1);
  add_step(rop->line[rop->count++], t, x2, &q->m_y);
}

}  // namespace

void optate_prepare(optate_prepared_struct* rop, const twistpoint_fp2_t Q) {
  prepare_lines(rop, Q);
  normalize_lines(rop);
}

void optate_prepared(fp12e_t rop, const optate_prepared_struct* Q, const curvepoint_fp_t P) {
  const curvepoint_fp_struct* points[1] = {P};
  optate_multi(rop, &Q, points, 1);
}

void optate_multi(fp12e_t rop, const optate_prepared_struct* const Q[], const curvepoint_fp_struct* const P[],
                  size_t k) {
  // The pairs that contribute.
  std::vector<const optate_prepared_struct*> lines;
  std::vector<const curvepoint_fp_struct*> points;
  lines.reserve(k);
  points.reserve(k);
  for (size_t i = 0; i < k; ++i) {
    if (Q[i]->infinity || fpe_iszero(&P[i]->m_z)) continue;
    lines.push_back(Q[i]);
    points.push_back(P[i]);
  }
  if (lines.empty()) {
    fp12e_setone(rop);
    return;
  }
  const std::vector<detail::line_point> at = coordinates_of(points);
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) {
    detail::optate_multi_ifma(rop, lines.data(), at.data(), lines.size());
    return;
  }
#endif
  scalar_loop loop{lines, at, {}, 0};
  detail::miller_loop(loop, lines.size());
  optate_final_exponentiation(rop, loop.f[loop.current]);
}

// One evaluation does not repay normalize_lines (about 1,500 F_p
// multiplications against about 800 saved), so the lines keep their scale
// and mul_line takes its general form.
void optate(fp12e_t rop, const twistpoint_fp2_t Q, const curvepoint_fp_t P) {
  optate_prepared_struct prepared;
  prepare_lines(&prepared, Q);
  optate_prepared(rop, &prepared, P);
}

KAVORI_KIT_END

}  // namespace kavori

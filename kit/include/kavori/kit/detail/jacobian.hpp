// Point arithmetic on a curve y^2 = x^3 + b (a = 0) in Jacobian coordinates
// (x, y, z): the affine point is (x/z^2, y/z^3), z = 0 is the point at
// infinity. One set of formulas serves E over F_p (G1) and E' over F_p2 (G2).
//
// F describes the curve: F::elem is the field element type, F::point the point
// record (members m_x, m_y, m_z, m_t), F::b the curve constant, and F provides
// the field operations add, sub, neg, dbl, triple, mul, square, invert, set,
// setzero, setone, iszero, isone and iseq with the kit's argument order.
//
// Neither E nor E'(F_p2) has a point of order 2 (both group orders are odd), so
// doubling a finite point never meets y = 0.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <utility>

#include "kavori/kit/detail/simultaneous_inverse.hpp"

namespace kavori {

namespace detail {

template <class F>
using elem = typename F::elem;
template <class F>
using point = typename F::point;

template <class F>
int isinfinity(const point<F>* op) {
  return F::iszero(&op->m_z);
}

template <class F>
void setneutral(point<F>* rop) {
  F::setone(&rop->m_x);
  F::setone(&rop->m_y);
  F::setzero(&rop->m_z);
  F::setzero(&rop->m_t);
}

template <class F>
void set(point<F>* rop, const point<F>* op) {
  F::set(&rop->m_x, &op->m_x);
  F::set(&rop->m_y, &op->m_y);
  F::set(&rop->m_z, &op->m_z);
  F::setzero(&rop->m_t);
}

template <class F>
void neg(point<F>* rop, const point<F>* op) {
  F::set(&rop->m_x, &op->m_x);
  F::neg(&rop->m_y, &op->m_y);
  F::set(&rop->m_z, &op->m_z);
  F::setzero(&rop->m_t);
}

// rop = a b - 2 c d. With F::mul_sub_twice, the field's own form, which
// reduces once; else two products (a square where c is d), a doubling and
// a subtraction.
template <class F>
void mul_sub_twice(elem<F>* rop, const elem<F>* a, const elem<F>* b, const elem<F>* c, const elem<F>* d) {
  if constexpr (requires { F::mul_sub_twice(rop, a, b, c, d); }) {
    F::mul_sub_twice(rop, a, b, c, d);
  } else {
    elem<F> t;
    if (c == d)
      F::square(&t, c);
    else
      F::mul(&t, c, d);
    F::dbl(&t, &t);
    F::mul(rop, a, b);
    F::sub(rop, rop, &t);
  }
}

// 2 op by dbl-2009-l (EFD, a = 0) with 4XY^2 taken as X (2Y^2) doubled,
// not as a difference of squares: 3M + 4S and three fewer additions than the
// 2M + 5S form; Y3 = E (D - X3) - 2 (2Y^2)^2 by mul_sub_twice, so that on a
// field with lazy reduction its two products reduce once (6 reductions). If
// same_z is given, it receives op again with the z of 2 op (Meloni's co-Z
// doubling): the scaling by 2Y is (4XY^2, 8Y^4, 2YZ), 4XY^2 and 2YZ as the
// doubling computes them, 8Y^4 by one square more. The point at infinity
// doubles to itself because Z3 = 2 Y1 Z1.
//
// The order is the processor's: one product already keeps the multiplier
// busy, so what counts is that each one's inputs are ready when it issues.
// In a chain of doublings X3 is ready before Y3, so the X side (X^2 and
// E^2) comes first and overlaps the end of the previous Y3, and 2YZ, which
// nothing here waits for, comes late, beside the last product; about 8 %
// faster than the order of the formula (BM_g1_double).
template <class F>
void dbl(point<F>* rop, const point<F>* op, point<F>* same_z = nullptr) {
  elem<F> a, b, d, e, f, z;
  F::square(&a, &op->m_x);
  F::triple(&e, &a);
  F::square(&b, &op->m_y);
  F::dbl(&b, &b);
  F::square(&f, &e);
  F::mul(&d, &op->m_x, &b);
  F::dbl(&d, &d);
  F::sub(&rop->m_x, &f, &d);
  F::sub(&rop->m_x, &rop->m_x, &d);
  F::sub(&f, &d, &rop->m_x);
  // op->m_y is read before rop->m_y is written: rop may alias op.
  F::mul(&z, &op->m_y, &op->m_z);
  mul_sub_twice<F>(&rop->m_y, &e, &f, &b, &b);
  F::dbl(&rop->m_z, &z);
  F::setzero(&rop->m_t);
  if (same_z) {
    F::set(&same_z->m_x, &d);
    F::square(&same_z->m_y, &b);
    F::dbl(&same_z->m_y, &same_z->m_y);
    F::set(&same_z->m_z, &rop->m_z);
    F::setzero(&same_z->m_t);
  }
}

// a + b for a finite and b affine (z = 1): madd-2007-bl with its
// Z3 = (Z1 + H)^2 - Z1Z1 - HH taken as the product 2 Z1 H (8M + 3S, four
// fewer additions, and one operation fewer as the tail squares 2H), and
// Y3 = r (V - X3) - 2 Y1 J by mul_sub_twice. Equal operands (H = 0, r = 0)
// are doubled, opposite ones (H = 0, r != 0) give the point at infinity. rop
// may alias a or b.
//
// Ordered for the processor as the doubling is: Y2 Z1 first (it needs no
// square), I = (2H)^2 as soon as H is known, Z3 late; kept apart from the
// general addition, whose code in between made it about 6 % slower.
template <class F>
void add_mixed(point<F>* rop, const point<F>* a, const point<F>* b) {
  elem<F> z1z1, u2, s2, h, r, i, j, v, x3, z3;
  F::mul(&s2, &b->m_y, &a->m_z);
  F::square(&z1z1, &a->m_z);
  F::mul(&u2, &b->m_x, &z1z1);
  F::mul(&s2, &s2, &z1z1);
  F::sub(&h, &u2, &a->m_x);
  if (F::iszero(&h)) {
    F::sub(&r, &s2, &a->m_y);
    if (F::iszero(&r)) return dbl<F>(rop, a);
    return setneutral<F>(rop);
  }
  // X3 = r^2 - J - 2V, Y3 = r (V - X3) - 2 Y1 J for I = (2H)^2, J = H I,
  // V = X1 I; nothing is written to rop before a and b are read for the
  // last time.
  F::dbl(&i, &h);
  F::square(&i, &i);
  F::sub(&r, &s2, &a->m_y);
  F::dbl(&r, &r);
  F::mul(&j, &h, &i);
  F::mul(&v, &a->m_x, &i);
  F::square(&x3, &r);
  F::sub(&x3, &x3, &j);
  F::sub(&x3, &x3, &v);
  F::sub(&x3, &x3, &v);
  F::sub(&v, &v, &x3);
  F::mul(&z3, &a->m_z, &h);
  mul_sub_twice<F>(&rop->m_y, &r, &v, &a->m_y, &j);
  F::set(&rop->m_x, &x3);
  F::dbl(&rop->m_z, &z3);
  F::setzero(&rop->m_t);
}

// a + b for every pair of points: add_mixed where one operand has z = 1,
// else add-2007-bl (11M + 5S). Equal operands are doubled, opposite ones
// give the point at infinity. rop may alias a or b.
template <class F>
void add(point<F>* rop, const point<F>* a, const point<F>* b) {
  if (isinfinity<F>(a)) return set<F>(rop, b);
  if (isinfinity<F>(b)) return set<F>(rop, a);
  if (F::isone(&a->m_z)) std::swap(a, b);
  if (F::isone(&b->m_z)) return add_mixed<F>(rop, a, b);
  elem<F> z1z1, z2z2, u1, u2, s1, s2, h, r;
  F::square(&z1z1, &a->m_z);
  F::mul(&u2, &b->m_x, &z1z1);
  F::mul(&s2, &b->m_y, &a->m_z);
  F::mul(&s2, &s2, &z1z1);
  F::square(&z2z2, &b->m_z);
  F::mul(&u1, &a->m_x, &z2z2);
  F::mul(&s1, &a->m_y, &b->m_z);
  F::mul(&s1, &s1, &z2z2);
  F::sub(&h, &u2, &u1);
  F::sub(&r, &s2, &s1);
  if (F::iszero(&h)) {
    if (F::iszero(&r)) return dbl<F>(rop, a);
    return setneutral<F>(rop);
  }
  F::dbl(&r, &r);
  // X3 = r^2 - J - 2V, Y3 = r (V - X3) - 2 S1 J for I = (2H)^2, J = H I,
  // V = U1 I, Z3 = ((Z1 + Z2)^2 - Z1Z1 - Z2Z2) H; Z3 first, since a and b
  // are not read after it and rop may alias them.
  elem<F> i, j, v, z3;
  F::add(&z3, &a->m_z, &b->m_z);
  F::square(&z3, &z3);
  F::sub(&z3, &z3, &z1z1);
  F::sub(&z3, &z3, &z2z2);
  F::mul(&z3, &z3, &h);
  F::dbl(&i, &h);
  F::square(&i, &i);
  F::mul(&j, &h, &i);
  F::mul(&v, &u1, &i);
  F::square(&rop->m_x, &r);
  F::sub(&rop->m_x, &rop->m_x, &j);
  F::sub(&rop->m_x, &rop->m_x, &v);
  F::sub(&rop->m_x, &rop->m_x, &v);
  F::sub(&v, &v, &rop->m_x);
  F::mul(&j, &s1, &j);
  F::dbl(&j, &j);
  F::mul(&rop->m_y, &r, &v);
  F::sub(&rop->m_y, &rop->m_y, &j);
  F::set(&rop->m_z, &z3);
  F::setzero(&rop->m_t);
}

// Meloni's co-Z addition (ZADDU, "New point addition formulae for ECC
// applications", WAIFI 2007): for p and q with one z and p != +-q, writes
// sum = p + q and p again, both with the z of the sum, z h for
// h = x_q - x_p, which is written to ratio (4M + 2S). If p = +-q, ratio is
// zero and the rest unspecified. z is neither read nor written, and t of p is
// left as it is.
template <class F>
void zaddu(point<F>* sum, point<F>* p, const point<F>* q, elem<F>* ratio) {
  elem<F> hh, w1, w2, r, a1;
  F::sub(ratio, &q->m_x, &p->m_x);
  F::square(&hh, ratio);
  F::mul(&w1, &p->m_x, &hh);
  F::mul(&w2, &q->m_x, &hh);
  F::sub(&r, &q->m_y, &p->m_y);
  F::sub(&a1, &w2, &w1);
  F::mul(&a1, &p->m_y, &a1);
  F::square(&sum->m_x, &r);
  F::sub(&sum->m_x, &sum->m_x, &w1);
  F::sub(&sum->m_x, &sum->m_x, &w2);
  F::sub(&hh, &w1, &sum->m_x);
  F::mul(&sum->m_y, &r, &hh);
  F::sub(&sum->m_y, &sum->m_y, &a1);
  F::setzero(&sum->m_t);
  F::set(&p->m_x, &w1);
  F::set(&p->m_y, &a1);
}

// (lambda^2 x, lambda^3 y) for every point of pts[0 .. count), the same points
// once z is multiplied by lambda; z itself is not touched (1S + 1M, then 2M
// per point).
template <class F>
void rescale(point<F>* pts, int count, const elem<F>* lambda) {
  elem<F> l2, l3;
  F::square(&l2, lambda);
  F::mul(&l3, &l2, lambda);
  for (int i = 0; i < count; ++i) {
    F::mul(&pts[i].m_x, &pts[i].m_x, &l2);
    F::mul(&pts[i].m_y, &pts[i].m_y, &l3);
  }
}

// The odd multiples op, 3 op, ..., (2 size - 1) op of a finite point op
// (1 <= size <= max_size) with one z and no inversion, by Longa and Miri's
// precomputation ("New composite operations and precomputation scheme for
// elliptic curve cryptosystems over prime fields", PKC 2008): a co-Z
// doubling gives 2 op and op with one z, each co-Z addition of 2 op gives the
// next multiple and 2 op again with the next z, and every earlier entry is
// then scaled to the last z by the product of the later ratios. 1 doubling,
// then (4M + 2S) + (4M + 1S) per further entry.
//
// On return table[i] is (x_i, y_i, 1) and *z the common z: (x_i, y_i) is
// (2i + 1) op on the isomorphic curve y^2 = x^3 + b z^6, on which the
// doubling and the additions above, which never read b, hold as they are.
// Sums of entries computed there are brought back by multiplying their z by
// *z. Returns false if two multiples meet (2 op = +-(2i + 1) op, which needs
// op of order at most 2 size + 1); the table is then unspecified.
template <class F, int max_size>
bool odd_multiples(point<F>* table, elem<F>* z, const point<F>* op, int size) {
  if (size == 1) {
    set<F>(&table[0], op);
    F::set(z, &op->m_z);
    F::setone(&table[0].m_z);
    return true;
  }
  point<F> twice;
  elem<F> ratio[max_size];
  dbl<F>(&twice, op, &table[0]);
  for (int i = 1; i < size; ++i) {
    zaddu<F>(&table[i], &twice, &table[i - 1], &ratio[i]);
    if (F::iszero(&ratio[i])) return false;
  }
  elem<F> later;
  F::set(&later, &ratio[size - 1]);
  for (int i = size - 2; i >= 0; --i) {
    rescale<F>(&table[i], 1, &later);
    if (i > 0) F::mul(&later, &later, &ratio[i]);
  }
  F::mul(z, &twice.m_z, &later);
  for (int i = 0; i < size; ++i) F::setone(&table[i].m_z);
  return true;
}

// (x/z^2, y/z^3, 1): 1I + 3M + 1S. The point at infinity stays as it is.
template <class F>
void makeaffine(point<F>* op) {
  if (isinfinity<F>(op) || F::isone(&op->m_z)) return;
  elem<F> zinv, zinv2;
  F::invert(&zinv, &op->m_z);
  F::square(&zinv2, &zinv);
  F::mul(&op->m_x, &op->m_x, &zinv2);
  F::mul(&zinv2, &zinv2, &zinv);
  F::mul(&op->m_y, &op->m_y, &zinv2);
  F::setone(&op->m_z);
}

// Brings every point of pts[0 .. count) to z = 1 with one inversion
// (Montgomery's simultaneous inversion: 1I + 3(m - 1)M, then 3M + 1S per
// point, for the m points with z not in {0, 1}). Points at infinity and points
// already affine are left as they are. prefix is scratch space for count
// elements.
template <class F>
void makeaffine_all(point<F>* pts, elem<F>* prefix, std::size_t count) {
  auto pending = [pts](std::size_t i) -> const elem<F>* {
    const point<F>* p = &pts[i];
    return !isinfinity<F>(p) && !F::isone(&p->m_z) ? &p->m_z : nullptr;
  };
  detail::invert<F>(prefix, count, pending, [pts](std::size_t i, const elem<F>* zinv) {
    elem<F> zinv2;
    F::square(&zinv2, zinv);
    F::mul(&pts[i].m_x, &pts[i].m_x, &zinv2);
    F::mul(&zinv2, &zinv2, zinv);
    F::mul(&pts[i].m_y, &pts[i].m_y, &zinv2);
    F::setone(&pts[i].m_z);
  });
}

// y^2 = x^3 + b z^6, which holds for every z; the point at infinity is on the
// curve.
template <class F>
int oncurve(const point<F>* op) {
  if (isinfinity<F>(op)) return 1;
  elem<F> lhs, rhs, z6;
  F::square(&lhs, &op->m_y);
  F::square(&z6, &op->m_z);
  F::mul(&rhs, &z6, &op->m_z);
  F::square(&z6, &rhs);
  F::mul(&z6, &z6, &F::b);
  F::square(&rhs, &op->m_x);
  F::mul(&rhs, &rhs, &op->m_x);
  F::add(&rhs, &rhs, &z6);
  return F::iseq(&lhs, &rhs);
}

// a and b are the same point, whatever their z: points at infinity equal each
// other only, whatever their x and y, and finite points are equal exactly
// when X1 Z2^2 = X2 Z1^2 and Y1 Z2^3 = Y2 Z1^3; no inversion, at most 6
// multiplications and 2 squarings.
template <class F>
int iseq(const point<F>* a, const point<F>* b) {
  const int a_infinite = isinfinity<F>(a), b_infinite = isinfinity<F>(b);
  if (a_infinite || b_infinite) return a_infinite && b_infinite;
  elem<F> za2, zb2, u1, u2;
  F::square(&za2, &a->m_z);
  F::square(&zb2, &b->m_z);
  F::mul(&u1, &a->m_x, &zb2);
  F::mul(&u2, &b->m_x, &za2);
  if (!F::iseq(&u1, &u2)) return 0;
  F::mul(&zb2, &zb2, &b->m_z);
  F::mul(&za2, &za2, &a->m_z);
  F::mul(&u1, &a->m_y, &zb2);
  F::mul(&u2, &b->m_y, &za2);
  return F::iseq(&u1, &u2);
}

}  // namespace detail

}  // namespace kavori

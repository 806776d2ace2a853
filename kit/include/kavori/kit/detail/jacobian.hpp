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

// dbl-2009-l (EFD, a = 0): 2M + 5S. The point at infinity doubles to itself
// because Z3 = 2 Y1 Z1.
template <class F>
void dbl(point<F>* rop, const point<F>* op) {
  elem<F> a, b, c, d, e, f;
  F::square(&a, &op->m_x);
  F::square(&b, &op->m_y);
  F::square(&c, &b);
  F::add(&d, &op->m_x, &b);
  F::square(&d, &d);
  F::sub(&d, &d, &a);
  F::sub(&d, &d, &c);
  F::dbl(&d, &d);
  F::triple(&e, &a);
  F::square(&f, &e);
  F::mul(&rop->m_z, &op->m_y, &op->m_z);
  F::dbl(&rop->m_z, &rop->m_z);
  F::sub(&rop->m_x, &f, &d);
  F::sub(&rop->m_x, &rop->m_x, &d);
  F::sub(&d, &d, &rop->m_x);
  F::mul(&rop->m_y, &e, &d);
  F::dbl(&c, &c);
  F::dbl(&c, &c);
  F::dbl(&c, &c);
  F::sub(&rop->m_y, &rop->m_y, &c);
  F::setzero(&rop->m_t);
}

// The common tail of add-2007-bl and madd-2007-bl: given U1 = X1 Z2^2,
// S1 = Y1 Z2^3, H = U2 - U1 and r = 2 (S2 - S1), writes X3 and Y3 (3M + 2S).
template <class F>
void add_tail(point<F>* rop, const elem<F>* u1, const elem<F>* s1, const elem<F>* h, const elem<F>* r) {
  elem<F> i, j, v;
  F::dbl(&i, h);
  F::square(&i, &i);
  F::mul(&j, h, &i);
  F::mul(&v, u1, &i);
  F::square(&rop->m_x, r);
  F::sub(&rop->m_x, &rop->m_x, &j);
  F::sub(&rop->m_x, &rop->m_x, &v);
  F::sub(&rop->m_x, &rop->m_x, &v);
  F::sub(&v, &v, &rop->m_x);
  F::mul(&j, s1, &j);
  F::dbl(&j, &j);
  F::mul(&rop->m_y, r, &v);
  F::sub(&rop->m_y, &rop->m_y, &j);
  F::setzero(&rop->m_t);
}

// a + b for every pair of points. General operands take add-2007-bl
// (11M + 5S); when one operand has z = 1, madd-2007-bl (7M + 4S). Equal
// operands (H = 0, r = 0) are doubled, opposite ones (H = 0, r != 0) give the
// point at infinity. rop may alias a or b.
template <class F>
void add(point<F>* rop, const point<F>* a, const point<F>* b) {
  if (isinfinity<F>(a)) return set<F>(rop, b);
  if (isinfinity<F>(b)) return set<F>(rop, a);
  if (F::isone(&a->m_z) && !F::isone(&b->m_z)) std::swap(a, b);
  const bool mixed = F::isone(&b->m_z);
  elem<F> z1z1, z2z2, u1, u2, s1, s2, h, r;
  F::square(&z1z1, &a->m_z);
  F::mul(&u2, &b->m_x, &z1z1);
  F::mul(&s2, &b->m_y, &a->m_z);
  F::mul(&s2, &s2, &z1z1);
  if (mixed) {
    F::set(&u1, &a->m_x);
    F::set(&s1, &a->m_y);
  } else {
    F::square(&z2z2, &b->m_z);
    F::mul(&u1, &a->m_x, &z2z2);
    F::mul(&s1, &a->m_y, &b->m_z);
    F::mul(&s1, &s1, &z2z2);
  }
  F::sub(&h, &u2, &u1);
  F::sub(&r, &s2, &s1);
  if (F::iszero(&h)) {
    if (F::iszero(&r)) return dbl<F>(rop, a);
    return setneutral<F>(rop);
  }
  F::dbl(&r, &r);
  // Z3 first: a and b are not read again after it, so rop may alias them.
  elem<F> z3;
  if (mixed) {
    F::add(&z3, &a->m_z, &h);
    F::square(&z3, &z3);
    F::sub(&z3, &z3, &z1z1);
    F::square(&z2z2, &h);
    F::sub(&z3, &z3, &z2z2);
  } else {
    F::add(&z3, &a->m_z, &b->m_z);
    F::square(&z3, &z3);
    F::sub(&z3, &z3, &z1z1);
    F::sub(&z3, &z3, &z2z2);
    F::mul(&z3, &z3, &h);
  }
  add_tail<F>(rop, &u1, &s1, &h, &r);
  F::set(&rop->m_z, &z3);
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

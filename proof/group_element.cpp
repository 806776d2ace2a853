/*
 * Gives G1, G2 and GT one additive interface by switching on the group an element holds. In GT,
 * plus is multiplication, minus is conjugation and a multiple is a power. The operators copy the
 * left operand first, so the result already holds the right variant alternative when the library
 * call overwrites it. The affine functions change the stored coordinates and not the element they
 * stand for.
 */
#include "kavori/proof/group_element.hpp"

#include <stdexcept>
#include <vector>

namespace kavori {

namespace {

// Run before the switch in operator+, which reads b as an element of this object's group.
void require_same_group(const GroupElement& a, const GroupElement& b) {
  if (a.group() != b.group()) throw std::invalid_argument("GroupElement: elements of different groups");
}

}  // namespace

GroupElement GroupElement::identity(Group group) {
  switch (group) {
    case Group::g1: {
      curvepoint_fp_struct p;
      curvepoint_fp_setneutral(&p);
      return GroupElement(p);
    }
    case Group::g2: {
      twistpoint_fp2_struct q;
      twistpoint_fp2_setneutral(&q);
      return GroupElement(q);
    }
    case Group::gt:
      break;
  }
  fp12e_struct one;
  fp12e_setone(&one);
  return GroupElement(one);
}

GroupElement GroupElement::generator(Group group) {
  switch (group) {
    case Group::g1:
      return GroupElement(bn_curvegen[0]);
    case Group::g2:
      return GroupElement(bn_twistgen[0]);
    case Group::gt:
      break;
  }
  // GT's generator is the pairing of the other two, computed on first use and then kept;
  // initialisation of a local static is thread-safe.
  static const fp12e_struct pairing = [] {
    fp12e_struct e;
    optate(&e, bn_twistgen, bn_curvegen);
    return e;
  }();
  return GroupElement(pairing);
}

bool GroupElement::is_identity() const {
  switch (group()) {
    case Group::g1:
      // A point at infinity is stored with z = 0, whatever x and y hold.
      return fpe_iszero(&g1().m_z);
    case Group::g2:
      return fp2e_iszero(&g2().m_z);
    case Group::gt:
      break;
  }
  return fp12e_isone(&gt());
}

GroupElement GroupElement::operator+(const GroupElement& b) const {
  require_same_group(*this, b);
  GroupElement r = *this;
  switch (group()) {
    case Group::g1:
      curvepoint_fp_add_vartime(&std::get<curvepoint_fp_struct>(r.value), &g1(), &b.g1());
      break;
    case Group::g2:
      twistpoint_fp2_add_vartime(&std::get<twistpoint_fp2_struct>(r.value), &g2(), &b.g2());
      break;
    case Group::gt:
      fp12e_mul(&std::get<fp12e_struct>(r.value), &gt(), &b.gt());
      break;
  }
  return r;
}

// Goes through operator+, so mixed groups throw here as well.
GroupElement GroupElement::operator-(const GroupElement& b) const { return *this + (-b); }

// In GT, an element of norm 1 over F_p6 has its conjugate as inverse.
GroupElement GroupElement::operator-() const {
  GroupElement r = *this;
  switch (group()) {
    case Group::g1:
      curvepoint_fp_neg(&std::get<curvepoint_fp_struct>(r.value), &g1());
      break;
    case Group::g2:
      twistpoint_fp2_neg(&std::get<twistpoint_fp2_struct>(r.value), &g2());
      break;
    case Group::gt:
      fp12e_conjugate(&std::get<fp12e_struct>(r.value), &gt());
      break;
  }
  return r;
}

GroupElement GroupElement::operator*(const ScalarModN& s) const {
  GroupElement r = *this;
  switch (group()) {
    case Group::g1:
      curvepoint_fp_scalarmult_vartime(&std::get<curvepoint_fp_struct>(r.value), &g1(), s.to_scalar_t());
      break;
    case Group::g2:
      twistpoint_fp2_scalarmult_g2_vartime(&std::get<twistpoint_fp2_struct>(r.value), &g2(), s.to_scalar_t());
      break;
    case Group::gt:
      fp12e_gt_pow_vartime(&std::get<fp12e_struct>(r.value), &gt(), s.to_scalar_t());
      break;
  }
  return r;
}

bool GroupElement::operator==(const GroupElement& b) const {
  // Comparing across groups gives false, where adding across groups throws.
  if (group() != b.group()) return false;
  switch (group()) {
    case Group::g1:
      return curvepoint_fp_iseq(&g1(), &b.g1());
    case Group::g2:
      return twistpoint_fp2_iseq(&g2(), &b.g2());
    case Group::gt:
      break;
  }
  return fp12e_iseq(&gt(), &b.gt());
}

void GroupElement::make_affine() {
  // The identity has z = 0, which has no inverse, so it stays as it is. GT elements match neither
  // branch below.
  if (is_identity()) return;
  if (auto* p = std::get_if<curvepoint_fp_struct>(&value)) {
    if (!fpe_isone(&p->m_z)) curvepoint_fp_makeaffine(p);
  } else if (auto* q = std::get_if<twistpoint_fp2_struct>(&value)) {
    if (!fp2e_isone(&q->m_z)) twistpoint_fp2_makeaffine(q);
  }
}

// Copies the points out by group, so that each group is normalised in one call, then writes them
// back.
void make_affine_all(std::span<GroupElement> elements) {
  std::vector<curvepoint_fp_struct> g1;
  std::vector<twistpoint_fp2_struct> g2;
  for (const GroupElement& e : elements) {
    if (e.group() == Group::g1) g1.push_back(e.g1());
    if (e.group() == Group::g2) g2.push_back(e.g2());
  }
  curvepoint_fp_makeaffine_all(g1.data(), g1.size());
  twistpoint_fp2_makeaffine_all(g2.data(), g2.size());
  // The second pass meets the elements in the same order as the first, so two counters suffice.
  // For G1, G2, G1 the third element takes g1[1]. GT elements advance neither counter.
  std::size_t i1 = 0, i2 = 0;
  for (GroupElement& e : elements) {
    if (e.group() == Group::g1) e = GroupElement(g1[i1++]);
    if (e.group() == Group::g2) e = GroupElement(g2[i2++]);
  }
}

}  // namespace kavori

// GroupElement: an element of G1, G2 or GT as one value type, so that a
// statement can mix equations over the three groups of the pairing (a proof
// of correct decryption in GT, say, ties its witnesses to G1 and G2
// equations of the public key). Written additively in all three groups, as
// bgn writes GT: + is multiplication in F_p12 there and * a power.
//
// G1 and G2 points are Jacobian in any projective form; GT elements are
// fully reduced F_p12 values. A GT element must lie in GT: the constructor
// from an F_p12 value does not check it (the proof reader does).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <span>
#include <variant>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/kit.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

// The three groups of order n.
enum class Group : std::uint8_t { g1 = 1, g2 = 2, gt = 3 };

class GroupElement {
 public:
  // The identity of G1.
  GroupElement() : GroupElement(identity(Group::g1)) {}
  explicit GroupElement(const Curvepoint& p) : value(*p.point()) {}
  explicit GroupElement(const curvepoint_fp_struct& p) : value(p) {}
  explicit GroupElement(const twistpoint_fp2_struct& q) : value(q) {}
  explicit GroupElement(const fp12e_struct& e) : value(e) {}

  static GroupElement identity(Group group);
  // The kit's generators of G1 and G2, and their pairing in GT.
  static GroupElement generator(Group group);

  Group group() const { return static_cast<Group>(value.index() + 1); }
  bool is_identity() const;

  // The kit record of the element; std::bad_variant_access if it lies in
  // another group.
  const curvepoint_fp_struct& g1() const { return std::get<curvepoint_fp_struct>(value); }
  const twistpoint_fp2_struct& g2() const { return std::get<twistpoint_fp2_struct>(value); }
  const fp12e_struct& gt() const { return std::get<fp12e_struct>(value); }
  // A G1 element as bgn's value type; std::bad_variant_access otherwise.
  Curvepoint curvepoint() const { return Curvepoint(&g1()); }

  // The group law; std::invalid_argument for elements of different groups.
  GroupElement operator+(const GroupElement& b) const;
  GroupElement operator-(const GroupElement& b) const;
  GroupElement operator-() const;
  // s times the element (a power in GT).
  GroupElement operator*(const ScalarModN& s) const;

  // Equal values of one group; elements of different groups are unequal.
  bool operator==(const GroupElement& b) const;
  bool operator!=(const GroupElement& b) const { return !(*this == b); }

  // Brings a G1 or G2 point to z = 1 (the identity stays); nothing for GT.
  void make_affine();

 private:
  std::variant<curvepoint_fp_struct, twistpoint_fp2_struct, fp12e_struct> value;
};

// Brings every G1 and G2 element of the list to z = 1, with one field
// inversion per group for all of them (simultaneous inversion).
void make_affine_all(std::span<GroupElement> elements);

}  // namespace kavori

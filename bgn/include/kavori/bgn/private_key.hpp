// BGNPrivateKey: the secret half of a BGN key pair. Eight scalars define the
// projections pi_1 (G1 pairs), pi_2 (G2 pairs) and pi_T (GT quadruples),
// which kill the public subgroup generators and the GT re-randomisers;
// decryption projects a ciphertext and looks the result up in a table of
// multiples of the projected generator, which grows on demand.
//
// Each kind has a DiscreteLogTable (discrete_log_table.hpp): a linear table
// that holds exactly generator*k -> k for k = 0 ... counter and grows by
// walking upward up to the key's linear window (2^16 by default), and beyond
// it a baby-step giant-step search shared by all copies of the key. A
// plaintext above the key's decryption limit (at most 2^32) throws
// DecryptionLimitError; the entries the walk reached stay in the table.
//
// Threads: everything but set, stream input and the two setters may run on
// one key from several threads at once (the tables lock themselves); copies
// are independent, sharing only the immutable fixed-base and baby-step
// tables.
//
// The GT table is keyed by one component of the projection: pi_T(Q)_j is
// E^(x_j y_j) for one element E of GT, so a component whose exponent x_j y_j
// is non-zero mod n determines E and with it the whole projection (when all
// four exponents vanish, pi_T maps everything to the identity and so does
// every component). Decryption thus costs E and one power of it, not four.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/discrete_log_table.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/bgn/detail/gt_power.hpp"

namespace kavori {

// The three ciphertext kinds, each with its own table and counter.
enum class CiphertextKind { curve, twist, gt };

// "CurveBipoint", "TwistBipoint" or "Quadripoint".
const char* ciphertext_kind_name(CiphertextKind kind);

// A ciphertext whose plaintext lies beyond the decryption limit of its kind.
class DecryptionLimitError : public std::range_error {
 public:
  DecryptionLimitError(CiphertextKind kind, std::uint64_t limit);
  CiphertextKind kind() const { return ciphertext_kind; }
  std::uint64_t limit() const { return search_limit; }

 private:
  CiphertextKind ciphertext_kind;
  std::uint64_t search_limit;
};

class BGNPrivateKey {
 public:
  // The search limit of a new key, for each of the three kinds, and the
  // largest limit taken.
  static constexpr std::uint64_t default_decryption_limit = 65536;
  static constexpr std::uint64_t max_decryption_limit = std::uint64_t(1) << 32;
  // The linear window of a new key: plaintexts 0 ... 2^16 are found by the
  // walk and tabulated.
  static constexpr std::uint64_t default_linear_window = 65536;

  // A placeholder: all scalars 0, generators neutral, tables empty.
  BGNPrivateKey() = default;

  // pi_1(C) = (c1*w, d1*w), w = a1*C1 - b1*C0; pi_2 likewise with the second
  // matrix; pi_T(Q)_j = E^(x*y) with
  // E = Q0^(b1 b2) Q1^(-b1 a2) Q2^(-a1 b2) Q3^(a1 a2) and (x, y) running over
  // (c1, c2), (c1, d2), (d1, c2), (d1, d2). pi_T and the GT decrypt take
  // quadripoints whose components lie in GT, as pairings, their products and
  // powers, and stream input guarantee: exponents are reduced modulo n and
  // GT-only exponentiation is used, so other F_p12 values give unspecified
  // results.
  CurveBipoint pi_1(const CurveBipoint& c) const;
  TwistBipoint pi_2(const TwistBipoint& c) const;
  Quadripoint pi_T(const Quadripoint& q) const;

  // The plaintext of c: a lookup once tabulated, otherwise a search from the
  // counter upwards that tabulates every multiple it passes up to the linear
  // window, then baby-step giant-step up to the limit. Throws
  // DecryptionLimitError when the plaintext is not within the limit.
  Scalar decrypt(const CurveBipoint& c);
  Scalar decrypt(const TwistBipoint& c);
  Scalar decrypt(const Quadripoint& c);

  // Stores the scalars, projects pub's generators and resets the three
  // tables to their zero entries.
  void set(const BGNPublicKey& pub, const Scalar& a1, const Scalar& b1, const Scalar& c1, const Scalar& d1,
           const Scalar& a2, const Scalar& b2, const Scalar& c2, const Scalar& d2);

  // The eight secret scalars a1, b1, c1, d1, a2, b2, c2, d2, in that order:
  // the witnesses of proofs of correct decryption.
  std::array<Scalar, 8> get_scalars() const { return {a1, b1, c1, d1, a2, b2, c2, d2}; }

  // The search limit and the linear window: settings of this key, copied
  // with it and kept across stream input, but not part of the stream form. A
  // limit above max_decryption_limit throws std::invalid_argument.
  void set_decryption_limit(std::uint64_t limit);
  std::uint64_t get_decryption_limit() const { return decryption_limit; }
  void set_linear_window(std::uint64_t window) { linear_window = window; }
  std::uint64_t get_linear_window() const { return linear_window; }

  // The rules every key made by key generation satisfies, as far as the key
  // can tell alone: a1, a2 != 0 and a1 d1 - b1 c1 = a2 d2 - b2 c2 = 1 (mod
  // p); curvegen and twistgen are not neutral and lie in the image of their
  // projections (d1 curvegen[0] = c1 curvegen[1], likewise for twistgen);
  // gtgen = pairing(curvegen, twistgen).
  bool is_consistent() const;
  // Whether this key is the other half of pub: its generators are the
  // projections of pub's encryption generators, and the projections kill
  // pub's subgroup generators (then gtgen, the pairing of the projections,
  // is pi_T of pairing(G, H) too).
  bool matches(const BGNPublicKey& pub) const;

  // The largest multiplier tabulated for a kind, and the number of entries.
  Scalar get_max_checked(CiphertextKind kind) const;
  std::size_t get_table_size(CiphertextKind kind) const;

  // One component of pi_T as the key of the GT table, with the operations of
  // the search (the group law of GT written +, powers written *).
  struct GtKey {
    fp12e_struct value;
    GtKey operator+(const GtKey& b) const;
    GtKey operator*(const Scalar& k) const;
    bool operator==(const GtKey& b) const;
  };
  struct GtKeyHash {
    std::size_t operator()(const GtKey& key) const;
  };

  friend std::ostream& operator<<(std::ostream& out, const BGNPrivateKey& key);
  friend std::istream& operator>>(std::istream& in, BGNPrivateKey& key);

 private:
  // The exponents of pi_T, from the eight scalars, and the component that
  // keys the GT table.
  void derive_exponents();
  // E = Q0^(b1 b2) Q1^(-b1 a2) Q2^(-a1 b2) Q3^(a1 a2).
  void fold(fp12e_t e, const Quadripoint& q) const;
  // Component gt_key_component of pi_T(q), and of gtgen.
  GtKey gt_key(const Quadripoint& q) const;
  GtKey gt_key_generator() const;
  // Empties the tables, enters the zero entries and sets the counters to 0.
  void reset_tables();
  // The plaintext found, or DecryptionLimitError for kind.
  Scalar found(std::optional<std::uint64_t> plaintext, CiphertextKind kind) const;

  Scalar a1, b1, c1, d1;
  Scalar a2, b2, c2, d2;
  CurveBipoint curvegen;
  TwistBipoint twistgen;
  Quadripoint gtgen;
  // The tables; each one's top is the counter (curve_max_checked,
  // twist_max_checked, gt_max_checked).
  DiscreteLogTable<CurveBipoint, CurveBipointHash> curve_table;
  DiscreteLogTable<TwistBipoint, TwistBipointHash> twist_table;
  DiscreteLogTable<GtKey, GtKeyHash> gt_table;
  std::uint64_t decryption_limit = default_decryption_limit;
  std::uint64_t linear_window = default_linear_window;
  // Derived from the scalars (mod n): the exponents of E, b1 b2, -b1 a2,
  // -a1 b2, a1 a2, and the four products x y of the components of pi_T.
  std::array<GtExponent, 4> fold_exponents;
  std::array<GtExponent, 4> pair_exponents;
  std::size_t gt_key_component = 0;
};

// The eight scalars a1 ... d2 in decimal, each ended by one space, then
// curvegen, twistgen and gtgen in their byte forms. Tables, counters and the
// decryption limit are not written.
std::ostream& operator<<(std::ostream& out, const BGNPrivateKey& key);
// Reads that form, then resets the tables to their zero entries; the
// decryption limit stays. A malformed stream, or a key read that is not
// is_consistent (a degenerate key would decrypt everything to 0), sets
// failbit and leaves key unchanged. The caller's format flags are restored
// on every path, a thrown stream exception included; likewise for output.
std::istream& operator>>(std::istream& in, BGNPrivateKey& key);

extern template class DiscreteLogTable<BGNPrivateKey::GtKey, BGNPrivateKey::GtKeyHash>;

}  // namespace kavori

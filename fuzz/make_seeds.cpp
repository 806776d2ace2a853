// kavori-fuzz-seeds DIR: writes the seed corpus of every fuzz target into
// DIR/<target>/, made by the library itself: field elements (0, 1, p - 1, p,
// coordinates of the generators), scalars in the forms GNU MP reads, points
// (generator multiples, other Jacobian forms of them, infinity with stray x
// and y, a point off the curve, twist points outside G2), quadripoints
// (pairings, the identity, elements outside GT, cyclotomic ones among
// them), keys (a generated pair and its halves, a degenerate private key, a
// public key with a wrong re-randomiser, halves of two pairs), proofs of the
// proof target's statements (valid, truncated, with a trailing byte), of
// the vote-row and tally targets' statements likewise, honest epoch-half
// proofs, and random operands for the differential targets. The draws are
// seeded, so the corpus is the same on every run except for the generated
// keys and the proofs' nonces.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bgn/detail/print_helpers.hpp"
#include "fuzz/proof_shapes.hpp"
#include "fuzz/protocol_statements.hpp"
#include "fuzz/statement_proofs.hpp"
#include "fuzz/reference.hpp"
#include "fuzz/stream_input.hpp"
#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/pairing.hpp"
#include "tests/proof/epoch_half_instance.hpp"

using namespace kavori;

namespace {

using namespace reference;
using fuzz::written;

class Corpus {
 public:
  explicit Corpus(std::filesystem::path root) : root(std::move(root)) {}

  void add(const std::string& target, const std::string& bytes) {
    const std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / ("seed-" + std::to_string(count++)), std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path root;
  unsigned count = 0;
};

std::mt19937_64 draws(20261222);

mpz_class random_below(const mpz_class& bound) {
  mpz_class x;
  for (int i = 0; i < 4; ++i) x = (x << 64) + mpz_class(std::to_string(draws()));
  return x % bound;
}

std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(draws());
  return bytes;
}

// (l^2 x, l^3 y, l z) of an affine point.
template <class F>
std::string jacobian(const Point<F>& a, const F& l) {
  return bytes(a.x * l * l) + bytes(a.y * l * l * l) + bytes(l);
}

void field_elements(Corpus& corpus) {
  for (const mpz_class& v : {mpz_class(0), mpz_class(1), mpz_class(p() - 1), random_below(p())})
    corpus.add("fpe", bytes(Fp(v)));
  corpus.add("fpe", written(Fpe(&bn_curvegen->m_y)));
  corpus.add("fpe", std::string(32, '\xff'));
  const Fp2 x = from_kit(*bn_twistgen).x;
  corpus.add("fp2e", bytes(x));
  corpus.add("fp2e", bytes(Fp2{Fp(random_below(p())), Fp(random_below(p()))}));
  corpus.add("fp6e", bytes(Fp6{x, x * x, Fp2::one()}));
  fp12e_struct e;
  optate(&e, bn_twistgen, bn_curvegen);
  corpus.add("fp12e", written(Fp12e(&e)));
  corpus.add("fp6e", written(Fp6e(&e.m_a)));
}

void scalars(Corpus& corpus) {
  for (const char* text : {"0", "5 ", "  +17", "-0", "-1", "000123x", "\n\t42\n", "- 7", "", "x1"})
    corpus.add("scalar", text);
  const mpz_class top = mpz_class(1) << 256;
  for (const mpz_class& v : {p(), n(), mpz_class(top - 1), top})
    corpus.add("scalar", v.get_str(10));
}

void points(Corpus& corpus) {
  const Point<Fp> g1 = from_kit(*bn_curvegen);
  const Point<Fp2> g2 = from_kit(*bn_twistgen), outside = twist_point(mpz_class(1));
  const Fp one(1);
  std::vector<std::string> curve, twist;
  for (const mpz_class& k : {mpz_class(1), mpz_class(2), mpz_class(n() - 1), random_below(n())}) {
    curve.push_back(bytes(g1.times(k)));
    curve.push_back(jacobian(g1.times(k), Fp(random_below(p()))));
    twist.push_back(bytes(g2.times(k)));
    twist.push_back(jacobian(g2.times(k), Fp2{Fp(random_below(p())), one}));
  }
  curve.push_back(bytes(Fp(5)) + bytes(Fp(7)) + bytes(Fp()));  // infinity with stray x and y
  curve.push_back(bytes(one) + bytes(Fp(3)) + bytes(one));     // off the curve
  twist.push_back(bytes(Fp2{Fp(5), one}) + bytes(Fp2{one, Fp(7)}) + bytes(Fp2()));
  twist.push_back(bytes(outside));
  for (const std::string& a : curve) corpus.add("curvepoint", a);
  for (std::size_t i = 0; i + 1 < curve.size(); ++i) corpus.add("curve_bipoint", curve[i] + curve[i + 1]);
  for (std::size_t i = 0; i + 1 < twist.size(); ++i) corpus.add("twist_bipoint", twist[i] + twist[i + 1]);
}

void quadripoints(Corpus& corpus) {
  const CurveBipoint c(bn_curvegen, bn_curvegen);
  const TwistBipoint t(bn_twistgen, bn_twistgen);
  corpus.add("quadripoint", written(pairing(c, t)));
  corpus.add("quadripoint", written(pairing(c * Scalar(random_below(n())), t) * Scalar(mpz_class(3))));
  corpus.add("quadripoint", written(Quadripoint()));
  // Outside GT: a random element, and the cyclotomic (conj(x)/x)^(p^2 + 1).
  Fp12 x;
  for (Fp2* c : {&x.b.c0, &x.b.c1, &x.b.c2, &x.a.c0, &x.a.c1, &x.a.c2}) *c = {Fp(random_below(p())), Fp(random_below(p()))};
  const fp12e_struct kx = to_kit(x);
  fp12e_struct inverse, cyclotomic, frobenius;
  fp12e_invert(&inverse, &kx);
  fp12e_conjugate(&cyclotomic, &kx);
  fp12e_mul(&cyclotomic, &cyclotomic, &inverse);
  fp12e_frobenius_p2(&frobenius, &cyclotomic);
  fp12e_mul(&cyclotomic, &cyclotomic, &frobenius);
  const Quadripoint q = pairing(c, t);
  corpus.add("quadripoint", written(Quadripoint(&kx, q[1], q[2], q[3])));
  corpus.add("quadripoint", written(Quadripoint(q[0], q[1], q[2], &cyclotomic)));
}

void keys(Corpus& corpus) {
  const BGN keys, other;
  const std::string pub = written(keys.get_public_key()), priv = written(keys.get_private_key());
  corpus.add("public_key", pub);
  corpus.add("private_key", priv);
  corpus.add("bgn", written(keys));
  corpus.add("bgn", pub + written(other.get_private_key()));
  const std::size_t binary = priv.size() - 192 - 384 - 1536;
  corpus.add("private_key", "0 0 0 0 0 0 0 0 " + priv.substr(binary));
  std::string replaced = pub;
  const BGNPublicKey& key = keys.get_public_key();
  replaced.replace(2 * 192 + 2 * 384, 1536, written(pairing(key.get_bipoint_curvegen(), key.get_bipoint_twistgen())));
  corpus.add("public_key", replaced);
}

// Valid proofs of every statement of the proof target (its first byte picks
// the statement), the same truncated and with a trailing byte, and one
// claimed for the wrong statement.
void proofs(Corpus& corpus) {
  const auto& shapes = fuzz::proof_shapes();
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const std::string proof = std::string(1, static_cast<char>(s)) + fuzz::prove_shape(shapes[s]);
    corpus.add("proof", proof);
    corpus.add("proof", proof.substr(0, proof.size() - 1));
    corpus.add("proof", proof + '\0');
    corpus.add("proof", std::string(1, static_cast<char>((s + 1) % shapes.size())) + proof.substr(1));
  }
  corpus.add("proof", std::string(1, '\0') + "PROOF");
}

// Valid proofs of the statement targets' statements, the same
// truncated, with a trailing byte and with a byte flipped, and the
// placeholder.
void statement_proofs(Corpus& corpus) {
  std::vector<std::pair<std::string, std::string>> proofs = {{"vote_row_proof", fuzz::prove_vote_row_statement()},
                                                             {"tally_proof", fuzz::prove_tally_statement()}};
  for (const fuzz::ProtocolStatement& s : fuzz::protocol_statements()) proofs.emplace_back(s.name, s.prove());
  for (const auto& [name, proof] : proofs) {
    corpus.add(name, proof);
    corpus.add(name, proof.substr(0, proof.size() - 1));
    corpus.add(name, proof + '\0');
    std::string flipped = proof;
    flipped[flipped.size() / 2] ^= 1;
    corpus.add(name, flipped);
    corpus.add(name, "PROOF");
  }
}

void differential(Corpus& corpus) {
  for (int op = 0; op < 25; ++op) corpus.add("tower", std::string(1, static_cast<char>(op)) + random_bytes(25 * 32));
  for (int op = 0; op < 32; ++op) corpus.add("group", std::string(1, static_cast<char>(op)) + random_bytes(3 * 32));
}

// Honest epoch-half proofs of 0 to 2 participants of both halves, behind
// the byte that names their half and size.
void epoch_half_proofs(Corpus& corpus) {
  for (EpochHalf half : {EpochHalf::first, EpochHalf::second})
    for (std::size_t n = 0; n <= 2; ++n) {
      const epoch_half_instance::Instance in = epoch_half_instance::make(n, half);
      const char selector = static_cast<char>((half == EpochHalf::second ? 0x80 : 0) | n);
      corpus.add("epoch_half_proof", selector + in.prove());
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kavori-fuzz-seeds DIR\n";
    return 2;
  }
  Corpus corpus(argv[1]);
  field_elements(corpus);
  scalars(corpus);
  points(corpus);
  quadripoints(corpus);
  keys(corpus);
  proofs(corpus);
  statement_proofs(corpus);
  differential(corpus);
  epoch_half_proofs(corpus);
  return 0;
}

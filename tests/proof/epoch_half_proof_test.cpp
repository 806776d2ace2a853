// The proof of an epoch half over plain lists: honest halves verify, every
// way of moving, dropping, duplicating or altering what a half moves is
// refused, and so is any change to the proof or the statement.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "proof/detail/epoch_half_deviation.hpp"
#include "tests/proof/epoch_half_instance.hpp"

using namespace kavori;
using epoch_half_instance::Instance;

namespace {

const char* name(EpochHalf half) { return half == EpochHalf::first ? "first" : "second"; }

// The parameter is the pair (n, half). The sizes reach down to 0 and 1, so empty lists and a
// matrix of one cell go through the same prover, verifier and parser as the larger ones.
class HonestHalf : public ::testing::TestWithParam<std::tuple<std::size_t, EpochHalf>> {};

TEST_P(HonestHalf, Verifies) {
  const auto [n, half] = GetParam();
  const Instance in = epoch_half_instance::make(n, half);
  const std::string proof = in.prove();
  EXPECT_TRUE(in.verifies(proof));
  EpochHalfProof parsed;
  ASSERT_TRUE(parsed.read(proof, half, n));
  EXPECT_EQ(parsed.write(), proof);
  // The intact bytes of a proof for n do not parse for n + 1, and one byte too many or too few is
  // refused as well: the length has to fit n exactly, with no tail ignored.
  EXPECT_FALSE(parsed.read(proof, half, n + 1));
  EXPECT_FALSE(parsed.read(proof + '\0', half, n));
  EXPECT_FALSE(parsed.read(proof.substr(0, proof.size() - 1), half, n));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HonestHalf,
                         ::testing::Combine(::testing::Values(0, 1, 2, 5, 17),
                                            ::testing::Values(EpochHalf::first, EpochHalf::second)),
                         [](const auto& info) {
                           return std::string(name(std::get<1>(info.param))) + "_" +
                                  std::to_string(std::get<0>(info.param));
                         });

// The honest outputs are the inputs moved by pi, re-keyed by x and
// re-randomised: the algebra the proof states, checked from the plaintexts.
TEST(EpochHalfShuffle, OutputsAreTheInputsMoved) {
  BGN& bgn = epoch_half_instance::key_pair();
  for (EpochHalf half : {EpochHalf::first, EpochHalf::second}) {
    const Instance in = epoch_half_instance::make(5, half);
    // pi maps an output's place to its input's: with pi[0] = 3, output 0 comes from input 3. The
    // loops below index the inputs through pi and the outputs directly.
    const auto& pi = in.witness.permutation;
    const Scalar x = in.witness.exponent.to_scalar();
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(in.out.pseudonyms[i], in.pseudonyms_in[pi[i]] * x);
      // The two checks belong together: equal plaintexts alone would also hold for a ciphertext
      // copied without re-randomisation, and unequal ciphertexts alone for a wrong plaintext.
      EXPECT_EQ(bgn.decrypt(in.out.tallies[i]), bgn.decrypt(in.tallies_in[pi[i]]));
      EXPECT_NE(in.out.tallies[i], in.tallies_in[pi[i]]);
      for (std::size_t k = 0; k < 5; ++k) {
        // One pi moves rows and columns: with pi[0] = 3 and pi[1] = 1, cell (0, 1) comes from (3,
        // 1), so a vote keeps both of its participants.
        EXPECT_EQ(bgn.decrypt(in.out.matrix[i][k]), bgn.decrypt(in.matrix_in[pi[i]][pi[k]]));
        EXPECT_NE(in.out.matrix[i][k], in.matrix_in[pi[i]][pi[k]]);
      }
      if (half == EpochHalf::first) {
        // Scores are plain scalars in the first half, so they are compared directly. Its instance
        // has no key or message parts as inputs; the continue keeps the lines below from indexing
        // empty lists.
        EXPECT_EQ(in.out.scores[i], in.scores_in[pi[i]]);
        continue;
      }
      // K'_i - x K_{pi i} = rho_i P'_i and M'_i - M_{pi i} = rho_i F', one
      // rho_i for both parts.
      const Scalar rho = in.witness.elgamal_randomness[i].to_scalar();
      EXPECT_EQ(in.out.key_parts[i], in.key_parts_in[pi[i]] * x + in.out.pseudonyms[i] * rho);
      EXPECT_EQ(in.out.message_parts[i], in.message_parts_in[pi[i]] + in.message_base * rho);
    }
  }
}

BGNPublicKey public_key() { return epoch_half_instance::key_pair().get_public_key(); }

// n - 1: the multiple that negates a group element (a Scalar of -1 would be
// p - 1, another multiple).
Scalar minus_one() { return (-ScalarModN(1)).to_scalar(); }

// P'_1 - P'_0: what moves a key part from participant 0 towards 1.
Curvepoint towards_second(const Instance& in) { return in.out.pseudonyms[1] + in.out.pseudonyms[0] * minus_one(); }

// Still a permutation, but never pi itself: {3, 1, 4, 0, 2} becomes {1, 3, 4, 0, 2}. Entries 0 and
// 1 are read unchecked, so pi needs at least two.
std::vector<std::size_t> another(const std::vector<std::size_t>& pi) {
  std::vector<std::size_t> other = pi;
  std::swap(other[0], other[1]);
  return other;
}

// V'_ik = V_{rows[i] columns[k]} re-randomised.
void move_matrix(Instance& in, const std::vector<std::size_t>& rows, const std::vector<std::size_t>& columns) {
  // The cells are rebuilt from the inputs without the witness's matrix_randomness, so the witness
  // no longer describes how they were re-randomised, whatever rows and columns are.
  for (std::size_t i = 0; i < in.size(); ++i)
    for (std::size_t k = 0; k < in.size(); ++k)
      in.out.matrix[i][k] = public_key().rerandomize(in.matrix_in[rows[i]][columns[k]]);
}

// Component k of b moved by g, its group's generator; the other component
// kept.
template <class Point>
void move_component(Bipoint<Point>& b, std::size_t k, const Point* g) {
  const Bipoint<Point> none;
  b = b + Bipoint<Point>(k == 0 ? g : none[0], k == 1 ? g : none[1]);
}

// A half that does something else than it states, made by changing an
// honest one's lists (or its witness) before it proves.
struct Cheat {
  const char* name;
  EpochHalf half;
  // Changes the instance in place. List sizes must stay as they are and the witness must keep a
  // permutation, or prove() would throw instead of giving a proof to refuse.
  std::function<void(Instance&)> apply;
};

// The entries use fixed places up to 4, so they need the n = 5 that the test below builds.
const Cheat cheats[] = {
    {"columns moved by another permutation than rows", EpochHalf::first,
     [](Instance& in) { move_matrix(in, in.witness.permutation, another(in.witness.permutation)); }},
    {"rows moved by another permutation than columns", EpochHalf::second,
     [](Instance& in) { move_matrix(in, another(in.witness.permutation), in.witness.permutation); }},
    {"one cell replaced by an encryption of v + 1", EpochHalf::first,
     [](Instance& in) { in.out.matrix[1][2] = in.out.matrix[1][2] + public_key().get_bipoint_curvegen(); }},
    {"one cell replaced by an encryption of v - 1", EpochHalf::second,
     [](Instance& in) {
       in.out.matrix[4][0] = in.out.matrix[4][0] + public_key().get_bipoint_curvegen() * minus_one();
     }},
    {"one cell's first component moved", EpochHalf::first,
     [](Instance& in) { move_component(in.out.matrix[0][4], 0, bn_curvegen); }},
    {"one cell's second component moved", EpochHalf::second,
     [](Instance& in) { move_component(in.out.matrix[3][2], 1, bn_curvegen); }},
    {"one tally's first component moved", EpochHalf::first,
     [](Instance& in) { move_component(in.out.tallies[1], 0, bn_twistgen); }},
    {"one tally's second component moved", EpochHalf::second,
     [](Instance& in) { move_component(in.out.tallies[4], 1, bn_twistgen); }},
    {"two cells of one row swapped", EpochHalf::first,
     [](Instance& in) { std::swap(in.out.matrix[2][1], in.out.matrix[2][3]); }},
    {"two cells of one column swapped", EpochHalf::second,
     [](Instance& in) { std::swap(in.out.matrix[0][1], in.out.matrix[3][1]); }},
    {"the matrix transposed", EpochHalf::first,
     [](Instance& in) {
       // k stays below i so that each pair is swapped once; running over all k would swap every
       // pair twice and restore the matrix.
       for (std::size_t i = 0; i < in.size(); ++i)
         for (std::size_t k = 0; k < i; ++k) std::swap(in.out.matrix[i][k], in.out.matrix[k][i]);
     }},
    {"one row copied over another", EpochHalf::first,
     [](Instance& in) {
       for (std::size_t k = 0; k < in.size(); ++k) in.out.matrix[1][k] = public_key().rerandomize(in.out.matrix[0][k]);
     }},
    {"one pseudonym given another exponent", EpochHalf::first,
     [](Instance& in) {
       in.out.pseudonyms[3] = in.pseudonyms_in[in.witness.permutation[3]] * (in.witness.exponent + ScalarModN(1)).to_scalar();
     }},
    {"two pseudonyms swapped", EpochHalf::second,
     [](Instance& in) { std::swap(in.out.pseudonyms[0], in.out.pseudonyms[4]); }},
    {"the tallies under another permutation", EpochHalf::first,
     [](Instance& in) { std::swap(in.out.tallies[0], in.out.tallies[1]); }},
    {"one tally replaced by an encryption of t + 1", EpochHalf::second,
     [](Instance& in) { in.out.tallies[2] = in.out.tallies[2] + public_key().get_bipoint_twistgen(); }},
    {"one score changed", EpochHalf::first, [](Instance& in) { in.out.scores[4] = in.out.scores[4] + Scalar(mpz_class(1)); }},
    {"the scores under another permutation", EpochHalf::first,
     [](Instance& in) {
       // Five scores drawn from 0 ... 3 must contain an equal pair, and swapping two equal scores
       // would change nothing. Distinct values make the swap show whatever pi is.
       in.scores_in = {Scalar(mpz_class(0)), Scalar(mpz_class(1)), Scalar(mpz_class(2)), Scalar(mpz_class(3)),
                       Scalar(mpz_class(4))};
       const auto other = another(in.witness.permutation);
       for (std::size_t i = 0; i < in.size(); ++i) in.out.scores[i] = in.scores_in[other[i]];
     }},
    {"the key parts with another seed removed", EpochHalf::second,
     [](Instance& in) {
       // The key parts are rebuilt with x + 1 but with the witness's own re-randomisers and the
       // honest pseudonyms, so the exponent is what departs: each key part is off by K_{pi i}.
       const Scalar other = (in.witness.exponent + ScalarModN(1)).to_scalar();
       for (std::size_t i = 0; i < in.size(); ++i)
         in.out.key_parts[i] = in.key_parts_in[in.witness.permutation[i]] * other +
                               in.out.pseudonyms[i] * in.witness.elgamal_randomness[i].to_scalar();
     }},
    {"a seed removed other than the one the link shows", EpochHalf::second,
     [](Instance& in) {
       // The outputs are made again from the changed witness, so pseudonyms and key parts agree
       // with each other on x + 1, while link_base and link_image still show x.
       in.witness.exponent += ScalarModN(1);
       in.out = shuffle_epoch_half(public_key(), in.statement(), in.witness);
     }},
    {"a key part moved towards another participant's pseudonym", EpochHalf::second,
     [](Instance& in) {
       const Scalar delta = ScalarModN::random().to_scalar();
       in.out.key_parts[0] = in.out.key_parts[0] + towards_second(in) * delta;
     }},
    {"a message part re-randomised apart from its key part", EpochHalf::second,
     [](Instance& in) { in.out.message_parts[3] = in.out.message_parts[3] + in.message_base; }},
    {"the ciphertexts under another permutation", EpochHalf::second,
     [](Instance& in) {
       // Both parts move together, so each ciphertext stays whole, but it was re-randomised with
       // the pseudonym of its old place: the pair made with P'_0 now stands beside P'_1.
       std::swap(in.out.key_parts[0], in.out.key_parts[1]);
       std::swap(in.out.message_parts[0], in.out.message_parts[1]);
     }},
};

TEST(EpochHalfCheats, EveryCheatIsRefused) {
  for (const Cheat& cheat : cheats) {
    Instance in = epoch_half_instance::make(5, cheat.half);
    // A proof of the untouched instance must pass first, or the refusal below could come from a
    // broken instance and show nothing about the cheat.
    ASSERT_TRUE(in.verifies(in.prove())) << cheat.name;
    cheat.apply(in);
    // The proof is made again after the change, for the altered statement, so it is not refused
    // merely for belonging to another one.
    EXPECT_FALSE(in.verifies(in.prove())) << cheat.name;
  }
}

// Departures that only a prover which does not follow the honest code can
// make: each is consistent with every equation but the one that guards it.
struct Forgery {
  const char* name;
  EpochHalf half;
  // Changes the lists and returns what the prover must do differently to match them; a Cheat is
  // proved by the honest prover instead.
  std::function<detail::EpochHalfDeviation(Instance&)> apply;
};

const Forgery forgeries[] = {
    // Rows scaled by 2 and 1/2 commit to a matrix whose rows do not sum to
    // one (the product of the committed vector is unchanged): outputs 0 and
    // 1 are their inputs divided by 2 and multiplied by 2.
    {"rows of the committed matrix scaled by 2 and 1/2", EpochHalf::first,
     [](Instance& in) {
       const ScalarModN two(2), half = *ScalarModN(2).inverse(), one(1);
       const std::vector<ScalarModN> scales = {two, half, one, one, one};
       const auto& pi = in.witness.permutation;
       const BGNPublicKey key = public_key();
       for (std::size_t i = 0; i < in.size(); ++i) {
         const ScalarModN inverse = *scales[i].inverse();
         in.out.pseudonyms[i] = in.pseudonyms_in[pi[i]] * (in.witness.exponent * inverse).to_scalar();
         in.out.tallies[i] = key.rerandomize(in.tallies_in[pi[i]] * inverse.to_scalar(),
                                             in.witness.tally_randomness[i].to_scalar());
         // The division is mod n, so an odd score leaves the small range: 3 over 2 becomes (n + 3)
         // / 2.
         in.out.scores[i] = (ScalarModN(in.scores_in[pi[i]]) * inverse).to_scalar();
         // A cell is divided by its row's and its column's scale: (0, 0) by 4 and (0, 2) by 2,
         // while in (0, 1) the 2 and the 1/2 cancel.
         for (std::size_t k = 0; k < in.size(); ++k)
           in.out.matrix[i][k] = key.rerandomize(in.matrix_in[pi[i]][pi[k]] * (inverse * *scales[k].inverse()).to_scalar(),
                                                 in.witness.matrix_randomness[i][k].to_scalar());
       }
       // Only the scales depart here; the empty braces leave the other two members at their
       // defaults. The later forgeries fill the second and the third in the same way.
       return detail::EpochHalfDeviation{scales, {}, {}};
     }},
    // Column weights taken by another permutation than the committed one
    // fit a matrix whose columns moved by it.
    {"column weights from another permutation than the commitment's", EpochHalf::second,
     [](Instance& in) {
       const auto other = another(in.witness.permutation);
       const BGNPublicKey key = public_key();
       // The witness's own randomisers are used, unlike in move_matrix, so the witness still
       // describes the re-randomisation and the column order is what departs.
       for (std::size_t i = 0; i < in.size(); ++i)
         for (std::size_t k = 0; k < in.size(); ++k)
           in.out.matrix[i][k] = key.rerandomize(in.matrix_in[in.witness.permutation[i]][other[k]],
                                                 in.witness.matrix_randomness[i][k].to_scalar());
       return detail::EpochHalfDeviation{{}, other, {}};
     }},
    // Key part 0 moved by delta (P'_1 - P'_0), and e'_0 delta moved from g_0
    // to g_1: the sums of the key and message parts still hold.
    {"a key part moved towards another pseudonym with its re-randomiser", EpochHalf::second,
     [](Instance& in) {
       // Returned to the prover as well as used here, so that it can shift its re-randomisers to
       // match the moved key part.
       const ScalarModN delta = ScalarModN::random();
       in.out.key_parts[0] = in.out.key_parts[0] + towards_second(in) * delta.to_scalar();
       return detail::EpochHalfDeviation{{}, {}, delta};
     }},
};

TEST(EpochHalfForgeries, EveryDepartureIsRefused) {
  for (const Forgery& forgery : forgeries) {
    Instance in = epoch_half_instance::make(5, forgery.half);
    const detail::EpochHalfDeviation deviation = forgery.apply(in);
    // Proved and verified against the same altered statement, so the refusal is not a mismatch of
    // statements.
    EXPECT_FALSE(in.verifies(detail::prove_epoch_half(in.statement(), in.witness, deviation))) << forgery.name;
  }
}

TEST(EpochHalfProofBytes, EveryFlippedByteIsRefused) {
  for (EpochHalf half : {EpochHalf::first, EpochHalf::second}) {
    const Instance in = epoch_half_instance::make(2, half);
    const std::string proof = in.prove();
    ASSERT_TRUE(in.verifies(proof));
    for (std::size_t b = 0; b < proof.size(); ++b) {
      std::string flipped = proof;
      // One bit per byte, at a place that goes round with b: byte 0 flips bit 0, byte 7 bit 7 and
      // byte 10 bit 2 (0x04). A single-bit xor never leaves the byte as it was.
      flipped[b] = static_cast<char>(flipped[b] ^ (1 << (b % 8)));
      EXPECT_FALSE(in.verifies(flipped)) << name(half) << " half, byte " << b;
    }
  }
}

// One element of the statement changed after the proof was made.
struct Change {
  const char* name;
  // How many elements the entry has in this instance; apply gets each index below it. Zero skips
  // the entry, as for a list the half does not use.
  std::function<std::size_t(const Instance&)> count;
  std::function<void(Instance&, std::size_t)> apply;
};

Curvepoint moved(const Curvepoint& p) { return p + Curvepoint(bn_curvegen); }

// The overloads are chosen by the class that declares the list. pseudonyms_in is declared in
// EpochHalfData, so &Instance::pseudonyms_in is a pointer to a member of EpochHalfData and lands
// here; lists of in.out take the other overload.
template <class List>
std::function<std::size_t(const Instance&)> size_of(List EpochHalfData::*list) {
  return [list](const Instance& in) { return (in.*list).size(); };
}
template <class List>
std::function<std::size_t(const Instance&)> size_of(List EpochHalfLists::*list) {
  return [list](const Instance& in) { return (in.out.*list).size(); };
}
std::function<std::size_t(const Instance&)> cells(std::vector<std::vector<CurveBipoint>> EpochHalfData::*m) {
  return [m](const Instance& in) { return (in.*m).size() * (in.*m).size(); };
}
std::function<std::size_t(const Instance&)> once() {
  return [](const Instance&) { return std::size_t{1}; };
}

// Each entry alters one value and keeps the sizes, so a refusal is about the value and not the
// shape of the lists. Entries for fields of the second half alone count 0 in the first.
const Change changes[] = {
    {"epoch", once(), [](Instance& in, std::size_t) { ++in.epoch; }},
    {"server", once(), [](Instance& in, std::size_t) { ++in.server; }},
    {"link base", once(), [](Instance& in, std::size_t) { in.link_base = moved(in.link_base); }},
    {"link image", once(), [](Instance& in, std::size_t) { in.link_image = moved(in.link_image); }},
    {"pseudonym in", size_of(&Instance::pseudonyms_in),
     [](Instance& in, std::size_t i) { in.pseudonyms_in[i] = moved(in.pseudonyms_in[i]); }},
    {"pseudonym out", size_of(&EpochHalfLists::pseudonyms),
     [](Instance& in, std::size_t i) { in.out.pseudonyms[i] = moved(in.out.pseudonyms[i]); }},
    {"tally in", size_of(&Instance::tallies_in),
     [](Instance& in, std::size_t i) { in.tallies_in[i] = in.tallies_in[i] + public_key().get_bipoint_twistgen(); }},
    {"tally out", size_of(&EpochHalfLists::tallies),
     [](Instance& in, std::size_t i) { in.out.tallies[i] = in.out.tallies[i] + public_key().get_bipoint_twistgen(); }},
    {"cell in", cells(&Instance::matrix_in),
     [](Instance& in, std::size_t c) {
       // c counts the cells row by row: with n = 2, c = 2 is row 1, column 0. cell is a reference,
       // so the assignment below changes the matrix itself.
       CurveBipoint& cell = in.matrix_in[c / in.size()][c % in.size()];
       cell = cell + public_key().get_bipoint_curve_subgroup_gen();
     }},
    {"cell out", cells(&Instance::matrix_in),
     [](Instance& in, std::size_t c) {
       CurveBipoint& cell = in.out.matrix[c / in.size()][c % in.size()];
       cell = cell + public_key().get_bipoint_curve_subgroup_gen();
     }},
    {"score in", size_of(&Instance::scores_in),
     [](Instance& in, std::size_t i) { in.scores_in[i] = in.scores_in[i] + Scalar(mpz_class(1)); }},
    {"score out", size_of(&EpochHalfLists::scores),
     [](Instance& in, std::size_t i) { in.out.scores[i] = in.out.scores[i] + Scalar(mpz_class(1)); }},
    // Part of the second half's statement only.
    {"message base", [](const Instance& in) { return std::size_t{in.half == EpochHalf::second}; },
     [](Instance& in, std::size_t) { in.message_base = moved(in.message_base); }},
    {"key part in", size_of(&Instance::key_parts_in),
     [](Instance& in, std::size_t i) { in.key_parts_in[i] = moved(in.key_parts_in[i]); }},
    {"message part in", size_of(&Instance::message_parts_in),
     [](Instance& in, std::size_t i) { in.message_parts_in[i] = moved(in.message_parts_in[i]); }},
    {"key part out", size_of(&EpochHalfLists::key_parts),
     [](Instance& in, std::size_t i) { in.out.key_parts[i] = moved(in.out.key_parts[i]); }},
    {"message part out", size_of(&EpochHalfLists::message_parts),
     [](Instance& in, std::size_t i) { in.out.message_parts[i] = moved(in.out.message_parts[i]); }},
    {"final state", [](const Instance& in) { return std::size_t{in.half == EpochHalf::second}; },
     [](Instance& in, std::size_t) { in.final_state[5] ^= 0x20; }},
};

TEST(EpochHalfStatementElements, EveryChangedElementIsRefused) {
  for (EpochHalf half : {EpochHalf::first, EpochHalf::second}) {
    const Instance honest = epoch_half_instance::make(2, half);
    const std::string proof = honest.prove();
    ASSERT_TRUE(honest.verifies(proof));
    for (const Change& change : changes)
      for (std::size_t i = 0; i < change.count(honest); ++i) {
        // A new copy for each element, so one change at a time stands against the proof. The proof
        // is not made again, which is what separates this test from the cheats above.
        Instance in = honest;
        change.apply(in, i);
        EXPECT_FALSE(in.verifies(proof)) << name(half) << " half, " << change.name << " " << i;
      }
  }
}

TEST(EpochHalfReplay, AProofOfAnotherHalfIsRefused) {
  const Instance first = epoch_half_instance::make(3, EpochHalf::first);
  const Instance second = epoch_half_instance::make(3, EpochHalf::second);
  const Instance other = epoch_half_instance::make(3, EpochHalf::first, 2);
  Instance relabelled = first;
  relabelled.half = EpochHalf::second;
  const std::string proof = first.prove();
  EXPECT_TRUE(first.verifies(proof));
  EXPECT_FALSE(second.verifies(proof));
  EXPECT_FALSE(other.verifies(proof));
  EXPECT_FALSE(relabelled.verifies(proof));
  EXPECT_FALSE(first.verifies(second.prove()));
  EXPECT_FALSE(first.verifies(other.prove()));
  EXPECT_FALSE(first.verifies("PROOF"));
  EXPECT_FALSE(first.verifies(""));
}

TEST(EpochHalfMisuse, AWitnessThatDoesNotFitIsRejected) {
  Instance in = epoch_half_instance::make(3, EpochHalf::first);
  Instance broken = in;
  // One participant now appears twice and another not at all. Both the prover and the shuffle have
  // to notice.
  broken.witness.permutation[0] = broken.witness.permutation[1];
  EXPECT_THROW(broken.prove(), std::invalid_argument);
  EXPECT_THROW(shuffle_epoch_half(public_key(), broken.statement(), broken.witness), std::invalid_argument);
  broken = in;
  broken.witness.matrix_randomness.pop_back();
  EXPECT_THROW(broken.prove(), std::invalid_argument);
  broken = in;
  broken.out.matrix[2].pop_back();
  EXPECT_FALSE(broken.statement().well_formed());
  EXPECT_THROW(broken.prove(), std::invalid_argument);
  // On lists that are not well formed the verifier returns false where the prover throws.
  EXPECT_FALSE(broken.verifies(in.prove()));
  broken = in;
  // Key parts belong to the second half; a first half carrying even one is not well formed.
  broken.out.key_parts.push_back(Curvepoint());
  EXPECT_FALSE(broken.statement().well_formed());
}

}  // namespace

// A proof is a function of its statement and witness (so a half proved where
// its matrices are spread has the bytes of one proved here), and the
// prover's random values follow the seed and the statement: one witness
// proving two statements would otherwise answer two challenges with the same
// nonces and give its witness away.
TEST(EpochHalfProver, DrawsItsRandomnessFromTheSeedAndTheStatement) {
  const Instance in = epoch_half_instance::make(5, EpochHalf::first);
  const std::string proof = in.prove();
  EXPECT_EQ(in.prove(), proof);
  // The first message, u: 5 G1 points after the 16-byte header.
  auto first_message = [](const std::string& p) { return p.substr(16, 5 * 33); };
  // reseeded keeps the statement and changes the seed, later keeps the witness and changes the
  // statement, so each source of the randomness is tested alone.
  Instance reseeded = in, later = in;
  reseeded.witness.seed = ScalarModN::random();
  ++later.epoch;
  for (const Instance* other : {&reseeded, &later}) {
    const std::string p = other->prove();
    // Both proofs hold: the seed is no part of what is proved, and the new epoch is proved as part
    // of its own statement.
    EXPECT_TRUE(other->verifies(p));
    EXPECT_NE(first_message(p), first_message(proof));
  }
}

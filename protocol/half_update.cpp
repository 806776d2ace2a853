/*
 * Turns the two kinds of update proof into bytes and back. No count of scores, points or proofs is
 * written, so a reader must be told the number of participants, and its layout must follow the
 * writer's field for field. Bytes that do not fit give no result, while the shuffle and score
 * proofs inside are passed on unread.
 */
#include "detail/half_update.hpp"

#include "kavori/proof/encoding.hpp"
#include "kavori/proof/epoch_field.hpp"

namespace kavori::detail {

namespace {

constexpr std::string_view kind = "epoch-half-update";
// Magic, version, the name's length and the name, then the two scalars.
constexpr std::size_t prefix = 6 + kind.size() + 2 * ScalarModN::byte_size;

}  // namespace

bool is_half_update(std::string_view proof) { return ProofReader(proof, kind).ok(); }

std::string write_half_update(const HalfUpdate& update) {
  ProofWriter out(kind);
  out.put(epoch_field(static_cast<std::uint64_t>(update.half))).put(epoch_field(update.server));
  if (update.half == EpochHalf::first) {
    out.put(GroupElement(update.generator));
    for (const Scalar& s : update.scores) out.put(ScalarModN(s));
  } else {
    // All key parts go before all message parts. With 3 participants there are 6 points, and
    // ciphertext 1 is made of points 1 and 4.
    std::vector<GroupElement> parts;
    for (const EGCiphertext& c : update.ciphertexts) parts.emplace_back(c.keyPart);
    for (const EGCiphertext& c : update.ciphertexts) parts.emplace_back(c.messagePart);
    out.put(parts);
  }
  return out.bytes() + update.shuffle;
}

std::optional<HalfUpdate> read_half_update(std::string_view proof, std::size_t participants) {
  ProofReader in(proof, kind);
  ScalarModN half, server;
  if (!in.get(half) || !in.get(server)) return std::nullopt;
  const auto h = epoch_from_field(half), j = epoch_from_field(server);
  if (!h || !j || (*h != 1 && *h != 2)) return std::nullopt;
  HalfUpdate update;
  update.half = static_cast<EpochHalf>(*h);
  update.server = static_cast<std::size_t>(*j);
  // Counts the bytes read so far, to find where the shuffle proof begins: 23 for the header, two
  // scalars, then what the half adds. A field added to the writer must be added here too.
  std::size_t size = prefix;
  if (update.half == EpochHalf::first) {
    GroupElement generator;
    std::vector<ScalarModN> scores;
    if (!in.get(Group::g1, generator) || !in.get(participants, scores)) return std::nullopt;
    update.generator = generator.curvepoint();
    for (const ScalarModN& s : scores) update.scores.push_back(s.to_scalar());
    size += g1_encoded_size + participants * ScalarModN::byte_size;
  } else {
    std::vector<GroupElement> parts;
    if (!in.get(Group::g1, 2 * participants, parts)) return std::nullopt;
    for (std::size_t i = 0; i < participants; ++i)
      update.ciphertexts.push_back({parts[i].curvepoint(), parts[participants + i].curvepoint()});
    size += 2 * participants * g1_encoded_size;
  }
  update.shuffle = std::string(proof.substr(size));
  return update;
}

namespace {

constexpr std::string_view scoreKind = "score-update";

}  // namespace

bool is_score_update(std::string_view proof) { return ProofReader(proof, scoreKind).ok(); }

std::string write_score_update(const std::vector<std::string>& scoreProofs) {
  std::string out = ProofWriter(scoreKind).bytes();
  for (const std::string& p : scoreProofs) out += p;
  return out;
}

std::optional<std::vector<std::string>> read_score_update(std::string_view proof, std::size_t participants) {
  const std::size_t header = ProofWriter(scoreKind).bytes().size();
  // Comes before the subtraction, which would wrap around for bytes shorter than the header.
  if (!is_score_update(proof)) return std::nullopt;
  const std::size_t rest = proof.size() - header;
  // With no participants nothing may follow the header, and the remainder by 0 is never taken. For
  // 3 participants, 600 bytes split into 200 each, and 601 are refused.
  if (participants == 0 ? rest != 0 : rest % participants != 0) return std::nullopt;
  std::vector<std::string> proofs;
  const std::size_t size = participants == 0 ? 0 : rest / participants;
  for (std::size_t i = 0; i < participants; ++i) proofs.emplace_back(proof.substr(header + i * size, size));
  return proofs;
}

}  // namespace kavori::detail

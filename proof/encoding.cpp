/*
 * Converts group elements and scalars to fixed-size byte forms and back, and frames proofs with a
 * header. G1 and G2 points are stored as a flag byte and x, with y recovered by a square root,
 * while GT elements are stored in full. The decoders check the range of coordinates and membership
 * of the group, so malformed bytes give nullopt. ProofWriter emits the header and then fields
 * without counts or separators; ProofReader must ask for the same fields in the same order, and
 * its first failure makes the later reads fail too.
 */
#include "kavori/proof/encoding.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>

#include "detail/fp_parity.hpp"
#include "kavori/bgn/quadripoint.hpp"

namespace kavori {

namespace {

// Opens each proof; ProofReader compares these four bytes before the version and the kind.
constexpr std::array<std::uint8_t, 4> magic = {0xB5, 'K', 'Z', 'P'};
// Bit 1 marks a finite point and bit 0 is left for the sign of y, so a finite form cannot start
// with the zero byte of infinity.
constexpr std::uint8_t flag_finite = 0x02;

void write_fp(std::string& out, const fpe_struct& a) {
  std::uint64_t w[4];
  fpe_get_words(w, &a);
  // Word 0 is the least significant, so going down through words and bytes gives big-endian order:
  // the value 1 becomes 31 zero bytes and then 0x01.
  for (int i = 3; i >= 0; --i)
    for (int j = 7; j >= 0; --j) out.push_back(static_cast<char>(w[i] >> (8 * j)));
}

// The element of F_p whose canonical form (32 bytes big-endian below p)
// starts at bytes.
std::optional<fpe_struct> read_fp(const char* bytes) {
  std::uint64_t w[4];
  for (int i = 0; i < 4; ++i) {
    std::uint64_t v = 0;
    // Word 3 comes from bytes 0 to 7 and word 0 from bytes 24 to 31. The cast matters where char
    // is signed: a byte of 0x80 or more would otherwise extend its sign over the higher bits.
    for (int j = 0; j < 8; ++j) v = (v << 8) | static_cast<std::uint8_t>(bytes[(3 - i) * 8 + j]);
    w[i] = v;
  }
  fpe_struct a;
  // Refusing values of p or more keeps a second spelling, x + p, from being read as x.
  if (!fpe_set_words(&a, w)) return std::nullopt;
  return a;
}

// The coefficients of an F_p12 element in stored order.
template <class Fp12>
auto coefficients(Fp12& e) {
  using Fp = std::conditional_t<std::is_const_v<Fp12>, const fpe_struct, fpe_struct>;
  // The writer and decode_gt both walk this order, 2 halves of 3 thirds of 2 coefficients, so a
  // change here changes the format on both sides. The pointers lead into e and are valid only
  // while it lives.
  std::array<Fp*, 12> c{};
  std::size_t k = 0;
  for (auto* half : {&e.m_a, &e.m_b})
    for (auto* third : {&half->m_a, &half->m_b, &half->m_c}) {
      c[k++] = &third->m_a;
      c[k++] = &third->m_b;
    }
  return c;
}

bool fp2_sign(const fp2e_struct& y) {
  // Since p is odd, a nonzero v and p - v have opposite parity (for p = 7, 3 and 4), so this tells
  // y from -y. When m_b is zero it is the same for both, and m_a decides.
  return fpe_iszero(&y.m_b) ? detail::fp_is_odd(y.m_a) : detail::fp_is_odd(y.m_b);
}

// Appends the form of an affine element.
void encode_affine(std::string& out, const GroupElement& e) {
  const std::size_t size = encoded_size(e.group());
  // The GT identity is an ordinary element with coefficients to write, so only the point groups
  // use the all-zero form.
  if (e.is_identity() && e.group() != Group::gt) {
    out.append(size, '\0');
    return;
  }
  switch (e.group()) {
    case Group::g1:
      // Only x and the parity of y are written and z is ignored, hence the need for an affine
      // point.
      out.push_back(static_cast<char>(flag_finite | (detail::fp_is_odd(e.g1().m_y) ? 1 : 0)));
      write_fp(out, e.g1().m_x);
      return;
    case Group::g2:
      out.push_back(static_cast<char>(flag_finite | (fp2_sign(e.g2().m_y) ? 1 : 0)));
      write_fp(out, e.g2().m_x.m_a);
      write_fp(out, e.g2().m_x.m_b);
      return;
    case Group::gt:
      break;
  }
  // Twelve coefficients of 32 bytes, 384 bytes in all.
  for (const fpe_struct* c : coefficients(e.gt())) write_fp(out, *c);
}

// The flag byte of a G1 or G2 form: 0 for infinity (then every other byte is
// 0), else 2 or 3; nullopt for anything else.
enum class Flag { infinity, even, odd };
std::optional<Flag> read_flag(std::string_view bytes) {
  // Reads the first byte unchecked; decode has already matched the length to the group.
  const auto flag = static_cast<std::uint8_t>(bytes[0]);
  if (flag == 0) {
    if (std::any_of(bytes.begin() + 1, bytes.end(), [](char b) { return b != 0; })) return std::nullopt;
    return Flag::infinity;
  }
  if (flag == flag_finite) return Flag::even;
  if (flag == (flag_finite | 1)) return Flag::odd;
  return std::nullopt;
}

std::optional<GroupElement> decode_g1(std::string_view bytes) {
  const auto flag = read_flag(bytes);
  if (!flag) return std::nullopt;
  if (*flag == Flag::infinity) return GroupElement::identity(Group::g1);
  const auto x = read_fp(bytes.data() + 1);
  if (!x) return std::nullopt;
  curvepoint_fp_struct p{};
  p.m_x = *x;
  fpe_t rhs, three;
  // Computes x^3 + 3, which y^2 must equal; 3 is made as one tripled.
  fpe_square(rhs, &p.m_x);
  fpe_mul(rhs, rhs, &p.m_x);
  fpe_setone(three);
  fpe_triple(three, three);
  fpe_add(rhs, rhs, three);
  // No root means that no point has this x. For x = 1 the right side is 4, with roots 2 and p - 2:
  // flag 2 selects the even root 2, flag 3 the odd root p - 2.
  if (!fpe_sqrt(&p.m_y, rhs)) return std::nullopt;
  if (detail::fp_is_odd(p.m_y) != (*flag == Flag::odd)) {
    // Zero is its own negative and even, so an odd flag cannot be met and would be a second form
    // of the same point.
    if (fpe_iszero(&p.m_y)) return std::nullopt;
    fpe_neg(&p.m_y, &p.m_y);
  }
  fpe_setone(&p.m_z);
  // E(F_p) has prime order n: a point on the curve lies in G1.
  if (!curvepoint_fp_oncurve(&p)) return std::nullopt;
  return GroupElement(p);
}

std::optional<GroupElement> decode_g2(std::string_view bytes) {
  const auto flag = read_flag(bytes);
  if (!flag) return std::nullopt;
  if (*flag == Flag::infinity) return GroupElement::identity(Group::g2);
  const auto x1 = read_fp(bytes.data() + 1);
  // Offset 33 is the flag byte plus the 32 bytes of m_a, which encode_affine writes first.
  const auto x0 = read_fp(bytes.data() + 33);
  if (!x1 || !x0) return std::nullopt;
  twistpoint_fp2_struct q{};
  q.m_x.m_a = *x1;
  q.m_x.m_b = *x0;
  fp2e_t rhs;
  fp2e_square(rhs, &q.m_x);
  fp2e_mul(rhs, rhs, &q.m_x);
  fp2e_add(rhs, rhs, &bn_twist_b);
  if (!fp2e_sqrt(&q.m_y, rhs)) return std::nullopt;
  if (fp2_sign(q.m_y) != (*flag == Flag::odd)) {
    if (fp2e_iszero(&q.m_y)) return std::nullopt;
    fp2e_neg(&q.m_y, &q.m_y);
  }
  fp2e_setone(&q.m_z);
  // Unlike G1, the twist has points outside the subgroup of order n, so being on the curve is not
  // enough.
  if (!twistpoint_fp2_oncurve(&q) || !twistpoint_fp2_ingroup(&q)) return std::nullopt;
  return GroupElement(q);
}

std::optional<GroupElement> decode_gt(std::string_view bytes) {
  // Left uninitialised: the loop fills all twelve slots or returns before e is read.
  fp12e_struct e;
  const auto slots = coefficients(e);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const auto c = read_fp(bytes.data() + 32 * k);
    if (!c) return std::nullopt;
    *slots[k] = *c;
  }
  // Twelve coefficients in range need not form an element of GT, so membership is tested
  // separately.
  if (!in_gt(&e)) return std::nullopt;
  return GroupElement(e);
}

}  // namespace

std::size_t encoded_size(Group group) {
  switch (group) {
    case Group::g1:
      return g1_encoded_size;
    case Group::g2:
      return g2_encoded_size;
    case Group::gt:
      break;
  }
  return gt_encoded_size;
}

void encode(std::string& out, const GroupElement& e) {
  // Works on a copy, so the caller's element keeps its own coordinates.
  GroupElement affine = e;
  affine.make_affine();
  encode_affine(out, affine);
}

void encode(std::string& out, std::span<const GroupElement> elements) {
  std::vector<GroupElement> affine(elements.begin(), elements.end());
  // Normalises the copied list in one call; the bytes are those of encoding the elements one by
  // one.
  make_affine_all(affine);
  for (const GroupElement& e : affine) encode_affine(out, e);
}

void encode(std::string& out, const ScalarModN& s) {
  const auto bytes = s.to_bytes();
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<GroupElement> decode(Group group, std::string_view bytes) {
  // The decoders read at fixed offsets without further length checks and rely on this one.
  if (bytes.size() != encoded_size(group)) return std::nullopt;
  switch (group) {
    case Group::g1:
      return decode_g1(bytes);
    case Group::g2:
      return decode_g2(bytes);
    case Group::gt:
      break;
  }
  return decode_gt(bytes);
}

std::optional<ScalarModN> decode_scalar(std::string_view bytes) {
  // Also guards the copy below, which would overrun b if given more bytes.
  if (bytes.size() != ScalarModN::byte_size) return std::nullopt;
  std::array<std::uint8_t, ScalarModN::byte_size> b;
  std::copy(bytes.begin(), bytes.end(), b.begin());
  return ScalarModN::from_bytes(b);
}

ProofWriter::ProofWriter(std::string_view kind) {
  // The length has to fit the header's single length byte.
  if (kind.empty() || kind.size() > 255) throw std::invalid_argument("ProofWriter: a kind has 1 to 255 bytes");
  // The header is magic, version, length and kind: 4 + 1 + 1 + 8 = 14 bytes for a kind of 8
  // characters.
  out.append(magic.begin(), magic.end());
  out.push_back(static_cast<char>(version));
  out.push_back(static_cast<char>(kind.size()));
  out.append(kind);
}

ProofWriter& ProofWriter::put(const GroupElement& e) {
  encode(out, e);
  return *this;
}

// Writes no count, so the reader has to know it from elsewhere, such as the statement.
ProofWriter& ProofWriter::put(std::span<const GroupElement> elements) {
  encode(out, elements);
  return *this;
}

ProofWriter& ProofWriter::put(const ScalarModN& s) {
  encode(out, s);
  return *this;
}

ProofWriter& ProofWriter::put(std::span<const ScalarModN> scalars) {
  for (const ScalarModN& s : scalars) encode(out, s);
  return *this;
}

ProofReader::ProofReader(std::string_view bytes, std::string_view kind) : rest(bytes) {
  // Takes magic, version and kind length as one field; input too short for it leaves good false.
  const auto head = take(magic.size() + 2);
  if (!head) return;
  good = std::equal(magic.begin(), magic.end(), head->begin(),
                    [](std::uint8_t m, char b) { return m == static_cast<std::uint8_t>(b); }) &&
         static_cast<std::uint8_t>((*head)[magic.size()]) == ProofWriter::version &&
         static_cast<std::uint8_t>((*head)[magic.size() + 1]) == kind.size();
  if (!good) return;
  // The length byte already equals kind.size(), so the name is compared over exactly its own
  // bytes.
  const auto name = take(kind.size());
  good = name && *name == kind;
}

std::optional<std::string_view> ProofReader::take(std::size_t size) {
  // Failure sticks: once good is false, even a field that would fit is refused, so a caller may
  // check after several reads. The view returned points into the caller's bytes, which must
  // outlive it.
  if (!good || rest.size() < size) {
    good = false;
    return std::nullopt;
  }
  const std::string_view field = rest.substr(0, size);
  rest.remove_prefix(size);
  return field;
}

bool ProofReader::get(Group group, GroupElement& out) {
  const auto field = take(encoded_size(group));
  if (!field) return false;
  const auto e = decode(group, *field);
  // Assigns false to good and returns it; out is left unchanged.
  if (!e) return good = false;
  out = *e;
  return true;
}

// Dividing instead of multiplying means a huge count cannot overflow: with 100 bytes left and
// 33-byte G1 forms the limit is 3, so a count of 4 is refused. New elements are appended, and
// those read before a failure stay in out.
bool ProofReader::get(Group group, std::size_t count, std::vector<GroupElement>& out) {
  // Refuses a count the remaining bytes cannot hold before reserving for it.
  if (!good || count > rest.size() / encoded_size(group)) return good = false;
  out.reserve(out.size() + count);
  GroupElement e;
  for (std::size_t i = 0; i < count; ++i) {
    if (!get(group, e)) return false;
    out.push_back(e);
  }
  return true;
}

// Checks only that enough bytes remain; the form is handed on undecoded, so a caller that needs a
// valid element must still decode it.
bool ProofReader::get_encoded(Group group, std::string_view& out) {
  const auto field = take(encoded_size(group));
  if (field) out = *field;
  return field.has_value();
}

bool ProofReader::get(ScalarModN& out) {
  const auto field = take(ScalarModN::byte_size);
  if (!field) return false;
  const auto s = decode_scalar(*field);
  // An encoding refused by decode_scalar spoils the reader just as missing bytes do.
  if (!s) return good = false;
  out = *s;
  return true;
}

// Works like the list of group elements; a count of 0 succeeds on a good reader and adds nothing.
bool ProofReader::get(std::size_t count, std::vector<ScalarModN>& out) {
  if (!good || count > rest.size() / ScalarModN::byte_size) return good = false;
  out.reserve(out.size() + count);
  ScalarModN s;
  for (std::size_t i = 0; i < count; ++i) {
    if (!get(s)) return false;
    out.push_back(s);
  }
  return true;
}

}  // namespace kavori

// SentVoteRow: a vote row as a client sends it to the servers: its proof,
// the row (in a row store of any kind) and the sender's pseudonym. A view:
// the caller keeps the three alive while it is used.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <string>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/protocol/vote_row_store.hpp"

namespace kavori {

struct SentVoteRow {
  const std::string& proof;
  const VoteRowStore& votes;
  const Curvepoint& pseudonym;
};

}  // namespace kavori

// TallyDecryptionError: a participant's new score (one column sum of the
// tally) lies beyond the decryption limit of the servers' key. It is the BGN
// DecryptionLimitError of that sum, so callers that catch the BGN error catch
// it too, and it names the participant: when several sums fail, the tally
// reports the lowest position, whatever the thread count.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <string>

#include "kavori/bgn/private_key.hpp"

namespace kavori {

class TallyDecryptionError : public DecryptionLimitError {
 public:
  TallyDecryptionError(const DecryptionLimitError& cause, std::size_t participant);

  // The participant's position in the pseudonym order (the tally's column).
  std::size_t participant() const { return position; }
  const char* what() const noexcept override { return message.c_str(); }

 private:
  std::size_t position;
  std::string message;
};

}  // namespace kavori

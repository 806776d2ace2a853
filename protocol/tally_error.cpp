/*
 * Extends a decryption-limit error with the participant's position, keeping the cause as base and
 * its text as suffix.
 */
#include "kavori/protocol/tally_error.hpp"

namespace kavori {

TallyDecryptionError::TallyDecryptionError(const DecryptionLimitError& cause, std::size_t participant)
    : DecryptionLimitError(cause),
      position(participant),
      message("tally of the participant at position " + std::to_string(participant) + ": " + cause.what()) {}

}  // namespace kavori

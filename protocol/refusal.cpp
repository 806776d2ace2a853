#include "kavori/protocol/refusal.hpp"

#include <iostream>
#include <utility>

namespace kavori {

namespace {

class StandardErrorReporter final : public RefusalReporter {
 public:
  // One write of the whole line, so that lines from several threads do not
  // interleave.
  void refused(const Refusal& refusal) override { std::cerr << (refusal.message + '\n') << std::flush; }
};

}  // namespace

RefusalReporter& standard_error_reporter() {
  static StandardErrorReporter reporter;
  return reporter;
}

void RefusalChannel::refuse(RefusalKind kind, std::string message) {
  last = Refusal{kind, self, std::move(message)};
  (reporter ? *reporter : standard_error_reporter()).refused(*last);
}

}  // namespace kavori

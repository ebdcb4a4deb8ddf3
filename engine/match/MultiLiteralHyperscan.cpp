// Several codes through Hyperscan; Aho-Corasick for codes Hyperscan refuses.
#include "engine/match/AhoCorasick.h"
#include "engine/match/GramFilter.h"
#include "engine/match/Hyperscan.h"
#include "engine/match/MultiLiteral.h"

namespace pagescour {

// Takes codes by reference and hands Create a copy, so the full list is still there for the
// fallback.
std::unique_ptr<CodeMatcher> MakeMultiLiteralMatcher(const std::vector<std::string>& codes) {
  std::unique_ptr<CodeMatcher> matcher = HyperscanMatcher::Create(codes);
  // Null means Create refused the list; Aho-Corasick then takes all the codes, not just the
  // refused one.
  if (!matcher) matcher = std::make_unique<AhoCorasickMatcher>(codes);
  return GramFilterMatcher::Wrap(std::move(matcher));
}

const char* MultiLiteralMatcherName() { return "Hyperscan"; }

}  // namespace pagescour

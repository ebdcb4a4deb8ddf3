// Several codes through the portable Aho-Corasick matcher: Windows, and any build without
// Hyperscan.
#include "engine/match/AhoCorasick.h"
#include "engine/match/GramFilter.h"
#include "engine/match/MultiLiteral.h"

namespace pagescour {

std::unique_ptr<CodeMatcher> MakeMultiLiteralMatcher(const std::vector<std::string>& codes) {
  return GramFilterMatcher::Wrap(std::make_unique<AhoCorasickMatcher>(codes));
}

const char* MultiLiteralMatcherName() { return "Aho-Corasick"; }

}  // namespace pagescour

// Several codes through Vectorscan; Aho-Corasick for codes Vectorscan refuses.
#include "engine/match/AhoCorasick.h"
#include "engine/match/GramFilter.h"
#include "engine/match/MultiLiteral.h"
#include "engine/match/Vectorscan.h"

namespace pagescour {

// The list is copied into Create, which leaves codes intact should a second matcher have to be
// built from it.
std::unique_ptr<CodeMatcher> MakeMultiLiteralMatcher(const std::vector<std::string>& codes) {
  std::unique_ptr<CodeMatcher> matcher = VectorscanMatcher::Create(codes);
  // One refused code moves the whole list to Aho-Corasick; the two never share the codes between
  // them.
  if (!matcher) matcher = std::make_unique<AhoCorasickMatcher>(codes);
  return GramFilterMatcher::Wrap(std::move(matcher));
}

const char* MultiLiteralMatcherName() { return "Vectorscan"; }

}  // namespace pagescour

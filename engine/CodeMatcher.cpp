#include "engine/CodeMatcher.h"

#include "engine/match/CodeSearcher.h"
#include "engine/match/MultiLiteral.h"

namespace pagescour {

// One code keeps the one-code search, exactly as fast as before there were several.
std::unique_ptr<CodeMatcher> MakeMatcher(const std::vector<std::string>& codes) {
  if (codes.size() == 1) return std::make_unique<CodeSearcher>(codes.front());
  return MakeMultiLiteralMatcher(codes);
}

}  // namespace pagescour

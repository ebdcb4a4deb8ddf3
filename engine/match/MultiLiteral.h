#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"

namespace pagescour {

// The matcher for several codes in this build: Hyperscan where it is built in
// (MultiLiteralHyperscan.cpp), Aho-Corasick elsewhere (MultiLiteralPortable.cpp). CMake
// compiles one of the two.
std::unique_ptr<CodeMatcher> MakeMultiLiteralMatcher(const std::vector<std::string>& codes);

// The name of that matcher, for --version and the benchmarks.
const char* MultiLiteralMatcherName();

}  // namespace pagescour

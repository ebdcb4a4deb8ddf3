// Search speed on one 256 MiB buffer of markup with the code only at its very end, so every
// search covers every byte: pagescour's search against glibc's memmem, the standard
// library's Boyer-Moore-Horspool and the plain quadratic loop, all in one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Infection.h"
#include "engine/fs/FileSystem.h"
#include "engine/match/CodeSearcher.h"
#include "tests/support/MemoryFile.h"

namespace {

using pagescour::testing::MemoryFile;

constexpr std::size_t kBufferSize = 256u << 20;

// The usual injected tag starts with '<', the commonest byte of markup, which is what
// makes first-byte scanning slow; the second code starts with a byte markup rarely holds.
constexpr std::array<std::string_view, 2> kCodes = {
    R"(<iframe src="http://cnt.example.net/s/ad.htm" width="0" height="0" )"
    R"(frameborder="0"></iframe>)",
    R"(%u9090%u6858%ucbd3%u7801%u9090%u6858%ucbd3%u7801)"};

// Deterministic markup-like filler that never contains either code.
std::string MakeHaystack(std::string_view code) {
  static constexpr std::array<std::string_view, 16> kWords = {
      "<div class=\"news\">",       "</div>\n",   "<p>",  "</p>", "table ", "width ", "content ",
      "<a href=\"/index.php?id=",   "\">",        "</a>", "<td>", "</td>",  "2021 ",  "title ",
      "<span style=\"color:red\">", "</span>\r\n"};
  std::string text;
  text.reserve(kBufferSize);
  std::uint32_t state = 12345;
  while (text.size() < kBufferSize - code.size()) {
    state = state * 1664525u + 1013904223u;
    text += kWords[(state >> 16) % kWords.size()];
  }
  text.resize(kBufferSize - code.size());
  text += code;
  return text;
}

const std::string& Haystack(std::size_t codeIndex) {
  static std::array<std::string, kCodes.size()> cache;
  if (cache[codeIndex].empty()) cache[codeIndex] = MakeHaystack(kCodes[codeIndex]);
  return cache[codeIndex];
}

std::int64_t Quadratic(std::string_view data, std::string_view code) {
  const std::size_t length = code.size();
  for (std::size_t p = 0; p + length <= data.size(); ++p) {
    std::size_t k = 0;
    while (k < length && data[p + k] == code[k]) ++k;
    if (k == length) return static_cast<std::int64_t>(p);
  }
  return -1;
}

std::int64_t Memmem(std::string_view data, std::string_view code) {
  const void* found = memmem(data.data(), data.size(), code.data(), code.size());
  return found == nullptr ? -1 : static_cast<const char*>(found) - data.data();
}

std::int64_t Horspool(std::string_view data, std::string_view code) {
  auto found = std::search(data.begin(), data.end(),
                           std::boyer_moore_horspool_searcher(code.begin(), code.end()));
  return found == data.end() ? -1 : found - data.begin();
}

std::int64_t Pagescour(std::string_view data, std::string_view code) {
  MemoryFile file(data);
  pagescour::Scratch scratch;
  return pagescour::SearchPage(file, pagescour::CodeSearcher(code), scratch).FoundAt();
}

template <std::int64_t (*Search)(std::string_view, std::string_view)>
void Run(benchmark::State& state) {
  const auto codeIndex = static_cast<std::size_t>(state.range(0));
  const std::string_view code = kCodes[codeIndex];
  const std::string& data = Haystack(codeIndex);
  const auto expected = static_cast<std::int64_t>(data.size() - code.size());
  for (auto _ : state) {
    std::int64_t at = Search(data, code);
    benchmark::DoNotOptimize(at);
    if (at != expected) {
      state.SkipWithError("wrong offset");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.SetLabel(codeIndex == 0 ? "iframe tag" : "rare first byte");
}

void Codes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(Run<Pagescour>)->Name("pagescour_FindCodeIn")->Apply(Codes);
BENCHMARK(Run<Memmem>)->Name("glibc_memmem")->Apply(Codes);
BENCHMARK(Run<Horspool>)->Name("std_boyer_moore_horspool")->Apply(Codes);
BENCHMARK(Run<Quadratic>)->Name("plain_quadratic")->Apply(Codes);

BENCHMARK_MAIN();

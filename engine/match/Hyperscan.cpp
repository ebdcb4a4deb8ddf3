/*
 * Searches for several codes with a Hyperscan database compiled once and shared by all searches.
 * Create checks and compiles the codes, and returns null when it cannot, so the caller must be
 * ready to use another matcher. Each search gets its working memory from the caller's Scratch
 * through SpaceIn, then runs hs_scan with a callback that turns match ends into starts. The
 * callback's return value controls the scan: nonzero ends it early.
 */
#include "engine/match/Hyperscan.h"

#include <hs/hs.h>

#include <algorithm>
#include <new>

#include "engine/Scratch.h"

namespace pagescour {

// One thread's Hyperscan scratch space, grown to fit every database the thread searches with.
struct HyperscanMatcher::ThreadSpace final : MatcherScratch {
  // Also runs when no space was ever allocated; hs_free_scratch accepts null.
  ~ThreadSpace() override { hs_free_scratch(space); }
  hs_scratch_t* space = nullptr;
  const hs_database_t* sizedFor = nullptr;
};

std::unique_ptr<HyperscanMatcher> HyperscanMatcher::Create(std::vector<std::string> codes) {
  std::vector<const char*> literals;
  std::vector<std::size_t> lengths;
  std::vector<unsigned> flags(codes.size(), 0);
  std::vector<unsigned> ids;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Hyperscan counts a buffer's bytes in 32 bits; a piece holds up to two codes' worth.
    if (codes[i].empty() || codes[i].size() > MaximumCodeLength) return nullptr;
    literals.push_back(codes[i].data());
    lengths.push_back(codes[i].size());
    // The id is the code's index, which lets the callbacks look up its length and name it to the
    // sink.
    ids.push_back(static_cast<unsigned>(i));
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  // Lengths are passed explicitly, so a code may contain zero bytes. The pointers lead into codes,
  // which is therefore moved only after compiling.
  if (hs_compile_lit_multi(literals.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned>(codes.size()), HS_MODE_BLOCK, nullptr, &database,
                           &error) != HS_SUCCESS) {
    hs_free_compile_error(error);
    return nullptr;
  }
  return std::unique_ptr<HyperscanMatcher>(new HyperscanMatcher(std::move(codes), database));
}

// Takes ownership of the database, which the destructor frees.
HyperscanMatcher::HyperscanMatcher(std::vector<std::string> codes, hs_database* database)
    : codes_(std::move(codes)), database_(database) {
  for (const std::string& code : codes_) longest_ = std::max(longest_, code.size());
}

HyperscanMatcher::~HyperscanMatcher() { hs_free_database(database_); }

HyperscanMatcher::ThreadSpace* HyperscanMatcher::SpaceIn(Scratch& scratch) const {
  std::unique_ptr<MatcherScratch>& slot = scratch.ForMatcher();
  auto* space = dynamic_cast<ThreadSpace*>(slot.get());
  // Either the slot is empty or it holds another kind of matcher's scratch, which this assignment
  // destroys.
  if (space == nullptr) {
    slot = std::make_unique<ThreadSpace>();
    space = static_cast<ThreadSpace*>(slot.get());
  }
  // hs_alloc_scratch enlarges an existing space when the database needs more, so one space serves
  // several databases in turn. Remembering the last one spares the call on repeated searches, and
  // sizedFor is set after success so that a failed attempt is not taken for a fitting space.
  if (space->sizedFor != database_) {
    // Only memory can run out here: the search fails as a read that ran out of it would.
    if (hs_alloc_scratch(database_, &space->space) != HS_SUCCESS) throw std::bad_alloc();
    space->sizedFor = database_;
  }
  return space;
}

namespace {

struct AnyMatch {
  const std::vector<std::string>* codes;
  std::int64_t at = -1;
};

int OnAnyMatch(unsigned int id, unsigned long long, unsigned long long to, unsigned int,
               void* context) {
  auto& match = *static_cast<AnyMatch*>(context);
  // No start-of-match flag is compiled in, so the start is worked out from the end: a 5-byte code
  // ending at 20 starts at 15.
  match.at = static_cast<std::int64_t>(to - (*match.codes)[id].size());
  return 1;  // stop
}

struct EachMatch {
  const std::vector<std::string>* codes;
  std::size_t seen;
  MatchSink* sink;
  bool stopped = false;
};

int OnEachMatch(unsigned int id, unsigned long long, unsigned long long to, unsigned int,
                void* context) {
  auto& match = *static_cast<EachMatch*>(context);
  if (to <= match.seen) return 0;  // found with the last piece already
  if (match.sink->Found(id, static_cast<std::size_t>(to - (*match.codes)[id].size()))) return 0;
  // Tells FindEach that the sink ended the scan, as opposed to the data running out.
  match.stopped = true;
  return 1;
}

}  // namespace

std::int64_t HyperscanMatcher::FindAny(const char* data, std::size_t size, Scratch& scratch) const {
  if (size == 0) return -1;
  ThreadSpace* space = SpaceIn(scratch);
  AnyMatch match{&codes_};
  // The status is not needed: at keeps its initial -1 unless the callback ran.
  hs_scan(database_, data, static_cast<unsigned>(size), 0, space->space, &OnAnyMatch, &match);
  return match.at;
}

bool HyperscanMatcher::FindEach(const char* data, std::size_t size, std::size_t seen,
                                MatchSink& sink, Scratch& scratch) const {
  if (size == 0) return true;
  ThreadSpace* space = SpaceIn(scratch);
  // seen travels with the context because Hyperscan reports every match in the piece; the callback
  // drops those ending at or before it.
  EachMatch match{&codes_, seen, &sink};
  hs_scan(database_, data, static_cast<unsigned>(size), 0, space->space, &OnEachMatch, &match);
  return !match.stopped;
}

}  // namespace pagescour

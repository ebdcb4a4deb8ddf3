/*
 * Searches data for several codes in one forward pass. Build, run once from the constructor,
 * numbers the distinct prefix bytes as classes, grows a trie of the prefixes and turns it into the
 * table next_. Run walks that table byte by byte and, where a prefix ends, compares the rest of a
 * longer code. FindAny and FindEach both go through Run and differ in what they do with an
 * occurrence. Occurrences come in the order their prefixes end, so FindAny's answer need not be
 * the leftmost.
 */
#include "engine/match/AhoCorasick.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace pagescour {

AhoCorasickMatcher::AhoCorasickMatcher(std::vector<std::string> codes) : codes_(std::move(codes)) {
  for (const std::string& code : codes_) longest_ = std::max(longest_, code.size());
  Build();
}

// The trie of the prefixes, then the failure links breadth first, folded into a full
// transition table so that the scan never follows a link.
void AhoCorasickMatcher::Build() {
  bool used[256] = {};
  for (const std::string& code : codes_) {
    for (std::size_t i = 0; i < std::min(code.size(), PrefixLength); ++i) {
      used[static_cast<unsigned char>(code[i])] = true;
    }
  }
  // Numbers start at 1 because class 0 is left to the bytes in no prefix. If all 256 bytes are
  // used, the last number wraps to 0, which no other byte then holds.
  for (int byte = 0; byte < 256; ++byte) {
    if (used[byte]) classOf_[byte] = static_cast<std::uint8_t>(classCount_++);
  }
  const std::size_t classes = classCount_;
  // 0 stands for "no edge" while the trie is built: no edge leads back to the root.
  std::vector<std::uint32_t> trie(classes, 0);
  hits_.assign(1, {});
  for (std::uint32_t index = 0; index < codes_.size(); ++index) {
    const std::string& code = codes_[index];
    if (code.empty()) continue;
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < std::min(code.size(), PrefixLength); ++i) {
      // An index rather than a reference, so it stays valid when the resize below moves the trie.
      const std::size_t edge = state * classes + classOf_[static_cast<unsigned char>(code[i])];
      if (trie[edge] == 0) {
        trie[edge] = static_cast<std::uint32_t>(hits_.size());
        hits_.emplace_back();
        trie.resize(hits_.size() * classes, 0);
      }
      state = trie[edge];
    }
    hits_[state].push_back(index);
  }
  const std::size_t states = hits_.size();
  next_.assign(states * classes, 0);
  std::vector<std::uint32_t> failure(states, 0);
  std::deque<std::uint32_t> queue;
  for (std::size_t c = 0; c < classes; ++c) {
    if (const std::uint32_t child = trie[c]; child != 0) {
      next_[c] = child;
      queue.push_back(child);
    }
  }
  while (!queue.empty()) {
    const std::uint32_t state = queue.front();
    queue.pop_front();
    // The failure state is shallower, so breadth-first order has already completed its hits and
    // its row of next_. With codes ab and b, the state for ab fails to the state for b, and its
    // hits become both codes.
    const std::vector<std::uint32_t>& inherited = hits_[failure[state]];
    hits_[state].insert(hits_[state].end(), inherited.begin(), inherited.end());
    for (std::size_t c = 0; c < classes; ++c) {
      const std::uint32_t child = trie[state * classes + c];
      const std::uint32_t fallback = next_[failure[state] * classes + c];
      if (child == 0) {
        next_[state * classes + c] = fallback;
      } else {
        next_[state * classes + c] = child;
        failure[child] = fallback;
        queue.push_back(child);
      }
    }
  }
  // The bit goes in last: the loop above uses entries of next_ as plain state numbers.
  for (std::uint32_t& target : next_) {
    if (!hits_[target].empty()) target |= HitBit;
  }
}

template <typename Found>
bool AhoCorasickMatcher::Run(const char* data, std::size_t size, std::size_t seen,
                             Found&& found) const {
  const std::size_t classes = classCount_;
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < size; ++i) {
    state = next_[(state & ~HitBit) * classes + classOf_[static_cast<unsigned char>(data[i])]];
    if ((state & HitBit) == 0) continue;
    for (const std::uint32_t index : hits_[state & ~HitBit]) {
      const std::string& code = codes_[index];
      // The prefix ends at i, so the subtraction cannot go below 0. Checking end first keeps
      // memcmp inside the data. With seen 10, a three-byte code at 7 is skipped and one at 8 is
      // reported.
      const std::size_t start = i + 1 - std::min(code.size(), PrefixLength);
      const std::size_t end = start + code.size();
      if (end <= seen || end > size) continue;
      if (code.size() > PrefixLength &&
          std::memcmp(data + start + PrefixLength, code.data() + PrefixLength,
                      code.size() - PrefixLength) != 0) {
        continue;
      }
      if (!found(index, start)) return false;
    }
  }
  return true;
}

std::int64_t AhoCorasickMatcher::FindAny(const char* data, std::size_t size, Scratch&) const {
  std::int64_t at = -1;
  Run(data, size, 0, [&at](std::size_t, std::size_t start) {
    at = static_cast<std::int64_t>(start);
    return false;
  });
  return at;
}

bool AhoCorasickMatcher::FindEach(const char* data, std::size_t size, std::size_t seen,
                                  MatchSink& sink, Scratch&) const {
  return Run(data, size, seen,
             [&sink](std::size_t code, std::size_t start) { return sink.Found(code, start); });
}

}  // namespace pagescour

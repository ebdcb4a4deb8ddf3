#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pagescour {

// How often a byte turns up in web pages, roughly: the rarer the anchor bytes, the fewer
// candidates need a full compare. A table, since a code of megabytes asks it for every byte.
constexpr std::array<unsigned char, 256> MakeCommonnessTable() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char value = 20;
    if (byte < 0x20 || byte >= 0x80) value = 10;
    if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) value = 30;
    if (byte >= 'a' && byte <= 'z') value = 60;
    table[static_cast<std::size_t>(byte)] = value;
  }
  for (char c : std::string_view("<>\"=/\n\t\r")) table[static_cast<unsigned char>(c)] = 80;
  for (char c : std::string_view(" etaoinsr")) table[static_cast<unsigned char>(c)] = 100;
  return table;
}
inline constexpr std::array<unsigned char, 256> Commonness = MakeCommonnessTable();

}  // namespace pagescour

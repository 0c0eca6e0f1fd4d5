// The addresses outside this system: pages the built pages link or post to that the rest of the
// site would provide. One table holds them; the host answers each with its outside page, and
// the README's table of outside addresses is this table (OutsideAddressTable writes it, a test
// holds the README to it). Immutable data; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// One row of the table: the addresses (as the pages write them; one ending in "/" stands for
// everything under it) and what they would be.
struct OutsideAddressRow {
  std::vector<std::string_view> addresses;
  std::string_view what;
};

// The rows, in the order the README shows them.
const std::vector<OutsideAddressRow>& OutsideAddressRows();

// Every address of the rows, in lower case (the form IsOutsidePath compares).
const std::vector<std::string>& OutsidePaths();
// True when the lower-case site path `lower_path` is one of the outside addresses or under one
// of the outside folders.
bool IsOutsidePath(std::string_view lower_path);

// The rows as the README's Markdown table ("| address | what it would be |", its rule line,
// then one line per row with each address in backticks), every line ending in "\n".
std::string OutsideAddressTable();

}  // namespace qv::host

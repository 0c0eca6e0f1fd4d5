// The demo product list page (sortid=2, typeid=21, typeid2=211, as bench/http/pages.sh asks for
// it) run through the page-test harness a given number of times, for a profiler: run it under
//   valgrind --tool=callgrind --toggle-collect='*RunPages*' build/release/bench/productlist_profile 200
// and divide the collected instructions by the count. One warm-up request runs outside RunPages
// (it prepares the statements and reads the templates). Prints the time per page as well.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/harness.h"

namespace {

constexpr std::string_view kList = "Quelvarin.Class566";
constexpr std::string_view kQuery = "sortid=2&typeid=21&typeid2=211";

// Runs the page `count` times; returns the bytes written by the last run.
[[gnu::noinline]] size_t RunPages(qv::frame::testing::PageHarness& h, int count) {
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    h.Query(std::string(kQuery));
    h.Run(kList);
    bytes = h.Body().size();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  if (count < 1) {
    std::fprintf(stderr, "usage: productlist_profile [runs]\n");
    return 2;
  }
  qv::frame::testing::PageHarness h;
  h.Query(std::string(kQuery));
  h.Run(kList);
  const std::string first = h.Body();
  if (first.find("当前显示第") == std::string::npos || !h.ErrorLog().empty()) {
    std::fprintf(stderr, "the product list is not the expected page\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const size_t bytes = RunPages(h, count);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (bytes != first.size()) {
    std::fprintf(stderr, "the page changed between runs\n");
    return 1;
  }
  std::printf("%d product list pages of %zu bytes: %.3f ms a page\n", count, bytes, took.count() / count);
  return 0;
}

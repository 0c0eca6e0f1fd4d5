// The disk-space page (Class259, /admin/admin_spacesee.asp) on a site of 100,000 files, run as
// a host runs it (prologue, check, the bar and size of every listed folder, the total, the
// footer), beside one walk of the site's root by the file-system object. The page measures
// the root once per bar and once for the total, and each listed folder twice. Prints both and
// their ratio (target: within 20x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "admin/maintenance_site.h"
#include "bench/collector.h"
#include "platform/fso/fso.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;
constexpr int kPerFolder = 500;
constexpr std::string_view kPage = "Quelvarin.Class259";

struct World {
  qv::frame::testing::PageHarness harness;  // SQLite, schema and demo data

  // The files go into subfolders of the listed folders and of one folder that is not listed,
  // 500 to a folder, each a few hundred bytes.
  World() {
    std::vector<std::string> tops;
    for (std::string_view f : qv::pages::SpaceFolders()) tops.emplace_back(f.substr(3));
    tops.emplace_back("unlisted");
    const std::string body(300, 'x');
    for (int n = 0; n < kFiles; ++n) {
      const int folder = n / kPerFolder;
      const fs::path dir = harness.SiteRoot() / tops[folder % tops.size()] / ("d" + std::to_string(folder));
      if (n % kPerFolder == 0) fs::create_directories(dir);
      std::ofstream(dir / ("f" + std::to_string(n) + ".jpg"), std::ios::binary) << body;
    }
    harness.AdminLogin("admin", {"141"});
  }

  size_t RunPage() {
    harness.Run(kPage);
    return harness.Body().size();
  }

  int64_t WalkRoot() {
    return qv::fso::FileSystemObject(harness.SiteRoot()).GetFolder(harness.SiteRoot().string())->Size();
  }
};

World* world = nullptr;

void BM_DiskSpacePage(benchmark::State& state) {
  qv::bench::TimePage(state, [&] { return world->RunPage(); });
}
BENCHMARK(BM_DiskSpacePage)->Unit(benchmark::kMillisecond);

void BM_OneWalkOfTheRoot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(world->WalkRoot());
}
BENCHMARK(BM_OneWalkOfTheRoot)->Unit(benchmark::kMillisecond);

using qv::bench::Collector;
using qv::bench::Find;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World w;
  world = &w;
  // The page must measure every folder before it is timed.
  w.RunPage();
  const std::string body = w.harness.Body();
  if (body.find("<font face=verdana>") == std::string::npos || !w.harness.ErrorLog().empty()) {
    std::fprintf(stderr, "the disk-space page did not measure the site\n");
    return 1;
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double page = Find(collector.times, "BM_DiskSpacePage");
  const double walk = Find(collector.times, "BM_OneWalkOfTheRoot");
  if (page > 0 && walk > 0) {
    std::printf("\ndisk-space page, a site of %d files:\n", kFiles);
    std::printf("  one walk of the root:  %8.2f ms\n", walk);
    std::printf("  the whole page:        %8.2f ms  (%.1fx one walk; target: within 20x)\n", page, page / walk);
  }
  world = nullptr;
  benchmark::Shutdown();
  return 0;
}

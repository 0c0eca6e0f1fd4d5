// The host's static-file lookup: a page's saved copy (13.6 KB, three folders deep) found, opened
// and read whole, beneath the document root's kept descriptor with one openat2, and step by step
// from the root's name (the way a path with a link in it takes); and a folder's index.html.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/static_files.h"

namespace fs = std::filesystem;
using qv::host::StaticRoot;

namespace {

const fs::path& Site() {
  static const fs::path root = [] {
    const fs::path r = fs::temp_directory_path() / ("qv-static-bench-" + std::to_string(::getpid()));
    fs::create_directories(r / "productshow" / "offerlist" / "saved");
    std::ofstream(r / "productshow" / "offerlist" / "saved" / "offerlist.html") << std::string(13600, 'x');
    std::ofstream(r / "productshow" / "offerlist" / "index.html") << std::string(2000, 'y');
    std::atexit(
        [] { fs::remove_all(fs::temp_directory_path() / ("qv-static-bench-" + std::to_string(::getpid()))); });
    return r;
  }();
  return root;
}

void Read(benchmark::State& state, StaticRoot::Lookup lookup, const char* path) {
  const StaticRoot root(Site(), lookup);
  for (auto _ : state) {
    auto file = qv::host::ReadStaticFile(root, path);
    if (!file) state.SkipWithError("not found");
    benchmark::DoNotOptimize(file);
  }
}

void BM_FileBeneath(benchmark::State& s) {
  Read(s, StaticRoot::Lookup::kBeneath, "/productshow/offerlist/saved/offerlist.html");
}
void BM_FileStepwise(benchmark::State& s) {
  Read(s, StaticRoot::Lookup::kStepwise, "/productshow/offerlist/saved/offerlist.html");
}
void BM_FolderBeneath(benchmark::State& s) { Read(s, StaticRoot::Lookup::kBeneath, "/productshow/offerlist"); }
void BM_FolderStepwise(benchmark::State& s) { Read(s, StaticRoot::Lookup::kStepwise, "/productshow/offerlist"); }

}  // namespace

BENCHMARK(BM_FileBeneath);
BENCHMARK(BM_FileStepwise);
BENCHMARK(BM_FolderBeneath);
BENCHMARK(BM_FolderStepwise);
BENCHMARK_MAIN();

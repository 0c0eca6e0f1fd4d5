// The member-HTML sanitizer on 2 MB of each of the shapes that once cost it time by the square
// of their size (blocks nested ten thousand deep and more, tags with thousands of attributes,
// text under thousands of open formatting elements, long runs of character references), beside
// 2 MB of an ordinary product description and beside one copy of 2 MB, character by character.
// Prints each shape's time per MB and its ratio to the ordinary description (target: every shape
// within 4x of it, whatever the nesting).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/collector.h"
#include "labels/html_sanitizer.h"

namespace {

constexpr size_t kSize = 2u << 20;

// `piece` repeated up to kSize bytes, then `tail`.
std::string Fill(const std::string& head, const std::string& piece, const std::string& tail = {}) {
  std::string out = head;
  while (out.size() + piece.size() + tail.size() <= kSize) out += piece;
  return out + tail;
}

struct Shape {
  const char* name;
  std::string html;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> s;
    s.push_back(
        {"ordinary description",
         Fill("", "<p align=center><b>优质产品</b>，欢迎<font color=#ff0000>订购</font>。<br>"
                  "<table border=1><tr><td>规格</td><td><a href=\"/p/1.asp\">型号 A-1</a></td></tr></table>"
                  "<span style=\"color: red; font-size: 12px\">现货供应</span></p>\n")});
    s.push_back({"nested div, open", Fill("", "<div>", "x")});
    s.push_back({"nested div, closed", [] {
                   std::string open, close;
                   while (open.size() + close.size() + 12 <= kSize) {
                     open += "<div>";
                     close += "</div>";
                   }
                   return open + "x" + close;
                 }()});
    s.push_back({"nested b over text", Fill(Fill("", "<b>").substr(0, kSize / 2), "text ")});
    s.push_back({"nested table cells", Fill("", "<table><tr><td>", "x")});
    s.push_back({"unclosed p and font", Fill("", "<p><font color=red>z")});
    s.push_back({"one tag, many attributes", [] {
                   std::string attrs = "<div";
                   for (int i = 0; attrs.size() + 32 < kSize; ++i) attrs += " a" + std::to_string(i) + "=\"v\"";
                   return attrs + " title=\"t\">x</div>";
                 }()});
    s.push_back(
        {"many tags, many attributes",
         Fill(
             "",
             "<span style=\"color:red\" title=\"t\" class=\"c\" align=\"left\" dir=\"ltr\" lang=\"zh\">x</span>")});
    s.push_back({"character references", Fill("", "&amp;&lt;&#123;&nbsp;&#x4e2d;&copy;")});
    return s;
  }();
  return shapes;
}

void BM_Sanitize(benchmark::State& state) {
  const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
  state.SetLabel(shape.name);
  size_t out = 0;
  for (auto _ : state) {
    std::string clean = qv::labels::SanitizeHtml(shape.html);
    out = clean.size();
    benchmark::DoNotOptimize(clean.data());
  }
  state.counters["out_bytes"] = static_cast<double>(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.html.size()));
}
BENCHMARK(BM_Sanitize)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state) {
  const std::string& text = Shapes()[0].html;
  for (auto _ : state) {
    std::string copy;
    copy.reserve(text.size());
    for (char c : text) copy.push_back(c);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

double Find(const std::map<std::string, double>& times, const std::string& name) {
  auto it = times.find(name);
  return it == times.end() ? 0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qv::bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double ordinary = Find(collector.times, "BM_Sanitize/0");
  const double copy = Find(collector.times, "BM_Copy");
  std::printf("\nsanitizer on 2 MB of each shape (ratio to the ordinary description; to one copy of 2 MB):\n");
  for (size_t i = 0; i < Shapes().size(); ++i) {
    const double t = Find(collector.times, "BM_Sanitize/" + std::to_string(i));
    if (t <= 0) continue;
    std::printf("  %-28s %9.1f ms  %5.2fx  %7.0fx\n", Shapes()[i].name, t, ordinary > 0 ? t / ordinary : 0,
                copy > 0 ? t / copy : 0);
  }
  if (copy > 0) std::printf("  %-28s %9.2f ms\n", "copy, byte by byte", copy);
  benchmark::Shutdown();
  return 0;
}

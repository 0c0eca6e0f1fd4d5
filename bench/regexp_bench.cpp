// RegExp.Execute with the label pattern over a 64 KB template holding a few hundred labels,
// through the script object (Match objects with character positions) and the plain C++ API.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/regexp/regex.h"
#include "platform/regexp/regexp.h"

namespace {

constexpr const char* kLabelPattern = "{Qv_\\w+(\\((\\b[,\\w]+\\b)?\\))?}";

// About 64 KB of template markup, mostly Chinese text, with a label every ~200 bytes.
const std::string& Template() {
  static const std::string text = [] {
    const char* labels[] = {"{Qv_Title}",   "{Qv_list(3,4)}",    "{Qv_DFT_top}",
                            "{Qv_Web_Url}", "{Qv_news(10,2,1)}", "{Qv_sort()}"};
    std::string t;
    for (int i = 0; t.size() < 64 * 1024; ++i) {
      t += "<tr><td class=\"list\">供求信息 产品展示 企业名录 {not a label} ";
      t += labels[i % 6];
      t += " 最新商机</td><td width=\"120\">{Qv_名} 2008-5-1</td></tr>\n";
    }
    return t;
  }();
  return text;
}

void BM_RegExpExecute(benchmark::State& state) {
  const std::string& text = Template();
  int64_t matches = 0;
  for (auto _ : state) {
    qv::rx::RegExp re;  // the label engine builds a fresh object for every scan
    re.SetPattern(kLabelPattern);
    re.SetGlobal(true);
    auto found = re.Execute(text);
    matches = found->Count();
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegExpExecute);

void BM_RegexExecute(benchmark::State& state) {
  const std::string& text = Template();
  const qv::rx::Regex re(kLabelPattern, false);
  for (auto _ : state) {
    auto found = re.Execute(text, true);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexExecute);

}  // namespace

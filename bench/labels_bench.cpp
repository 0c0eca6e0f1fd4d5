// The label engine on a 64 KB product template holding 300 labels (value, call and custom
// labels), beside one scan of the same text with the general label pattern. Prints both and
// their ratio (target: the engine within 10x of the single scan).
//
// Then a list page's page choice: a page field holding 5,000 address labels (one per list page,
// either detail links of Qv_href or page-choice options of Qv_hrefnext) that the template brings
// in with one value label, so that the second pass expands them, as on a list page of a
// 100,000-row category. Printed per label beside the copy of the expanded text alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "frame/fields.h"
#include "labels/label_engine.h"
#include "platform/regexp/regex.h"
#include "tests/support/harness.h"

namespace {

using qv::vb::Variant;

constexpr int kValueLabels = 180;
constexpr int kCallLabels = 90;
constexpr int kCustomLabels = 30;

const qv::frame::PageClass& BenchPage() {
  static const qv::frame::PageClass cls({
      .class_name = "LabelBenchPage",
      .page_path = "\\bench\\labels.asp",
      .fields =
          [] {
            std::vector<std::string> f = qv::frame::Fields(qv::frame::kPrologueFields);
            for (int i = 0; i < 30; ++i) f.push_back("Qv_L_F" + std::to_string(i));
            f.push_back("Qv_L_CHOICE");
            return f;
          }(),
      .helpers = qv::labels::TemplateHelpers(),
  });
  return cls;
}

// The label at position i of the template: value, call and custom labels interleaved.
std::string LabelAt(int i, bool with_custom) {
  int kind = i % 10;  // 6 value, 3 call, 1 custom in every ten
  if (kind == 9) {
    if (with_custom) return "{Qv_DFT_block" + std::to_string(i % 10 + (i / 10) % 10) + "}";
    return "{Qv_L_F" + std::to_string(i % 30) + "}";
  }
  if (kind >= 6) return "{Qv_href(4,1,11," + std::to_string(100 + i % 7) + "," + std::to_string(i) + ")}";
  return "{Qv_L_F" + std::to_string(i % 30) + "}";
}

// About 64 KB of mostly Chinese table markup with 300 labels spread evenly.
std::string Template(bool with_custom) {
  const std::string filler =
      "<tr><td class=\"list\">供求信息 产品展示 企业名录 最新商机 诚信会员 {not a label}</td>"
      "<td width=\"120\" align=\"center\">2008-5-1</td></tr>\n";
  const int labels = kValueLabels + kCallLabels + kCustomLabels;
  const size_t per_label = 64 * 1024 / labels;
  std::string t;
  for (int i = 0; i < labels; ++i) {
    size_t target = per_label * static_cast<size_t>(i + 1);
    while (t.size() + filler.size() < target) t += filler;
    t += "<a href=\"../offerdetail/" + LabelAt(i, with_custom) + "\">产品</a>";
  }
  while (t.size() < 64 * 1024) t += "<!-- 页脚 -->";
  return t;
}

constexpr int kChoiceLabels = 5000;

// The page choice of a list: one option per list page, or one detail link per row, each with
// its own ids and some plain text between them.
std::string PageChoice(bool next) {
  std::string t = "<select onchange=if(this.options[this.selectedIndex].value!=''){location=this.value;}>";
  for (int n = 1; n <= kChoiceLabels; ++n) {
    const std::string id = std::to_string(n);
    if (next)
      t += "<option value={Qv_hrefnext(3,2,21,902,0," + id + ")}" + (n == 1 ? "selected" : "") + ">" + id +
           "</option>";
    else
      t += "<a href=\"../offerdetail/{Qv_href(4,2,21,902," + id + ")}\">测试产品" + id + "</a>";
  }
  return t + "</select> 页";
}

// The list template around the choice: a few value labels and the choice's own label.
constexpr std::string_view kListTemplate =
    "<html><head><title>{Qv_L_F1}</title></head><body>{Qv_L_F2}<table>{Qv_L_F3}</table>"
    "<div class=pager>{Qv_L_CHOICE}</div>{Qv_L_F4}</body></html>";

struct World {
  qv::frame::testing::PageHarness harness;
  qv::frame::PageObject* page = nullptr;
  std::string with_custom = Template(true);
  std::string without_custom = Template(false);

  World() {
    for (int i = 0; i < 19; ++i)
      harness.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)",
                   {Variant("{Qv_DFT_block" + std::to_string(i) + "}"),
                    Variant("<b>{Qv_L_F" + std::to_string(i) + "}</b>")});
    page = &harness.Create(BenchPage());
    (*page)[qv::frame::f::conn] = Variant(harness.Connect());
    (*page)[qv::frame::f::html_off] = Variant("0");
    for (int i = 0; i < 30; ++i) page->field("Qv_L_F" + std::to_string(i)) = Variant("字段" + std::to_string(i));
  }

  // The list template with `choice` in its field.
  std::string UseChoice(const std::string& choice) {
    page->field("Qv_L_CHOICE") = Variant(choice);
    return std::string(kListTemplate);
  }
};

const char* ChoiceName(int64_t next) { return next ? "Qv_hrefnext" : "Qv_href"; }

World* world = nullptr;

// Expands `text` once per iteration and reports the size of the result.
void TimeExpansion(benchmark::State& state, const std::string& text) {
  size_t out = 0;
  for (auto _ : state) {
    std::string r = qv::labels::ExpandTemplate(*world->page, text);
    out = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["out_bytes"] = static_cast<double>(out);
}

void BM_LabelEngine(benchmark::State& state) {
  const std::string& text = state.range(0) ? world->with_custom : world->without_custom;
  TimeExpansion(state, text);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LabelEngine)->ArgName("custom")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_LabelScan(benchmark::State& state) {
  const std::string& text = world->with_custom;
  const qv::rx::Regex re(qv::labels::kLabelPattern, false);
  size_t matches = 0;
  for (auto _ : state) {
    auto found = re.Execute(text, true);
    matches = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LabelScan)->Unit(benchmark::kMicrosecond);

void BM_PageChoice(benchmark::State& state) {
  TimeExpansion(state, world->UseChoice(PageChoice(state.range(0) != 0)));
  state.SetLabel(ChoiceName(state.range(0)));
}
BENCHMARK(BM_PageChoice)->ArgName("next")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What writing the expanded page choice costs without any label: one copy of its text.
void BM_PageChoiceCopy(benchmark::State& state) {
  const std::string expanded = qv::labels::ExpandTemplate(*world->page, world->UseChoice(PageChoice(true)));
  for (auto _ : state) {
    std::string r = expanded;
    benchmark::DoNotOptimize(r);
  }
  state.counters["out_bytes"] = static_cast<double>(expanded.size());
}
BENCHMARK(BM_PageChoiceCopy)->Unit(benchmark::kMicrosecond);

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // microseconds per iteration
};

double Find(const std::map<std::string, double>& times, const std::string& prefix) {
  for (const auto& [name, t] : times)
    if (name.rfind(prefix, 0) == 0) return t;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World w;
  world = &w;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double engine = Find(collector.times, "BM_LabelEngine/custom:1");
  double plain = Find(collector.times, "BM_LabelEngine/custom:0");
  double scan = Find(collector.times, "BM_LabelScan");
  if (scan > 0) {
    std::printf("\n64 KB template, 300 labels (%d value, %d call, %d custom):\n", kValueLabels, kCallLabels,
                kCustomLabels);
    std::printf("  label engine, two passes:           %9.1f us  (%.1fx the scan)\n", engine, engine / scan);
    std::printf("  same, custom labels as value labels: %9.1f us  (%.1fx the scan)\n", plain, plain / scan);
    std::printf("  one scan with the general pattern:   %9.1f us\n", scan);
  }
  const double copy = Find(collector.times, "BM_PageChoiceCopy");
  for (int next = 0; next <= 1; ++next) {
    const double choice = Find(collector.times, std::string("BM_PageChoice/next:") + std::to_string(next));
    if (choice <= 0) continue;
    std::printf("\npage choice of %d %s labels, brought in by a value label:\n", kChoiceLabels, ChoiceName(next));
    std::printf("  label engine, two passes:           %9.1f us  (%.2f us per label)\n", choice,
                choice / kChoiceLabels);
    if (copy > 0) std::printf("  one copy of the expanded choice:    %9.1f us\n", copy);
  }
  world = nullptr;
  benchmark::Shutdown();
  return 0;
}

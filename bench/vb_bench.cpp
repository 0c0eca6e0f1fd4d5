// Script runtime: the conversions every page runs on request values and fields, Replace on a text
// the size of a posted description, and the assignment of a variant.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/vb/functions.h"

namespace {

using qv::vb::Variant;

const Variant kValues[] = {Variant(" 1,234 "), Variant(int32_t{42}), Variant(1234.5678), Variant("12a"),
                           Variant(qv::vb::MakeDate(2008, 5, 1, 9, 5, 0))};
const char* const kNames[] = {"text \" 1,234 \"", "Long 42", "Double 1234.5678", "text \"12a\"", "Date"};

void BM_CStr(benchmark::State& state) {
  const Variant& v = kValues[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(qv::vb::CStr(v));
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_CStr)->DenseRange(0, 4);

void BM_CLng(benchmark::State& state) {
  const Variant& v = kValues[state.range(0)];
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(qv::vb::CLng(v));
    } catch (const qv::vb::ScriptError&) {
    }
  }
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_CLng)->DenseRange(0, 4);

void BM_IsNumeric(benchmark::State& state) {
  const Variant& v = kValues[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(qv::vb::IsNumeric(v));
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_IsNumeric)->DenseRange(0, 4);

void BM_Text(benchmark::State& state) {
  const Variant& v = kValues[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(v.Text());
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Text)->DenseRange(0, 4);

// A 4 KB text of mixed ASCII and Chinese with a quote every 64 bytes, as Replace_Text meets it.
std::string SampleText() {
  std::string s;
  while (s.size() < 4096) s += "it's a product description 中文说明 with words; and more -- x ";
  s.resize(4096);
  return s;
}

void BM_Replace4K(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(qv::vb::Replace(text, "'", "''"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Replace4K);

void BM_Replace4KAbsent(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(qv::vb::Replace(text, "<script", ""));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Replace4KAbsent);

// A variant assigned a fresh value, as a page assigns a field or local variable: the new value's
// construction, the move assignment and the temporary's destruction.
void BM_VariantAssign(benchmark::State& state) {
  Variant v;
  for (auto _ : state) {
    v = Variant(int16_t{2});
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_VariantAssign);

// A variant made with its value and dropped: `Variant v = ...` in a loop's body.
void BM_VariantInit(benchmark::State& state) {
  for (auto _ : state) {
    Variant v = Variant(int16_t{2});
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_VariantInit);

}  // namespace

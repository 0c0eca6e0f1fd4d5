// The label engine against the plain rule it implements: for each pass, the custom step and
// then the general step take their match list once and replace, match by match, every
// occurrence of the label in the text as it stands. The fuzz input is a template and the values
// of five page fields. The engine must give what the plain rule gives, and fail (an empty text)
// exactly where the plain rule passes its bound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "labels/label_engine.h"
#include "platform/ado/ado.h"
#include "platform/regexp/regex.h"
#include "platform/vb/functions.h"
#include "tests/support/harness.h"

using namespace qv;
using vb::Variant;

namespace {

constexpr size_t kFactor = 32;  // the engine's bound: this many times the template and values
const char* const kFields[] = {"Qv_a", "Qv_b", "Qv_c", "Qv_d", "Qv_e"};
// Stored custom labels, and the texts the page's own label functions give.
const std::pair<const char*, const char*> kStored[] = {{"{Qv_DFT_k}", "{Qv_a}"},
                                                       {"{Qv_DFT_m}", "{Qv_DFT_m}{Qv_b}"}};
constexpr std::string_view kHref = "H{Qv_c}";
constexpr std::string_view kCustom = "C";

void Fixed(frame::PageObject&, frame::HelperArgs&, Variant& r, std::string_view text) { r = Variant(text); }

const frame::PageClass& FuzzPage() {
  static const frame::PageClass cls({
      .class_name = "LabelFuzzPage",
      .page_path = "\\fuzz\\labels.asp",
      .fields = frame::Fields("conn", "Qv_a", "Qv_b", "Qv_c", "Qv_d", "Qv_e", "Qv_css1", "Qv_css2", "Qv_css3",
                              "Qv_css4", "Qv_css5"),
      .helpers = labels::Helpers(
          labels::EngineHelpers(),
          frame::Helper{"Qv_href",
                        {"a", "b", "c", "d", "e"},
                        [](frame::PageObject& p, frame::HelperArgs& a, Variant& r) { Fixed(p, a, r, kHref); }},
          frame::Helper{"Qv_hrefnext",
                        {"a", "b", "c", "d", "e", "f"},
                        [](frame::PageObject& p, frame::HelperArgs& a, Variant& r) { Fixed(p, a, r, kHref); }},
          frame::Helper{"Qv_custom",
                        {"n"},
                        [](frame::PageObject& p, frame::HelperArgs& a, Variant& r) { Fixed(p, a, r, kCustom); }}),
  });
  return cls;
}

frame::testing::PageHarness& World() {
  static frame::testing::PageHarness* h = [] {
    auto* w = new frame::testing::PageHarness(frame::testing::HarnessOptions{.with_demo = false});
    for (const auto& [name, value] : kStored)
      w->Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)", {Variant(name), Variant(value)});
    frame::PageObject& p = w->Create(FuzzPage());
    p.field("conn") = Variant(w->Connect());
    return w;
  }();
  return *h;
}

struct Failed {};

// The engine's bound as the rule states it: a text never exceeds kFactor times the template
// plus the values put in for its labels, each label's value counted once a step.
struct Budget {
  size_t base;
  void Check(size_t size) const {
    if (size / kFactor > base) throw Failed{};
  }
};

// One step of the plain rule. `always` tells whether a label is replaced (and its value
// counted) even when it no longer occurs: custom labels are looked up for every match.
template <class Resolve, class Always>
std::string Step(std::string text, std::string_view pattern, Resolve resolve, Always always, Budget& budget) {
  const rx::Regex re(pattern, false);
  std::vector<std::string> list;
  for (const rx::Found& m : re.Execute(text, true)) list.emplace_back(m.View(text));
  std::vector<std::string> counted;
  for (const std::string& label : list) {
    if (!always(label) && text.find(label) == std::string::npos) continue;
    const std::string value = resolve(label);
    if (value == label) continue;
    if (std::find(counted.begin(), counted.end(), label) == counted.end()) {
      counted.push_back(label);
      budget.base += value.size();
    }
    text = vb::Replace(text, label, value);
    budget.Check(text.size());
  }
  return text;
}

std::string CallValue(std::string_view label) {
  const size_t open = label.find('(');
  const std::string_view name = label.substr(1, open - 1);
  const std::string_view args = label.substr(open + 1, label.find(')') - open - 1);
  const size_t count = args.empty() ? 0 : 1 + static_cast<size_t>(std::count(args.begin(), args.end(), ','));
  if (vb::EqualsIgnoreCase(name, "Qv_href") && count == 5) return std::string(kHref);
  if (vb::EqualsIgnoreCase(name, "Qv_hrefnext") && count == 6) return std::string(kHref);
  if (vb::EqualsIgnoreCase(name, "Qv_custom") && count == 1) return std::string(kCustom);
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The template, then the five field values, separated by NUL.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 6)
      parts.emplace_back();
    else
      parts.back().push_back(static_cast<char>(data[i]));
  }
  parts.resize(6);
  frame::testing::PageHarness& h = World();
  frame::PageObject& page = h.Page();
  for (int f = 0; f < 5; ++f) page.field(kFields[f]) = Variant(parts[f + 1]);
  const std::string& text = parts[0];

  auto custom = [&](const std::string& label) -> std::string {
    for (const auto& [name, value] : kStored)
      if (label == name) return value;
    return label;
  };
  auto general = [&](const std::string& label) -> std::string {
    if (label.rfind("{Qv_DFT_", 0) == 0) return custom(label);
    if (label.find('(') != std::string::npos) return CallValue(label);
    const std::string_view name = std::string_view(label).substr(1, label.size() - 2);
    for (int f = 0; f < 5; ++f)
      if (vb::EqualsIgnoreCase(name, kFields[f])) return parts[f + 1];
    return "";  // no such field; the Qv_cssN fields are empty
  };
  auto is_custom = [](const std::string& label) { return label.rfind("{Qv_DFT_", 0) == 0; };
  std::string expected;
  try {
    Budget budget{text.size()};
    std::string t = text;
    for (int pass = 0; pass < 2; ++pass) {
      t = Step(
          std::move(t), labels::kCustomLabelPattern, custom, [](const std::string&) { return true; }, budget);
      t = Step(std::move(t), labels::kLabelPattern, general, is_custom, budget);
    }
    expected = std::move(t);
  } catch (const Failed&) {
    expected.clear();  // past the bound: the expansion fails with an empty text
  }
  if (labels::ExpandTemplate(page, text) != expected) std::abort();
  return 0;
}

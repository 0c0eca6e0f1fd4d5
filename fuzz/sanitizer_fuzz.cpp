// The member-HTML sanitizer on any text: its output sanitizes to itself, and parsed as a browser
// would parse it, holds only allowed elements and attributes, no active address and no brace
// (so no label reaches the label engine).
#include <gumbo.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "labels/html_sanitizer.h"

namespace {

bool Has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Folds ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale and UTF-8 text passes through intact.
std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return out;
}

// The address as a browser reads its scheme: without blanks and control characters.
bool IsActiveAddress(std::string_view value) {
  std::string probe;
  // Dropped wherever they stand, not just in front: "java\tscript:x" is probed as "javascript:x".
  // The cast keeps bytes from 0x80 up, which a signed char would make negative and so lose here.
  for (char c : value)
    if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) probe.push_back(c);
  probe = Lower(probe);
  // rfind from position 0 matches at the start only, so "/x?u=data:" is not active.
  return probe.rfind("javascript:", 0) == 0 || probe.rfind("vbscript:", 0) == 0 || probe.rfind("data:", 0) == 0;
}

// Walks the tree with its own stack, so deeply nested markup cannot exhaust the call stack; the
// first breach aborts.
void CheckTree(const GumboNode* root) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const GumboElement& el = node->v.element;
    switch (el.tag) {
      case GUMBO_TAG_SCRIPT:
      case GUMBO_TAG_STYLE:
      case GUMBO_TAG_IFRAME:
      case GUMBO_TAG_OBJECT:
      case GUMBO_TAG_EMBED:
      case GUMBO_TAG_FORM:
      case GUMBO_TAG_INPUT:
      case GUMBO_TAG_BASE:
      case GUMBO_TAG_META:
      case GUMBO_TAG_LINK:
      case GUMBO_TAG_SVG:
      case GUMBO_TAG_MATH:
      case GUMBO_TAG_FRAME:
      case GUMBO_TAG_FRAMESET:
      case GUMBO_TAG_APPLET:
      case GUMBO_TAG_TEMPLATE: std::abort();
      default: break;
    }
    // Catches foreign elements whose tag is not in the list above.
    if (el.tag_namespace != GUMBO_NAMESPACE_HTML) std::abort();
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      const std::string name = Lower(a->name);
      // The "on" prefix covers event handlers without a list of their names.
      if (name.rfind("on", 0) == 0 || name == "formaction" || name == "srcdoc") std::abort();
      if ((name == "href" || name == "src" || name == "action") && IsActiveAddress(a->value)) std::abort();
      if (name == "style" && (Has(Lower(a->value), "expression") || Has(Lower(a->value), "url("))) std::abort();
    }
    for (unsigned i = 0; i < el.children.length; ++i)
      stack.push_back(static_cast<const GumboNode*>(el.children.data[i]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string once = qv::labels::SanitizeHtml(in);
  // A second pass that changed something would mean the first left markup that reads differently
  // once written out.
  if (qv::labels::SanitizeHtml(once) != once) std::abort();
  if (Has(once, "{") || Has(once, "}")) std::abort();
  GumboOptions options = kGumboDefaultOptions;
  // Parses the output as the content of a div rather than as a whole document.
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  // The tree keeps pointers into the text of `once`, which must outlive it.
  GumboOutput* out = gumbo_parse_with_options(&options, once.data(), once.size());
  if (!out) return 0;
  CheckTree(out->root);
  // Takes the same options as the parse, since they carry the deallocator.
  gumbo_destroy_output(&options, out);
  return 0;
}

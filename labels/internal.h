// Bodies shared between the label engine's source files (not part of the public API). They run
// without the error convention; the callers apply it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/page_object.h"

namespace qv::labels::detail {

// The label functions, as the helper table lists them (their arguments are page values).
void HrefBody(frame::PageObject& page, frame::HelperArgs& a, vb::Variant& r);
void HrefNextBody(frame::PageObject& page, frame::HelperArgs& a, vb::Variant& r);
void CustomBody(frame::PageObject& page, frame::HelperArgs& a, vb::Variant& r);
// Whether links address the static copies of detail pages and of list pages, as the page's
// switches stand (frame::LinksToStaticCopy for each).
struct LinkTargets {
  bool detail_copies = false;
  bool list_copies = false;
};
LinkTargets TakeLinkTargets(frame::PageObject& page);
// What HrefBody and HrefNextBody give for the argument texts of a label, with the switches as
// `targets` holds them; raise as those do.
std::string HrefText(frame::PageObject& page, std::span<const std::string_view> args, const LinkTargets& targets);
std::string HrefNextText(frame::PageObject& page, std::span<const std::string_view> args,
                         const LinkTargets& targets);
// What CustomBody gives for the argument texts of a label; raises as that does.
std::string CustomText(frame::PageObject& page, std::span<const std::string_view> args);
// The text of style sheet n (1 to 5) of the template store.
std::string StyleSheetText(frame::PageObject& page, int n);
// The text of template slot `slot` (an index of kTemplateSlots) as ReadTemplate reads it under
// the slot's own name, NULL as "".
std::string ReadSlotText(frame::PageObject& page, size_t slot);
// The slots of custom block n (1 to 20) and of style sheet n (1 to 5).
size_t CustomBlockSlot(int n);
size_t StyleSheetSlot(int n);

// The labels of one step: custom labels (kCustomLabelPattern) or all labels (kLabelPattern).
enum class LabelKind { Custom, Any };
struct LabelMatch {
  size_t offset = 0;  // in bytes
  size_t length = 0;
};
// Every match of the kind's pattern in `text`, left to right and without overlap, as a global
// regular-expression search finds them.
std::vector<LabelMatch> FindLabels(std::string_view text, LabelKind kind);
// The custom labels among `all`, the matches of LabelKind::Any in `text`: the same list as
// FindLabels(text, LabelKind::Custom), without another search.
std::vector<LabelMatch> CustomLabelsAmong(std::string_view text, const std::vector<LabelMatch>& all);

// A match in a text held as consecutive parts: the part it begins in, its offset there and its
// length, which may run on into the parts after.
struct PartsMatch {
  size_t part = 0;
  size_t offset = 0;
  size_t length = 0;
};
// FindLabels(joined parts, LabelKind::Any), without joining the parts.
std::vector<PartsMatch> FindLabelsInParts(std::span<const std::string_view> parts);
// FindLabelsInParts(parts), for parts that are pieces of `text` (views into it) and other texts
// between them, where `all` is FindLabels(text, LabelKind::Any): a piece of `text` is searched
// only from its last "{".
std::vector<PartsMatch> FindLabelsInPartsOf(std::span<const std::string_view> parts, std::string_view text,
                                            const std::vector<LabelMatch>& all);

// ASCII case-insensitive equality.
bool IEquals(std::string_view a, std::string_view b);

}  // namespace qv::labels::detail

// The start-up checks of an editor's data: a page class is made only from sound data, so a slip
// in an editor file stops the program at start instead of showing a broken form.
#include "admin/webtemp/template_editor_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace qv::pages::webtemp {
namespace {

// A sound two-slot editor, changed by each case.
TemplateEditor Sound() {
  return {
      .class_name = "Class251",
      .page_path = "\\admin\\webtemp\\tarvoni_info_old.asp",
      .blocks = BlockMap::SecondEmptyBlock,
      .slots = {"info_detail", "info_list"},
      .head = FormHead("标题"),
      .rows = {Row({.column = "info_list", .label = "a"}), Row({.column = "info_detail", .label = "b"})},
      .foot = FormFoot(),
      .result_message = "ok",
      .back_link = "tarvoni_info.asp",
  };
}

TEST(TemplateEditorPageTest, UnsoundEditorDataIsRefusedAtStart) {
  EXPECT_NO_THROW(TemplateEditorPage(Sound()));
  struct Case {
    const char* fault;
    std::function<void(TemplateEditor&)> change;
  };
  const Case cases[] = {
      {"a slot that is no template column", [](TemplateEditor& e) { e.slots[0] = "emailpass"; }},
      {"a slot given twice", [](TemplateEditor& e) { e.slots[1] = "INFO_DETAIL"; }},
      {"a slot without an edit field", [](TemplateEditor& e) { e.rows.pop_back(); }},
      {"a slot with two edit fields",
       [](TemplateEditor& e) { e.rows.push_back(Row({.column = "info_list", .label = "c"})); }},
      {"an edit field of a column that is no slot",
       [](TemplateEditor& e) { e.foot.push_back(BoxText("info_hot")); }},
      {"no slots",
       [](TemplateEditor& e) {
         e.slots.clear();
         e.rows.clear();
       }},
      {"no result message", [](TemplateEditor& e) { e.result_message.clear(); }},
      {"a class with no administrator check", [](TemplateEditor& e) { e.class_name = "Class9999"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TemplateEditor e = Sound();
    c.change(e);
    EXPECT_THROW(TemplateEditorPage(std::move(e)), std::logic_error);
  }
}

}  // namespace
}  // namespace qv::pages::webtemp

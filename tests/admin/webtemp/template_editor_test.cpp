// Page tests of the template editors under /admin/webtemp/ on both drivers: each editor's form
// and save byte for byte, a round trip of awkward texts through an HTML parser (as a browser
// shows and posts them), the dispatch on "action" and the request method, partial and foreign
// posts, the guard line above the result, a missing row and a refused update, and the codes.
#include <gtest/gtest.h>
#include <gumbo.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/page_object.h"
#include "labels/template_store.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "tests/admin/webtemp/editor_cases.h"
#include "tests/support/harness.h"

namespace qv::pages::webtemp_test {
namespace {

using frame::testing::Engine;
using frame::testing::FormBody;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kGuardLine = "请勿输入非法字符！";

const EditorCase& Editor(std::string_view prog_id) {
  for (const EditorCase& e : Editors()) {
    if (e.prog_id == prog_id) return e;
  }
  throw std::invalid_argument(std::string(prog_id));
}

// ---- Running an editor -----------------------------------------------------------------------

// Runs every block of the editor as its host page does and returns what the editor block wrote.
// `form`: the body of a POST; none makes the request a GET. `method` overrides the method.
std::string RunEditor(PageHarness& h, const EditorCase& e, const std::string& query,
                      const std::optional<std::string>& form = std::nullopt, std::string method = "") {
  if (method.empty()) method = form ? "POST" : "GET";
  h.Query(query).Form(form.value_or("")).Method(method);
  h.Create(e.prog_id);
  std::string out;
  for (const frame::Block& b : h.Page().page_class().blocks()) {
    if (h.Ended()) break;
    if (b.number == e.editor_block) {
      out = h.RunBlockText(b.number);
    } else if (!h.RunBlock(b.number)) {
      break;
    }
  }
  return out;
}

using Post = std::vector<std::pair<std::string, std::string>>;

// ---- The stored row --------------------------------------------------------------------------

std::string Shown(const Variant& v) { return v.is_null() ? "NULL" : "'" + v.Text() + "'"; }

// Every template column of row 1, NULL told from the empty text.
std::map<std::string, std::string> StoredRow(PageHarness& h) {
  std::map<std::string, std::string> row;
  for (std::string_view c : labels::kTemplateSlots) {
    row[std::string(c)] = Shown(h.Scalar("select " + std::string(c) + " from Qv_pelk_Temp where id=1"));
  }
  return row;
}

void Store(PageHarness& h, std::string_view column, const Variant& value) {
  h.Exec("update Qv_pelk_Temp set " + std::string(column) + "=? where id=1", {value});
}

std::string Statement(const std::vector<std::string>& columns, int blanks) {
  std::string sql = "select" + std::string(static_cast<size_t>(blanks), ' ');
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
  return sql + " from Qv_pelk_Temp where id=1";
}

class TemplateEditorTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
  // A harness with the administrator holding `codes` and the package site of the golden forms.
  PageHarness& Site(std::vector<std::string> codes) {
    h_.emplace(GetParam());
    h_->AdminLogin("admin", std::move(codes)).ApplicationValue("TemplatePackageSite", Variant(kPackageSite));
    return *h_;
  }

 private:
  std::optional<PageHarness> h_;
};

// ---- The form and the save of every editor ---------------------------------------------------

TEST_P(TemplateEditorTest, EachEditorWritesItsFormAndItsSave) {
  for (const EditorCase& e : Editors()) {
    SCOPED_TRACE(e.page);
    PageHarness& h = Site({std::string(e.code)});
    for (const std::string& c : e.select_order) Store(h, c, Variant(Marker(c)));
    std::map<std::string, std::string> expected = StoredRow(h);

    EXPECT_EQ(RunEditor(h, e, ""), e.view());
    EXPECT_EQ(h.FieldValue("sql").Text(), Statement(e.select_order, e.view_blanks));
    for (const std::string& c : e.select_order) EXPECT_EQ(h.FieldValue(c).Text(), Marker(c)) << c;

    Post post;
    for (const std::string& c : e.form_order) post.emplace_back(c, "saved " + c);
    post.emplace_back("B1", "确定修改设置");
    EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody(post)), ResultTable(e));
    EXPECT_EQ(h.FieldValue("sql").Text(), Statement(e.select_order, 1));
    EXPECT_TRUE(h.FieldValue("conn").is_nothing()) << "the save closes the connection";
    for (const std::string& c : e.select_order) {
      EXPECT_EQ(h.FieldValue(c).Text(), "saved " + c);
      expected[c] = "'saved " + c + "'";
    }
    EXPECT_EQ(StoredRow(h), expected) << "a save writes its own columns and no other";
    EXPECT_TRUE(h.ErrorLogTexts().empty());
  }
}

// The whole page of a save: the guard's line from the first prologue (style sheets hold ";"),
// the result table, the footer; the texts are stored all the same.
TEST_P(TemplateEditorTest, GuardLineStandsAboveTheResultAndTheSaveGoesAhead) {
  const EditorCase& e = Editor("Quelvarin.Class244");
  PageHarness& h = Site({"73"});
  h.Query("action=saveedit").Form(FormBody({{"css1", "body{color:red;}"}, {"css2", "a(b)"}})).Method("POST");
  h.Run(e.prog_id);
  const std::string body = h.Body();
  ASSERT_EQ(body.substr(0, kGuardLine.size()), kGuardLine);
  EXPECT_EQ(body.substr(kGuardLine.size(), ResultTable(e).size()), ResultTable(e));
  EXPECT_EQ(h.Scalar("select css1 from Qv_pelk_Temp where id=1").Text(), "body{color:red;}");
  EXPECT_EQ(h.Scalar("select css2 from Qv_pelk_Temp where id=1").Text(), "a(b)");

  // A view whose query string holds a guard word shows the line above the form.
  h.Query("x=(1)").Form("").Method("GET");
  h.Run(e.prog_id);
  EXPECT_EQ(h.Body().substr(0, kGuardLine.size() + 4), std::string(kGuardLine) + "  \r\n");
}

// ---- Awkward texts through a browser's eyes ---------------------------------------------------

struct FormField {
  std::string name;
  std::string value;
};

std::string Attribute(const GumboElement& el, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&el.attributes, name);
  return a ? a->value : "";
}

// The text boxes and text areas in document order, with what a browser posts for them: it
// drops the line break right after a textarea's opening tag, posts line breaks as CR LF, and
// keeps no line break in a text box.
void CollectFields(const GumboNode* node, std::vector<FormField>& out) {
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboElement& el = node->v.element;
  if (el.tag == GUMBO_TAG_TEXTAREA) {
    std::string text;
    for (unsigned i = 0; i < el.children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(el.children.data[i]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) text += child->v.text.text;
    }
    out.push_back({Attribute(el, "name"), vb::Replace(text, "\n", "\r\n")});
    return;
  }
  if (el.tag == GUMBO_TAG_INPUT && Attribute(el, "type") == "text") {
    std::string value = Attribute(el, "value");
    std::erase_if(value, [](char ch) { return ch == '\r' || ch == '\n'; });
    out.push_back({Attribute(el, "name"), value});
  }
  for (unsigned i = 0; i < el.children.length; ++i)
    CollectFields(static_cast<const GumboNode*>(el.children.data[i]), out);
}

std::vector<FormField> BrowserFields(const std::string& html) {
  GumboOutput* doc = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  std::vector<FormField> fields;
  CollectFields(doc->root, fields);
  gumbo_destroy_output(&kGumboDefaultOptions, doc);
  return fields;
}

// Texts that break a careless form: its closing tag, references, quotes, NULL, leading line
// breaks (a browser eats one), Chinese, outer blanks, guard words. Line breaks are CR LF, as a
// browser posts them.
const Variant kAwkward[] = {
    Variant("</textarea><script>alert(1)</script>"),
    Variant("&lt;b&gt; is not <b>, &amp; is not &"),
    Variant("say \"hi\" & 'bye'"),
    Variant::Null(),
    Variant("\r\nbegins with a line break\r\nand goes on"),
    Variant("中文模板：网站首页 {Qv_Title}"),
    Variant("  blanks at both ends  "),
    Variant(""),
    Variant("\r\n\r\ntwo line breaks first"),
    Variant("body{color:red;} a(b) and select * from x"),
};
// A block's name is one line of a text box.
const Variant kAwkwardNames[] = {
    Variant("\"</textarea>\" & <b>"),
    Variant("&quot;名称&quot;"),
    Variant::Null(),
    Variant("  外加空格 "),
};

TEST_P(TemplateEditorTest, ShowingAndPostingBackAnUnchangedFormStoresTheSameTexts) {
  for (const EditorCase& e : Editors()) {
    SCOPED_TRACE(e.page);
    PageHarness& h = Site({std::string(e.code)});
    size_t text = 0, name = 0;
    for (const std::string& c : e.select_order) {
      const bool is_name = c.rfind("custom_name", 0) == 0;
      Store(h, c,
            is_name ? kAwkwardNames[name++ % std::size(kAwkwardNames)] : kAwkward[text++ % std::size(kAwkward)]);
    }
    std::map<std::string, std::string> before = StoredRow(h);

    const std::string form = RunEditor(h, e, "");
    for (const std::string& c : e.select_order) {
      const std::string shown = Shown(h.FieldValue(c));
      EXPECT_EQ(shown, before[c]) << c << ": a NULL column leaves its field Null";
    }
    std::vector<FormField> fields = BrowserFields(form);
    std::vector<std::string> names;
    Post post;
    for (const FormField& f : fields) {
      names.push_back(f.name);
      post.emplace_back(f.name, f.value);
      const std::string stored =
          before[f.name] == "NULL" ? "" : before[f.name].substr(1, before[f.name].size() - 2);
      EXPECT_EQ(f.value, stored) << f.name << " shows its text exactly";
    }
    EXPECT_EQ(names, e.form_order) << "one edit field per slot, in form order";
    post.emplace_back("B1", "确定修改设置");

    EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody(post)), ResultTable(e));
    std::map<std::string, std::string> expected = before;
    for (const std::string& c : e.select_order) {
      if (expected[c] == "NULL") expected[c] = "''";  // an empty field stores the empty text
    }
    EXPECT_EQ(StoredRow(h), expected);
    EXPECT_EQ(RunEditor(h, e, ""), form) << "a second look shows the same form";
  }
}

// ---- Dispatch ----------------------------------------------------------------------------------

TEST_P(TemplateEditorTest, OnlyAPostOfSaveeditWithSlotFieldsStores) {
  // Each action with each kind of request: only an empty action shows the form, only
  // "saveedit" on a POST that carries a slot field stores.
  struct Action {
    const char* query;  // the action part of the query string
    bool shows_form;
    bool saves;
  };
  const Action actions[] = {
      {"", true, false},
      {"action=", true, false},
      {"action=saveedit", false, true},
      {"action=SaveEdit", false, false},
      {"action=save", false, false},
  };
  struct Request {
    const char* what;
    const char* query_extra;  // slot values a GET carries in its query string
    std::optional<std::string> form;
    const char* method;
    bool carries_slots;
  };
  const Request requests[] = {
      {"a GET carrying the texts", "&css1=posted", std::nullopt, "GET", false},
      {"a GET with the form as its body", "", "css1=posted&B1=x", "GET", false},
      {"a POST of the form", "", "css1=posted&B1=x", "POST", true},
      {"a POST without slot fields", "", "B1=x&other=posted", "POST", false},
      {"a POST without a body", "", "", "POST", false},
  };
  for (const EditorCase* e : {&Editor("Quelvarin.Class244"), &Editor("Quelvarin.Class245")}) {
    PageHarness& h = Site({std::string(e->code)});
    for (const Action& a : actions) {
      for (const Request& r : requests) {
        SCOPED_TRACE(std::string(e->page) + " [" + a.query + "] " + r.what);
        Store(h, "css1", Variant("stored"));
        const bool stores = a.saves && r.carries_slots;
        const std::string out = RunEditor(h, *e, a.query + std::string(r.query_extra), r.form, r.method);
        if (a.shows_form) {
          EXPECT_EQ(out.substr(0, 4), "  \r\n");
          EXPECT_NE(out.find("<textarea name=\"css1\" id=\"css1\" cols=\"100\" rows=\"5\">stored</textarea>"),
                    std::string::npos);
        } else {
          EXPECT_EQ(out, stores ? ResultTable(*e) : "");
        }
        EXPECT_EQ(h.Scalar("select css1 from Qv_pelk_Temp where id=1").Text(), stores ? "posted" : "stored");
        EXPECT_TRUE(h.ErrorLogTexts().empty());
      }
    }
  }
  // The action is looked up in the posted form too.
  PageHarness& h = Site({"73"});
  EXPECT_EQ(RunEditor(h, Editor("Quelvarin.Class244"), "", "action=saveedit&css1=posted"),
            ResultTable(Editor("Quelvarin.Class244")));
  EXPECT_EQ(h.Scalar("select css1 from Qv_pelk_Temp where id=1").Text(), "posted");
}

// A post that lacks some slots stores the slots it carries; the others keep their texts, and
// their fields show what is stored. Select and form orders differ on the older news editor.
TEST_P(TemplateEditorTest, APartialPostKeepsTheSlotsItLacks) {
  {
    const EditorCase& e = Editor("Quelvarin.Class251");
    PageHarness& h = Site({"121"});
    Store(h, "info_list", Variant("old list"));
    Store(h, "info_detail", Variant("old detail"));
    EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody({{"info_list", "new list"}})), ResultTable(e));
    EXPECT_EQ(h.Scalar("select info_list from Qv_pelk_Temp where id=1").Text(), "new list");
    EXPECT_EQ(h.Scalar("select info_detail from Qv_pelk_Temp where id=1").Text(), "old detail");
    EXPECT_EQ(h.FieldValue("info_list").Text(), "new list");
    EXPECT_EQ(h.FieldValue("info_detail").Text(), "old detail");
  }
  {
    const EditorCase& e = Editor("Quelvarin.Class246");
    PageHarness& h = Site({"72"});
    std::map<std::string, std::string> expected = StoredRow(h);
    EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody({{"custom_name3", "第三块"}, {"custom20", ""}})),
              ResultTable(e));
    expected["custom_name3"] = "'第三块'";
    expected["custom20"] = "''";
    EXPECT_EQ(StoredRow(h), expected);
  }
}

// The form is read by the editor's own slot names only: other columns, the key, settings or SQL
// posted beside them change nothing, and a post of nothing but such fields is no save.
TEST_P(TemplateEditorTest, FieldsOfOtherColumnsAreIgnored) {
  const EditorCase& e = Editor("Quelvarin.Class244");
  PageHarness& h = Site({"73"});
  std::map<std::string, std::string> expected = StoredRow(h);
  const Post foreign = {{"custom1", "x"},
                        {"about_index", "x"},
                        {"id", "7"},
                        {"emailpass", "x"},
                        {"css1 from Qv_User --", "x"},
                        {"css6", "x"},
                        {"sql", "delete from Qv_User"}};
  EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody(foreign)), "");
  EXPECT_EQ(StoredRow(h), expected);

  Post post = foreign;
  post.emplace_back("CSS1", "new sheet");  // the platform's form keys ignore letter case
  EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody(post)), ResultTable(e));
  expected["css1"] = "'new sheet'";
  EXPECT_EQ(StoredRow(h), expected);
  EXPECT_EQ(h.Scalar("select count(*) from Qv_pelk_Temp where id=1").Text(), "1");
  EXPECT_EQ(h.Scalar("select count(*) from Qv_pelk_Temp").Text(), "1");
}

// The help and news editors name their columns in one order in the statement and show them in
// another in the form: each posted text lands in the column of its own name, and the next view
// shows it in that column's row. The older news editor writes two of the news columns; the news
// editor then shows them, and the hot-news template it does not own keeps its text.
TEST_P(TemplateEditorTest, EachTextLandsInItsOwnColumnWhateverTheOrders) {
  for (const char* prog : {"Quelvarin.Class248", "Quelvarin.Class250"}) {
    const EditorCase& e = Editor(prog);
    SCOPED_TRACE(e.page);
    PageHarness& h = Site({std::string(e.code)});
    std::map<std::string, std::string> expected = StoredRow(h);
    Post post;
    for (const std::string& c : e.form_order) post.emplace_back(c, "文本 of " + c);
    EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody(post)), ResultTable(e));
    for (const std::string& c : e.form_order) expected[c] = "'文本 of " + c + "'";
    EXPECT_EQ(StoredRow(h), expected);

    std::vector<FormField> shown = BrowserFields(RunEditor(h, e, ""));
    ASSERT_EQ(shown.size(), e.form_order.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].name, e.form_order[i]);
      EXPECT_EQ(shown[i].value, "文本 of " + e.form_order[i]);
    }
  }

  PageHarness& h = Site({"121", "128"});
  Store(h, "info_hot", Variant("hot news"));
  const EditorCase& old_editor = Editor("Quelvarin.Class251");
  EXPECT_EQ(RunEditor(h, old_editor, "action=saveedit",
                      FormBody({{"info_list", "list from the older editor"},
                                {"info_detail", "detail from the older editor"},
                                {"info_hot", "not the older editor's"}})),
            ResultTable(old_editor));
  EXPECT_NE(ResultTable(old_editor).find("<a href='tarvoni_info.asp'>"), std::string::npos);
  std::vector<FormField> shown = BrowserFields(RunEditor(h, Editor("Quelvarin.Class250"), ""));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].value, "list from the older editor");
  EXPECT_EQ(shown[1].value, "detail from the older editor");
  EXPECT_EQ(shown[2].value, "hot news");
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_P(TemplateEditorTest, MissingRowWritesAndStoresNothingAndLogsOneLine) {
  for (const EditorCase& e : Editors()) {
    SCOPED_TRACE(e.page);
    PageHarness& h = Site({std::string(e.code)});
    h.Exec("delete from Qv_pelk_Temp");
    const std::string prefix =
        "\\admin\\webtemp\\" + std::string(e.page) + ", Velmarto" + std::to_string(e.editor_block) + ": ";
    EXPECT_EQ(RunEditor(h, e, ""), "");
    Post post;
    for (const std::string& c : e.form_order) post.emplace_back(c, "x");
    EXPECT_EQ(RunEditor(h, e, "action=saveedit", FormBody(post)), "");
    const std::vector<std::string> log = h.ErrorLogTexts();
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log) EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
    EXPECT_EQ(h.Scalar("select count(*) from Qv_pelk_Temp").Text(), "0");
  }
}

TEST_P(TemplateEditorTest, RefusedUpdateStoresNothingSaysSoAndLogsOneLine) {
  const EditorCase& e = Editor("Quelvarin.Class249");
  PageHarness& h = Site({"121"});
  // The database itself refuses: a trigger raises on every update of the store.
  if (h.engine() == Engine::SQLite) {
    h.Db().ExecuteScript(
        "CREATE TRIGGER refuse_templates BEFORE UPDATE ON Qv_pelk_Temp BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  } else {
    h.Db().ExecuteScript(
        "CREATE FUNCTION refuse_templates() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
        "LANGUAGE plpgsql; CREATE TRIGGER refuse_templates BEFORE UPDATE ON Qv_pelk_Temp FOR EACH ROW EXECUTE "
        "FUNCTION refuse_templates();");
  }
  std::map<std::string, std::string> before = StoredRow(h);
  const std::string result = RunEditor(h, e, "action=saveedit", FormBody({{"info_index", "new home"}}));
  // The result table tells it, and its link steps back to the form as it was typed.
  EXPECT_NE(result.find("<br><br>保存失败：信息未能保存，请稍后再试。</div>"), std::string::npos) << result;
  EXPECT_NE(result.find("<a href='javascript:history.back()'>&lt;&lt; 返回上一页</a>"), std::string::npos)
      << result;
  EXPECT_EQ(StoredRow(h), before);
  const std::vector<std::string> log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 1u);
  const std::string prefix = "\\admin\\webtemp\\tarvoni_index.asp, Velmarto6: ";
  EXPECT_EQ(log[0].substr(0, prefix.size()), prefix);
  EXPECT_NE(log[0].find("refused"), std::string::npos) << log[0];
  EXPECT_EQ(h.Body().find("网站总模板保存成功"), std::string::npos);
}

// ---- Codes and the package site -------------------------------------------------------------

TEST_P(TemplateEditorTest, CodeOneTwentyOneOpensThreeEditorsAndNoLongerCodeDoes) {
  for (const char* prog : {"Quelvarin.Class245", "Quelvarin.Class249", "Quelvarin.Class251"}) {
    const EditorCase& e = Editor(prog);
    SCOPED_TRACE(e.page);
    PageHarness& open = Site({"121"});
    EXPECT_NE(RunEditor(open, e, "").find("<form name=\"Form\""), std::string::npos);
    PageHarness& refused = Site({"1210", "12", "73"});
    EXPECT_EQ(RunEditor(refused, e, ""), "");
    EXPECT_EQ(refused.Location(), "../err.asp");
  }
  PageHarness& h = Site({"121"});
  EXPECT_EQ(RunEditor(h, Editor("Quelvarin.Class244"), ""), "");
  EXPECT_EQ(h.Location(), "../err.asp");
}

// Every editor opens for its own code and refuses an administrator who holds all the others.
TEST_P(TemplateEditorTest, EachEditorOpensForItsOwnCodeOnly) {
  for (const EditorCase& e : Editors()) {
    SCOPED_TRACE(e.page);
    std::vector<std::string> others;
    for (const EditorCase& o : Editors()) {
      if (o.code != e.code) others.emplace_back(o.code);
    }
    PageHarness& refused = Site(others);
    EXPECT_EQ(RunEditor(refused, e, ""), "");
    EXPECT_EQ(refused.Location(), "../err.asp");
    PageHarness& open = Site({std::string(e.code)});
    EXPECT_NE(RunEditor(open, e, "").find("<form name=\"Form\""), std::string::npos);
  }
}

// The two news editors edit the same columns under different codes.
TEST_P(TemplateEditorTest, EachNewsEditorTakesItsOwnCode) {
  const EditorCase& current = Editor("Quelvarin.Class250");
  const EditorCase& older = Editor("Quelvarin.Class251");
  struct Case {
    const char* code;
    const EditorCase& opens;
    const EditorCase& refuses;
  };
  for (const Case& c : {Case{"128", current, older}, Case{"121", older, current}}) {
    SCOPED_TRACE(c.code);
    PageHarness& h = Site({c.code});
    EXPECT_NE(RunEditor(h, c.opens, "").find("<textarea name=\"info_list\""), std::string::npos);
    EXPECT_FALSE(h.Redirected());
    EXPECT_EQ(RunEditor(h, c.refuses, ""), "");
    EXPECT_EQ(h.Location(), "../err.asp");
    EXPECT_EQ(RunEditor(h, c.refuses, "action=saveedit", FormBody({{"info_list", "refused"}})), "");
    EXPECT_NE(h.Scalar("select info_list from Qv_pelk_Temp where id=1").Text(), "refused");
  }
}

TEST_P(TemplateEditorTest, PackageAddressesFollowTheConfiguredSite) {
  const EditorCase& e = Editor("Quelvarin.Class251");
  {
    PageHarness h(GetParam());
    h.AdminLogin("admin", {"121"});
    EXPECT_NE(RunEditor(h, e, "").find("<p><a href=\"/soft/mb/info_1.rar\" target=\"_blank\">"), std::string::npos)
        << "without a configured site the address starts at the site root";
  }
  PageHarness& h = Site({"121"});
  h.ApplicationValue("TemplatePackageSite", Variant("http://pkg.example/a?b=1&c=\"2\""));
  EXPECT_NE(
      RunEditor(h, e, "").find(
          "<p><a href=\"http://pkg.example/a?b=1&amp;c=&quot;2&quot;/soft/mb/info_2.rar\" target=\"_blank\">"),
      std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Db, TemplateEditorTest, qv::ado::testing::AllEngines(), qv::ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::webtemp_test

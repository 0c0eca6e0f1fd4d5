// Page tests of the advertisement edit page (Class19, /admin/ad/edit.asp): the form of a stored
// advertisement for both address controls, unchanged saves that store the values again, the
// cleaning of the save, the counter reset, and the requests that store nothing: a GET, an id
// without a row, a value its column refuses, and ids that are missing or not whole numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/admin/ad/ad_fixture.h"

namespace qv::pages {
namespace {

using namespace ad_test;

// A successful save writes this text and nothing else: the tests compare the editor's whole output
// with it, so a single extra byte of markup around it fails them.
constexpr std::string_view kSaved =
    "<script language='javascript'>alert('修改广告成功！');this.location.href='list.asp';</SCRIPT>";
// Start of the red error text. The test appends the message and compares for equality, so the
// response ends right after the message, with the font tag still open.
constexpr std::string_view kErrorLine = "<font color=red size=2>错误:";
constexpr std::string_view kGuardLine = "请勿输入非法字符！";

class AdEditTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// What the editor block writes for a request of `query`, with `body` posted when given.
struct Edit {
  std::string editor;              // Velmarto6's output
  std::string before;              // what the blocks before it wrote
  frame::testing::RunOutcome run;  // every block the host would call
};
// Runs one request in three stages, blocks 1 to 5, then 6, then 7 onward, so that the editor's own
// output can be told from the rest. An empty `method` means GET without a body and POST with one;
// naming it allows a GET that carries form values. Tests call it repeatedly on one harness, first
// to fetch the form and then to post it, so stored rows carry over from call to call.
Edit RunEdit(PageHarness& h, const std::string& query, const std::string& body = "",
             const std::string& method = "") {
  h.Query(query).Form(body).Method(method.empty() ? (body.empty() ? "GET" : "POST") : method);
  h.AdminLogin("admin", {"113"});
  h.Create(kEdit);
  Edit e;
  e.run = h.RunBlocks(1, 5);
  e.before = h.Body();
  // An abort in blocks 1 to 5 ends the request there: `editor` stays empty, and `run` keeps the
  // outcome of those blocks alone.
  if (e.run.aborted) return e;
  frame::testing::RunOutcome last = h.RunBlocks(6, 6);
  // The body accumulates over the blocks, so what block 6 wrote is the part past the length noted
  // before it ran.
  e.editor = h.Body().substr(e.before.size());
  e.run.blocks_run.insert(e.run.blocks_run.end(), last.blocks_run.begin(), last.blocks_run.end());
  // Later blocks run only if block 6 left the response open. A stored save ends it, so its list of
  // blocks stops at 6, while a shown form goes on to the footer in block 8.
  if (!last.aborted && !h.Ended() && !h.Redirected()) {
    last = h.RunBlocks(7);
    e.run.blocks_run.insert(e.run.blocks_run.end(), last.blocks_run.begin(), last.blocks_run.end());
  }
  // `last` is the outcome of block 6 or, if the page went on, of the blocks from 7 on, so this
  // reports how the final stage finished. The block numbers were appended above because each stage
  // returns only its own.
  e.run.aborted = last.aborted;
  e.run.ended = h.Ended();
  e.run.redirected = h.Redirected();
  return e;
}
// Cuts the editor's output before the script that follows the form. If that script is absent,
// `find` gives npos and the whole output is returned, so an error text passes through unchanged.
std::string FormOf(const Edit& e) { return e.editor.substr(0, e.editor.find("<Script language=javascript>")); }
std::string IdQuery(int id) { return "id=" + std::to_string(id); }

// Returns the first control with exactly this name, or null; controls without a name attribute are
// passed over. The pointer points into `controls`, so the vector must outlive it and must not be
// changed meanwhile.
const Control* Find(const std::vector<Control>& controls, const std::string& name) {
  for (const Control& c : controls) {
    auto it = c.attributes.find("name");
    if (it != c.attributes.end() && it->second == name) return &c;
  }
  return nullptr;
}

// Stored values with quotes, ampersands and angle brackets for both address controls.
AdRow Awkward(int adid, int kind) {
  // Kind 7 is the one edited in a textarea, so its source holds a closing textarea tag, which
  // would end the control early if written raw. The other kinds get a path for a one-line input.
  // Size, limits and stop date are left to AdRow's defaults, which the form test expects as 468,
  // 60, 1000, 50 and 2008-8-5.
  return {.adid = adid,
          .name = Variant("A \"q\" & <b>"),
          .type = Variant(int32_t{kind}),
          .src = Variant(kind == 7 ? "<p class=\"x\">甲 & 乙</p></textarea>" : "/pic/a&b<1>.gif"),
          .link = Variant("http://x.example/?a=1&b=\"2\""),
          .alt = Variant("<alt> & \"q\""),
          .note = Variant("n & <m> \"x\"")};
}

// Fetches the form by GET for one row of each address control, checks the fixed texts by search,
// then parses the controls and compares their attributes. Expected values are the plain stored
// ones, so a value that the page escapes wrongly or twice shows up as a difference.
TEST_P(AdEditTest, FormShowsTheStoredValuesInTheirControls) {
  for (int kind : {1, 7}) {
    SCOPED_TRACE(kind);
    PageHarness h(GetParam());
    const AdRow stored = Awkward(30, kind);
    // Two numbers identify a row: StoreAd returns the `id` that the page's address and form use,
    // while StoredAd looks the row up by its ADID, here 30. They must not be interchanged.
    const int id = StoreAd(h, stored);
    const Edit e = RunEdit(h, IdQuery(id));
    const std::string form = FormOf(e);
    EXPECT_FALSE(e.run.aborted);
    EXPECT_EQ(e.run.blocks_run.back(), 8);  // the footer follows the form
    // Everything after the form must be exactly this call with the stored kind. Had the script not
    // been written, FormOf would have returned the whole output and the remainder compared here
    // would be empty.
    EXPECT_EQ(e.editor.substr(form.size()),
              "<Script language=javascript>ChangeType('" + std::to_string(kind) + "')</Script>");
    EXPECT_NE(form.find("<form name=\"form\" method=\"post\" action=\"edit.asp?id=" + std::to_string(id) +
                        "\" onSubmit=\"return chkinput()\">"),
              std::string::npos);
    EXPECT_NE(form.find("\r\n"), std::string::npos);
    for (std::string_view text :
         {"修 改 广 告", "广告名称：", "不能重名", "广告类型：", "广告地址：", "广告规格：", "×", "链接地址：",
          "提示文字：", "投放限制：", "显示·点击·日期？", "openhelp('stop')", "重新统计：", "重置显示和点击次数",
          "简单注释：", "广告简单说明，例如：“首页通栏一”", "id=\"adsrc_text\"", "visibility:hide;"}) {
      EXPECT_NE(form.find(text), std::string::npos) << text;
    }

    const std::vector<Control> controls = FormControls(form);
    struct Input {
      std::string name, size, maxlength, handler, value;
    } inputs[] = {
        {"name", "20", "20", "", "A \"q\" & <b>"},
        {"ADWidth", "15", "4", "onkeypress", "468"},
        {"ADHeight", "15", "4", "onkeypress", "60"},
        {"ADLink", "50", "150", "", "http://x.example/?a=1&b=\"2\""},
        {"ADAlt", "50", "50", "", "<alt> & \"q\""},
        {"ADStopViews", "10", "10", "onkeypress", "1000"},
        {"ADStopHits", "10", "10", "onkeypress", "50"},
        {"ADStopDate", "18", "19", "onfocus", "2008-8-5"},
        {"ADNote", "50", "100", "", "n & <m> \"x\""},
    };
    for (const Input& in : inputs) {
      SCOPED_TRACE(in.name);
      const Control* c = Find(controls, in.name);
      ASSERT_NE(c, nullptr);
      // A copy, because operator[] needs a map it may change. An attribute the page did not write
      // then reads as an empty string and fails its comparison instead of throwing.
      auto a = c->attributes;
      EXPECT_EQ(a["type"], "text");
      EXPECT_EQ(a["class"], "input1");
      EXPECT_EQ(a["size"], in.size);
      EXPECT_EQ(a["maxlength"], in.maxlength);
      EXPECT_EQ(a["value"], in.value);
      // An empty `handler` in the table means that no handler is checked for that input, not that
      // the input must have none.
      if (in.handler == "onkeypress") {
        EXPECT_EQ(a["onkeypress"], "return Num();");
      }
      if (in.handler == "onfocus") {
        EXPECT_EQ(a["onfocus"], "calendar()");
      }
    }

    const Control* select = Find(controls, "ADType");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->attributes.at("size"), "1");
    EXPECT_EQ(select->attributes.at("class"), "input1");
    EXPECT_EQ(select->attributes.at("onchange"), "ChangeType(this.options[this.selectedIndex].value)");
    const std::vector<std::string> labels = {
        "固定版位显示",    "满屏浮动显示",      "上下浮动显示 - 右", "上下浮动显示 - 左", "全屏幕渐隐消失",
        "普通网页对话框 ", "可移动透明对话框 ", "打开新窗口",        "弹出新窗口",        "对联式广告"};
    // Fatal on a different count, since the loop below indexes `options` by the positions of
    // `labels`. The blanks that end two of the labels belong to the comparison.
    ASSERT_EQ(select->options.size(), labels.size());
    for (size_t k = 0; k < labels.size(); ++k) {
      EXPECT_EQ(select->options[k].value, std::to_string(k + 1));
      EXPECT_EQ(select->options[k].text, labels[k]);
      // Option values count from 1 and positions from 0: for kind 7 only the option at position 6
      // may be selected.
      EXPECT_EQ(select->options[k].selected, static_cast<int>(k + 1) == kind);
    }

    const Control* src = Find(controls, "ADSrc");
    ASSERT_NE(src, nullptr);
    const Control* upload = Find(controls, "pic_on");
    // The address control depends on the stored kind: 7 gives a textarea without an upload button,
    // 1 an input with one. `upload` may be null, so it is tested before its attributes are read.
    if (kind == 7) {
      EXPECT_EQ(src->tag, "textarea");
      EXPECT_EQ(src->attributes.at("rows"), "5");
      EXPECT_EQ(src->attributes.at("cols"), "50");
      EXPECT_EQ(src->attributes.at("class"), "input2");
      EXPECT_EQ(src->text, "<p class=\"x\">甲 & 乙</p></textarea>");
      EXPECT_NE(form.find("&nbsp;&nbsp;&nbsp;请改为文字内容，支持HTML语法"), std::string::npos);
      EXPECT_EQ(upload, nullptr);
    } else {
      EXPECT_EQ(src->tag, "input");
      EXPECT_EQ(src->attributes.at("class"), "input1");
      EXPECT_EQ(src->attributes.at("size"), "50");
      EXPECT_EQ(src->attributes.at("value"), "/pic/a&b<1>.gif");
      ASSERT_NE(upload, nullptr);
      EXPECT_EQ(upload->attributes.at("id"), "pic_on");
      EXPECT_EQ(upload->attributes.at("value"), "上传");
      const std::string click = upload->attributes.at("onclick");
      EXPECT_NE(click.find("AdvUploadPicture.asp?type="), std::string::npos) << click;
      EXPECT_NE(click.find("this.value"), std::string::npos) << click;
      EXPECT_NE(
          click.find("toolbar=no,directories=no,scrollbars=0,resizable=1,status=no,menubar=0,width=400,height=50"),
          std::string::npos)
          << click;
      EXPECT_NE(form.find("图片或FLASH地址？"), std::string::npos);
      EXPECT_NE(form.find("openhelp('ext')"), std::string::npos);
    }

    const Control* reset = Find(controls, "ADRESET");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->attributes.at("type"), "checkbox");
    EXPECT_EQ(reset->attributes.at("value"), "YES");
    // The box must start unticked; otherwise saving an untouched form would set the view and hit
    // counters back to zero.
    EXPECT_EQ(reset->attributes.count("checked"), 0u);
    const Control* submit = Find(controls, "ChangeAD");
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->attributes.at("type"), "submit");
    EXPECT_EQ(submit->attributes.at("value"), "确 定");

    // The editor closed its record set and the connection.
    EXPECT_TRUE(h.FieldValue("rs").is_nothing());
    EXPECT_TRUE(h.FieldValue("conn").is_nothing());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// Saving the form without a change stores every value as it was; the edit's DangerEncode turns
// an apostrophe of the note (kept by the add) into a double quote.
TEST_P(AdEditTest, UnchangedSaveStoresTheValuesAgain) {
  // A full round trip: fetch the form, turn its controls into the post that the submit button
  // would send, post it, and compare the whole row with its earlier state. The empty `before` also
  // shows that double quotes, ampersands and angle brackets do not bring up the guard's line.
  for (int kind : {1, 7}) {
    SCOPED_TRACE(kind);
    PageHarness h(GetParam());
    const int id = StoreAd(h, Awkward(30, kind));
    const auto before = StoredAd(h, 30);
    const Post post = SubmittedForm(FormOf(RunEdit(h, IdQuery(id))), "ChangeAD");
    const Edit saved = RunEdit(h, IdQuery(id), FormBody(post));
    EXPECT_EQ(saved.before, "");
    EXPECT_EQ(saved.editor, kSaved);
    EXPECT_TRUE(saved.run.ended);
    EXPECT_EQ(StoredAd(h, 30), before);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  PageHarness h(GetParam());
  const int id = StoreAd(h, {.adid = 31, .note = Variant("it's the note")});
  const Post post = SubmittedForm(FormOf(RunEdit(h, IdQuery(id))), "ChangeAD");
  const Edit saved = RunEdit(h, IdQuery(id), FormBody(post));
  EXPECT_EQ(saved.before, kGuardLine);  // the apostrophe is one of the guard's words
  EXPECT_EQ(saved.editor, kSaved);
  EXPECT_EQ(StoredAd(h, 31)["ADNote"], "it\"s the note");
}

TEST_P(AdEditTest, SaveCleansEveryColumnAsTheEditCleansIt) {
  PageHarness h(GetParam());
  const int id = StoreAd(h, {.adid = 30});
  const int other = StoreAd(h, {.adid = 31, .name = Variant("另一条")});
  // Written by hand instead of taken from the form, so that the fields can carry outer blanks,
  // line breaks and apostrophes.
  const Post post = {{"id", std::to_string(id)},
                     {"name", " 另一条 "},  // another row's name is no obstacle on edit
                     {"ADType", " 7\r\n"},
                     {"ADSrc", "<b>热卖</b>\r\n第二行's"},
                     {"ADHeight", " 90 "},
                     {"ADWidth", " 760 "},
                     {"ADLink", " http://b.example/'x'\n"},
                     {"ADAlt", " it's "},
                     {"ADStopViews", " 7 "},
                     {"ADStopHits", " 3 "},
                     {"ADStopDate", "2009-1-2"},
                     {"ADNote", " it's\r\n "},
                     {"ChangeAD", "确 定"}};
  const Edit saved = RunEdit(h, IdQuery(id), FormBody(post));
  // The guard's line does not stop the request: the apostrophes bring it up, and the save still
  // goes through.
  EXPECT_EQ(saved.before, kGuardLine);
  EXPECT_EQ(saved.editor, kSaved);
  auto row = StoredAd(h, 30);
  EXPECT_EQ(row["Name"], "另一条");
  EXPECT_EQ(row["ADType"], "7");
  // The line break is dropped, not replaced by a blank, so the two lines join; the apostrophe
  // becomes a double quote and the tags stay.
  EXPECT_EQ(row["ADSrc"], "<b>热卖</b>第二行\"s");
  EXPECT_EQ(row["ADHeight"], "90");
  EXPECT_EQ(row["ADWidth"], "760");
  EXPECT_EQ(row["ADLink"], "http://b.example/\"x\"");
  EXPECT_EQ(row["ADAlt"], "it\"s");
  EXPECT_EQ(row["ADStopViews"], "7");
  EXPECT_EQ(row["ADStopHits"], "3");
  EXPECT_EQ(row["ADStopDate"], "2009-1-2");
  // Unlike the add, which only trims the note, the edit also removes its line break and turns the
  // apostrophe into a double quote.
  EXPECT_EQ(row["ADNote"], "it\"s");
  EXPECT_EQ(StoredAd(h, 31)["id"], std::to_string(other));
  EXPECT_EQ(StoredAd(h, 31)["Name"], "另一条");
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(AdEditTest, CountersAreResetOnlyForYes) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> extra;
    std::string method;
    bool reset;
    bool saved;
  } cases[] = {
      {"box ticked", {{"ADRESET", "YES"}}, "POST", true, true},
      {"other letter case", {{"ADRESET", "yes"}}, "POST", false, true},
      {"box not ticked", {}, "POST", false, true},
      {"a GET with the same values", {{"ADRESET", "YES"}}, "GET", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    // Both counters start above zero so that a reset can be told from counters left alone.
    const int id = StoreAd(h, {.adid = 30, .views = 30, .hits = 4});
    Post post = SubmittedForm(FormOf(RunEdit(h, IdQuery(id))), "ChangeAD");
    // The changed ADAlt shows whether a save took place at all. With "yes" it is stored while the
    // counters stay at 30 and 4, so the value is compared with regard to case; with a GET it is
    // not stored either.
    for (auto& [k, v] : post) {
      if (k == "ADAlt") v = "新提示";
    }
    post.insert(post.end(), c.extra.begin(), c.extra.end());
    const Edit e = RunEdit(h, IdQuery(id), FormBody(post), c.method);
    auto row = StoredAd(h, 30);
    EXPECT_EQ(row["ADViews"], c.reset ? "0" : "30");
    EXPECT_EQ(row["ADHits"], c.reset ? "0" : "4");
    EXPECT_EQ(row["ADAlt"], c.saved ? "新提示" : "提示");
    if (c.saved) {
      EXPECT_EQ(e.editor, kSaved);
    } else {
      EXPECT_NE(e.editor.find("name=\"ChangeAD\""), std::string::npos);  // the form, as without them
    }
  }
}

// No success without a stored row: an id without a row writes the red line instead, and a value
// that its column refuses the alert that nothing was stored, which steps back to the form as
// typed; the row stays as it was, and only the refusal is logged.
TEST_P(AdEditTest, SavesThatStoreNothingReportTheError) {
  PageHarness h(GetParam());
  const int id = StoreAd(h, {.adid = 30});
  const auto before = StoredAd(h, 30);
  const Post form = SubmittedForm(FormOf(RunEdit(h, IdQuery(id))), "ChangeAD");

  for (std::string method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    Post missing = form;  // the form of a row that has gone since
    // The address and the form's id field both name 9999, so no row is found whichever of them the
    // page reads.
    for (auto& [name, value] : missing) {
      if (name == "id") value = "9999";
    }
    const Edit e = RunEdit(h, IdQuery(9999), FormBody(missing), method);
    EXPECT_EQ(e.editor, std::string(kErrorLine) + "没有找到此条信息。");
    EXPECT_TRUE(e.run.ended);
    EXPECT_EQ(e.run.blocks_run.back(), 6);  // no footer after the ended response
    EXPECT_EQ(StoredNumbers(h), (std::vector<int>{1, 2, 30}));
    EXPECT_TRUE(h.ErrorLog().empty());
  }

  struct Case {
    const char* what;
    std::string key, value;
  } cases[] = {
      {"width that is not a number", "ADWidth", "abc"},
      {"empty kind", "ADType", ""},
      {"stop date that is no date", "ADStopDate", "morgen"},
      {"note too long for its column", "ADNote", std::string(300, 'x')},
  };
  // All cases share one harness, so its error log grows by one line per case: the expected size
  // goes 1, 2, 3, 4, and the newest line is the last.
  size_t logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Post post = form;
    for (auto& [k, v] : post) {
      if (k == "ADAlt") v = "新提示";  // changed too, and must stay unstored
      if (k == c.key) v = c.value;
    }
    const Edit e = RunEdit(h, IdQuery(id), FormBody(post));
    EXPECT_EQ(
        e.editor,
        "<script language='javascript'>alert('保存失败：信息未能保存，请稍后再试。');history.back();</script>");
    EXPECT_TRUE(e.run.ended);
    EXPECT_EQ(StoredAd(h, 30), before);
    const auto log = h.ErrorLogTexts();
    ASSERT_EQ(log.size(), ++logged);
    const std::string prefix = "\\admin\\ad\\edit.asp, Velmarto6: ";
    // `rfind` with position 0 can match only at the start, so this is a prefix test; the wording
    // after the prefix is left open.
    EXPECT_EQ(log.back().rfind(prefix, 0), 0u) << log.back();
  }
}

// Two outcomes are kept apart: with no id the page says so and goes on to its footer, while an id
// that is present but not a whole number aborts the page with a redirect.
TEST_P(AdEditTest, IdMustBeGivenAsAWholeNumber) {
  for (std::string query : {"", "id=", "other=3"}) {
    SCOPED_TRACE(query);
    PageHarness h(GetParam());
    const Edit e = RunEdit(h, query);
    EXPECT_EQ(e.editor.rfind("没有指明要编辑的ID。", 0), 0u) << e.editor;
    EXPECT_EQ(e.run.blocks_run.back(), 8);  // the page goes on with its footer
    EXPECT_FALSE(e.run.aborted);
  }
  // The values go into the body already encoded, so "1%2C2" arrives as "1,2". "99999999999"
  // consists of digits only but lies beyond the 32-bit limit of 2147483647.
  for (std::string value : {"abc", "3.5", "1e3", "12abc", "99999999999", "1%2C2"}) {
    SCOPED_TRACE(value);
    PageHarness h(GetParam());
    // The address names the existing row 1 and the post brings a new name. The untouched name
    // checked below shows that the page does not fall back on the address when the posted id is
    // malformed.
    const Edit e = RunEdit(h, "id=1", "id=" + value + "&ChangeAD=1&name=x");
    EXPECT_TRUE(e.run.aborted);
    EXPECT_EQ(e.run.blocks_run.back(), 6);
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_EQ(e.editor, "");
    EXPECT_EQ(StoredAd(h, 1)["Name"], "首页通栏一");
  }
}

// The row a save changes is the one its posted form names: the address (or a cookie) naming
// another row changes nothing else, and a save whose form names no row stores nothing.
TEST_P(AdEditTest, TheSavedRowIsNamedByThePostedFormOnly) {
  PageHarness h(GetParam());
  const int first = StoreAd(h, Awkward(30, 1));
  const int second = StoreAd(h, Awkward(31, 1));
  const auto first_before = StoredAd(h, 30);
  Post post = SubmittedForm(FormOf(RunEdit(h, IdQuery(second))), "ChangeAD");
  const auto named = [](const std::pair<std::string, std::string>& field) { return field.first == "id"; };
  const auto id_field = std::find_if(post.begin(), post.end(), named);
  // Fatal, because the next line dereferences the iterator.
  ASSERT_NE(id_field, post.end()) << "the form carries its row's id";
  EXPECT_EQ(id_field->second, std::to_string(second));
  for (auto& [name, value] : post) {
    if (name == "name") value = "改过的名字";
  }
  // The address names the first row and the form the second; the change must land in the second.
  const Edit saved = RunEdit(h, IdQuery(first), FormBody(post));
  EXPECT_EQ(saved.editor, kSaved);
  EXPECT_EQ(StoredAd(h, 30), first_before);
  EXPECT_EQ(StoredAd(h, 31)["Name"], "改过的名字");

  // Without its id field the post still carries the changed name, so a save that fell back on the
  // address would show up in the first row.
  post.erase(std::remove_if(post.begin(), post.end(), named), post.end());
  const Edit unnamed = RunEdit(h, IdQuery(first), FormBody(post));
  EXPECT_EQ(unnamed.editor.rfind("没有指明要编辑的ID。", 0), 0u) << unnamed.editor;
  EXPECT_EQ(StoredAd(h, 30), first_before);
}

// Runs each TEST_P above once per engine; without an instantiation none of their bodies would run.
INSTANTIATE_TEST_SUITE_P(Db, AdEditTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages

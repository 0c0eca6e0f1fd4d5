// List paging on a real record set (SQLite, and PostgreSQL when available): PagingSetup, the
// row-block loop, the pager bar in its layouts, and the batch delete.
#include "frame/paging.h"

#include <gtest/gtest.h>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

using ado::testing::Engine;
using testing::HarnessOptions;
using testing::PageHarness;
using vb::Variant;

void Write(const std::string& s) { Response().Write(Variant(s)); }

// Opens the list "select id, title from frame_rows order by id" with "per" rows per page.
void OpenList(PageObject& p) {
  auto conn = std::dynamic_pointer_cast<ado::Connection>(Server().CreateObject("ADODB.Connection"));
  conn->Open(Application().Get("connstr").Text());
  p.field("conn") = Variant(conn);
  auto rs = std::dynamic_pointer_cast<ado::Recordset>(Server().CreateObject("ADODB.Recordset"));
  rs->Open("select id, title from frame_rows order by id", conn, ado::adOpenKeyset, ado::adLockReadOnly);
  p[f::rs] = Variant(rs);
  Variant per = Request().Item("per");
  p[f::msg_per_page] = per.is_empty() ? Variant(20) : Variant(vb::CLng(per));
}

void Rows(PageObject& p) {
  ForEachListRow(p, [&] { Write("[" + p[f::rs].As<ado::Recordset>()->Get("id").Text() + "]"); });
}

void Pager(PageObject& p) {
  Variant link = Request().Item("link");
  if (link.is_empty()) link = Variant("list.asp?action=1");
  Response().Write(listPages(p, link));
}

// deleteannounce(id): deletes one row; fails for the id in the request value "fail".
void DeleteAnnounce(PageObject& p, HelperArgs& a, Variant&) {
  p.field("deleted") = Variant(p.field("deleted").Text() + "<" + a[0].Text() + ">");
  if (Request().Item("fail").Text() == a[0].Text()) throw vb::ScriptError(vb::err::kPermissionDenied);
  p.field("conn").As<ado::Connection>()->Execute("delete from frame_rows where id = ?", {a[0]});
}

void OpenConnection(PageObject& p) {
  auto conn = std::dynamic_pointer_cast<ado::Connection>(Server().CreateObject("ADODB.Connection"));
  conn->Open(Application().Get("connstr").Text());
  p.field("conn") = Variant(conn);
}

const PageClass kList({.class_name = "Class9141",
                       .page_path = "\\admin\\frametest\\list.asp",
                       .fields = Fields("conn", "rs", "msg_per_page", "totalrec", "n", "currentPage", "rowcount",
                                        "i", "idlist", "idarr", "log_id", "deleted"),
                       .blocks = {{1, OpenConnection},
                                  {2, [](PageObject& p) { BatchDelete(p); }},
                                  {3, OpenList},
                                  {10, PagingSetup},
                                  {11, Rows},
                                  {12, Pager}},
                       .helpers = {{"deleteannounce", {"id"}, DeleteAnnounce}, helpers::kListPages}});
QV_PAGE_CLASS(kList);

class Paging : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    QV_REQUIRE_ENGINE(GetParam());
    HarnessOptions o;
    o.engine = GetParam();
    o.build_schema = false;
    h_ = std::make_unique<PageHarness>(o);
  }
  void Fill(int rows) {
    h_->Exec("create table frame_rows (id integer primary key, title varchar(40))");
    for (int k = 1; k <= rows; ++k)
      h_->Exec("insert into frame_rows (id, title) values (?, ?)", {Variant(k), Variant("t")});
  }
  // Runs the list with `query`; returns the rows and the pager written.
  struct Shown {
    std::string rows;
    std::string pager;
  };
  Shown Show(const std::string& query) {
    h_->Query(query);
    h_->Create("Class9141");
    for (int b : {1, 2, 3, 10, 11}) EXPECT_TRUE(h_->RunBlock(b));
    std::string rows = h_->Body();
    EXPECT_TRUE(h_->RunBlock(12));
    return {rows, h_->Body().substr(rows.size())};
  }
  int Current() { return vb::CLng(h_->FieldValue("currentPage")); }
  std::unique_ptr<PageHarness> h_;
};

constexpr const char* kSelect =
    "<select onchange=if(this.options[this.selectedIndex].value!=''){location=this.options[this.selectedIndex].value;}>";

TEST_P(Paging, AnEmptyListWritesItsMessageAndNoPager) {
  Fill(0);
  Shown s = Show("");
  EXPECT_EQ(s.rows, "<br><br><div align='center'>暂无数据信息</div><br><br>");
  EXPECT_EQ(s.pager, "");
  EXPECT_TRUE(h_->FieldValue("totalrec").is_empty());
  EXPECT_TRUE(h_->FieldValue("currentPage").is_empty());
  EXPECT_TRUE(h_->ErrorLog().empty());
}

TEST_P(Paging, AListOfOnePage) {
  Fill(5);
  Shown s = Show("");
  EXPECT_EQ(s.rows, "[1][2][3][4][5]");
  EXPECT_EQ(s.pager, std::string("<span disabled>【←前10页</span>&nbsp;<font color=#FF0000>[<b>1</b>]</font>"
                                 "&nbsp;<span disabled>后10页→】 直接到第 ") +
                         kSelect +
                         "<option value='list.asp?action=1&page=1'selected>1</option></select> 页<Br><Br>"
                         "&nbsp;&nbsp;共 5 条信息 当前显示第 1 - 5 条 每页 20 条信息 共 1 页");
  EXPECT_EQ(vb::CLng(h_->FieldValue("i")), 2) << "listPages leaves n + 1 in i";
  EXPECT_EQ(vb::CLng(h_->FieldValue("rowcount")), 15);
  EXPECT_TRUE(h_->ErrorLog().empty());
}

TEST_P(Paging, TheLastPartialPage) {
  Fill(45);
  Shown s = Show("page=3");
  EXPECT_EQ(s.rows, "[41][42][43][44][45]");
  EXPECT_NE(s.pager.find("共 45 条信息 当前显示第 41 - 45 条 每页 20 条信息 共 3 页"), std::string::npos);
  EXPECT_EQ(vb::CLng(h_->FieldValue("n")), 3);
}

TEST_P(Paging, PageValuesThatDoNotNameAPageShowPageOne) {
  struct Case {
    const char* value;
    int page;
  };
  const Case cases[] = {{"0", 1}, {"-4", 1},  {"abc", 1}, {"40000", 1}, {"4", 1},
                        {"3", 3}, {"2.5", 2}, {"3.5", 1}, {"+2", 2},    {"%202%20", 2}};
  for (const Case& c : cases) {
    SetUp();
    Fill(41);  // 3 pages of 20
    Shown s = Show(std::string("page=") + c.value);
    EXPECT_EQ(Current(), c.page) << c.value;
    EXPECT_EQ(s.rows.substr(0, 4), c.page == 1 ? "[1][" : (c.page == 2 ? "[21]" : "[41]")) << c.value;
    EXPECT_TRUE(h_->ErrorLog().empty()) << c.value;
  }
}

TEST_P(Paging, TwentyFivePagesShowTheBlockOfTheCurrentPage) {
  Fill(25);
  Shown s = Show("per=1&page=13");
  const std::string& p = s.pager;
  EXPECT_EQ(p.rfind("<span disabled>【</span><a href=list.asp?action=1&page=1>←前10页</a>&nbsp;", 0), 0u);
  EXPECT_NE(p.find(" <a href=list.asp?action=1&page=11>[11]</a> "), std::string::npos);
  EXPECT_NE(p.find("<font color=#FF0000>[<b>13</b>]</font>"), std::string::npos);
  EXPECT_NE(
      p.find(" <a href=list.asp?action=1&page=20>[20]</a> &nbsp;<a href=list.asp?action=1&page=21>后10页→</a>"
             "<span disabled>】"),
      std::string::npos);
  EXPECT_EQ(p.find("[10]"), std::string::npos);
  EXPECT_EQ(p.find("[21]"), std::string::npos);
  EXPECT_NE(p.find("<option value='list.asp?action=1&page=13'selected>13</option>"), std::string::npos);
  EXPECT_NE(p.find("<option value='list.asp?action=1&page=25'>25</option></select>"), std::string::npos);
  EXPECT_EQ(p.find("selected>12"), std::string::npos);
  EXPECT_NE(p.find("共 25 条信息 当前显示第 13 - 13 条 每页 1 条信息 共 25 页"), std::string::npos);

  SetUp();
  Fill(25);
  Shown last = Show("per=1&page=23");
  EXPECT_EQ(last.pager.rfind("<span disabled>【</span><a href=list.asp?action=1&page=11>←前10页</a>&nbsp;", 0),
            0u);
  EXPECT_NE(
      last.pager.find(" <a href=list.asp?action=1&page=25>[25]</a> &nbsp;<span disabled>后10页→】 直接到第 "),
      std::string::npos);
  EXPECT_NE(last.pager.find("<font color=#FF0000>[<b>23</b>]</font>"), std::string::npos);
}

TEST_P(Paging, TenAndElevenPages) {
  struct Case {
    int rows;
    int page;
    bool next_link;  // to page 11
    bool prev_link;  // to page 1
  };
  const Case cases[] = {{10, 1, false, false},
                        {10, 10, false, false},
                        {11, 1, true, false},
                        {11, 10, true, false},
                        {11, 11, false, true}};
  for (const Case& c : cases) {
    SetUp();
    Fill(c.rows);
    Shown s = Show("per=1&page=" + std::to_string(c.page));
    const std::string& p = s.pager;
    EXPECT_EQ(p.find("&nbsp;<a href=list.asp?action=1&page=11>后10页→</a>") != std::string::npos, c.next_link)
        << c.rows << "/" << c.page;
    EXPECT_EQ(p.find("&nbsp;<span disabled>后10页→】") != std::string::npos, !c.next_link)
        << c.rows << "/" << c.page;
    EXPECT_EQ(p.find("<a href=list.asp?action=1&page=1>←前10页</a>") != std::string::npos, c.prev_link)
        << c.rows << "/" << c.page;
    if (c.page == 11) {
      EXPECT_NE(p.find("←前10页</a>&nbsp;<font color=#FF0000>[<b>11</b>]</font>&nbsp;<span disabled>"),
                std::string::npos)
          << "page 11 alone in its block";
    }
  }
}

// The whole bar, byte for byte, where a block boundary matters: the last page of a block, the
// page that opens the next block alone, and both ends of a list of exactly ten pages.
TEST_P(Paging, TheWholeBarAtTheBlockBoundaries) {
  const std::string link = "list.asp?action=1&page=";
  auto other = [&](int p) { return " <a href=" + link + std::to_string(p) + ">[" + std::to_string(p) + "]</a> "; };
  auto current = [](int p) { return "<font color=#FF0000>[<b>" + std::to_string(p) + "</b>]</font>"; };
  auto select = [&](int pages, int cur) {
    std::string s = std::string(" 直接到第 ") + kSelect;
    for (int p = 1; p <= pages; ++p) {
      s += "<option value='" + link + std::to_string(p) + "'" + (p == cur ? "selected" : "") + ">" +
           std::to_string(p) + "</option>";
    }
    return s + "</select> 页<Br><Br>";
  };
  auto totals = [](int rows, int cur, int pages) {
    return "&nbsp;&nbsp;共 " + std::to_string(rows) + " 条信息 当前显示第 " + std::to_string(cur) + " - " +
           std::to_string(cur) + " 条 每页 1 条信息 共 " + std::to_string(pages) + " 页";
  };
  const std::string no_prev = "<span disabled>【←前10页</span>&nbsp;";
  const std::string no_next = "&nbsp;<span disabled>后10页→】";
  auto run_of = [&](int from, int to, int cur) {
    std::string s;
    for (int p = from; p <= to; ++p) s += p == cur ? current(p) : other(p);
    return s;
  };

  struct Case {
    int rows;
    int page;
    std::string bar;
  };
  const Case cases[] = {
      {11, 1,
       no_prev + run_of(1, 10, 1) + "&nbsp;<a href=" + link + "11>后10页→</a><span disabled>】" + select(11, 1) +
           totals(11, 1, 11)},
      {11, 10,
       no_prev + run_of(1, 10, 10) + "&nbsp;<a href=" + link + "11>后10页→</a><span disabled>】" + select(11, 10) +
           totals(11, 10, 11)},
      {11, 11,
       "<span disabled>【</span><a href=" + link + "1>←前10页</a>&nbsp;" + current(11) + no_next + select(11, 11) +
           totals(11, 11, 11)},
      {10, 1, no_prev + run_of(1, 10, 1) + no_next + select(10, 1) + totals(10, 1, 10)},
      {10, 10, no_prev + run_of(1, 10, 10) + no_next + select(10, 10) + totals(10, 10, 10)},
  };
  for (const Case& c : cases) {
    SetUp();
    Fill(c.rows);
    Shown s = Show("per=1&page=" + std::to_string(c.page));
    EXPECT_EQ(s.pager, c.bar) << c.rows << " rows, page " << c.page;
    EXPECT_EQ(s.rows, "[" + std::to_string(c.page) + "]");
  }
}

TEST_P(Paging, TheSeparatorDependsOnAQuestionMarkNearTheStart) {
  // The page's own address here is "http://localhost/admin/frametest/list.asp": 41 characters.
  const std::string a = "http://localhost/admin/frametest/list.asp";
  ASSERT_EQ(a.size(), 41u);
  struct Case {
    std::string link;
    std::string port;
    const char* sep;
    const char* https = "off";
  };
  const Case cases[] = {
      {"list.asp", "80", "?page="},
      {"list.asp?action=1", "80", "&page="},
      {std::string(41, 'x') + "?a=1", "80", "&page="},         // "?" is character 42 = L + 1
      {std::string(42, 'x') + "?a=1", "80", "?page="},         // beyond L + 1
      {std::string(42, 'x') + "?a=1", "8080", "&page="},       // the port makes L longer
      {std::string(42, 'x') + "?a=1", "80", "&page=", "on"},   // "https://" is one longer
      {std::string(42, 'x') + "?a=1", "80", "?page=", "OFF"},  // "off" in any letter case
  };
  for (const Case& c : cases) {
    SetUp();
    Fill(3);
    h_->ServerVariable("SERVER_PORT", c.port);
    h_->ServerVariable("HTTPS", c.https);
    Shown s = Show("link=" + web::UrlEncode(c.link));
    EXPECT_NE(s.pager.find("<option value='" + c.link + c.sep + "1'selected>"), std::string::npos)
        << c.link << " port " << c.port << " https " << c.https;
  }
}

struct DeleteCase {
  const char* selected;  // nullptr: no value
  const char* calls;     // deleteannounce calls in order
  bool refused;
};

TEST_P(Paging, TheBatchDeleteCallsDeleteannounceForEveryTickedIdOrForNone) {
  const DeleteCase cases[] = {
      {"3, 5, 8", "<3><5><8>", false},
      {"7", "<7>", false},
      {nullptr, "", false},
      {"", "", false},
      {"35", "<35>", false},
      {" 4 ", "<4>", false},  // one number, blanks around it
      {"7,", "<7>", false},   // the comma after a number changes nothing
      {"-2, 4", "<-2><4>", false},
      {"921,922", "", true},  // no blank after the comma: one malformed piece, not two ids
      {"3,5", "", true},      // never row 35 either
      {" 4 ,9 ", "", true},   // split at blanks: an empty piece and ",9"
      {"3,  5", "", true},    // a doubled blank leaves an empty piece
      {"3, 5 ", "", true},    // and so does a blank at the end
      {"3,, 5", "", true},    // one comma at most
      {"3, ,5", "", true},
      {"3, abc", "", true},
      {"3,,5", "", true},
      {"3,5,", "", true},
      {"3, 5.0", "", true},
      {"1.5", "", true},
      {"3 5", "", true},
      {"99999999999", "", true},
      {"0x10", "", true},
  };
  for (const DeleteCase& c : cases) {
    SetUp();
    Fill(40);
    if (c.selected) h_->Form("selAnnounce=" + web::UrlEncode(c.selected));
    h_->Create("Class9141");
    EXPECT_TRUE(h_->RunBlock(1));
    bool went_on = h_->RunBlock(2);
    EXPECT_EQ(!went_on, c.refused) << (c.selected ? c.selected : "(none)");
    EXPECT_EQ(h_->FieldValue("deleted").Text(), c.calls) << (c.selected ? c.selected : "(none)");
    if (c.refused) {
      EXPECT_EQ(h_->Location(), "/login/chklogin.asp?login=4");
      EXPECT_EQ(vb::CLng(h_->Scalar("select count(*) from frame_rows")), 40) << "nothing deleted";
    }
    EXPECT_TRUE(h_->ErrorLog().empty());
  }
}

// A failing delete does not stop the batch; the page says once that a row was not deleted.
TEST_P(Paging, AFailingDeleteDoesNotStopTheBatch) {
  Fill(10);
  h_->Form("selAnnounce=3%2C+5%2C+8&fail=5");
  h_->Create("Class9141");
  h_->RunBlock(1);
  EXPECT_TRUE(h_->RunBlock(2));
  EXPECT_EQ(h_->FieldValue("deleted").Text(), "<3><5><8>");
  EXPECT_EQ(vb::CLng(h_->Scalar("select count(*) from frame_rows")), 8);
  EXPECT_EQ(vb::CLng(h_->FieldValue("log_id")), 8);
  EXPECT_EQ(vb::CLng(h_->FieldValue("i")), 2);
  EXPECT_EQ(h_->Body(), "保存失败：信息未能保存，请稍后再试。");
  EXPECT_EQ(h_->ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\frametest\\list.asp, deleteannounce: Permission denied"}));
}

TEST_P(Paging, AClosedRecordSetIsLoggedUnderTheMethod) {
  Fill(3);
  h_->Create("Class9141");
  h_->RunBlock(1);
  h_->RunBlock(3);
  h_->RunBlock(10);
  h_->Page()[f::rs].As<ado::Recordset>()->Close();
  EXPECT_TRUE(h_->RunBlock(12));
  auto texts = h_->ErrorLogTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("\\admin\\frametest\\list.asp, listPages: ", 0), 0u);
}

// The ids that pages take as whole numbers: decimal digits with an optional minus, in the Long
// range; blanks around them only in the forms that allow them, a plus only in the signed form.
TEST(WholeLong, AcceptsDigitsInTheLongRangeInEachForm) {
  constexpr std::optional<int32_t> no = std::nullopt;
  struct Case {
    std::string_view text;
    std::optional<int32_t> digits, blanks, signed_;
  } cases[] = {
      {"12", 12, 12, 12},
      {"0", 0, 0, 0},
      {"-7", -7, -7, -7},
      {"007", 7, 7, 7},
      {"2147483647", 2147483647, 2147483647, 2147483647},
      {"-2147483648", -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
      {"2147483648", no, no, no},
      {"99999999999", no, no, no},
      {"", no, no, no},
      {"   ", no, no, no},
      {"-", no, no, no},
      {" 1", no, 1, 1},
      {"1  ", no, 1, 1},
      {" -4 ", no, -4, -4},
      {"+1", no, no, 1},
      {" +1 ", no, no, 1},
      {"+-1", no, no, no},
      {"- 1", no, no, no},
      {"1 2", no, no, no},
      {"\t1", no, no, no},
      {"3.5", no, no, no},
      {"1e3", no, no, no},
      {"12abc", no, no, no},
      {"&H10", no, no, no},
      {"1,2", no, no, no},
      {"1,", no, no, no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WholeLong(c.text), c.digits);
    EXPECT_EQ(WholeLong(c.text, WholeForm::Blanks), c.blanks);
    EXPECT_EQ(WholeLong(c.text, WholeForm::Signed), c.signed_);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, Paging, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::frame

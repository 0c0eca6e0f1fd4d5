// Page tests of the advertisement add page (Class13, /admin/ad/add.asp): the advertisement
// number of a new row, the name test, the cleaning of every posted column, posts that store
// nothing, and the default stop date on the test clock; plus the codes of the four
// advertisement pages. On both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/ad/ad_fixture.h"

namespace qv::pages {
namespace {

using namespace ad_test;

constexpr std::string_view kAdded =
    "<script language='javascript'>alert('添加广告成功！');this.location.href='list.asp';</SCRIPT>";
constexpr std::string_view kNameInUse =
    R"(<script>alert(' 操作错误! \n\n 广告ID重复,请使用其他ID !');history.back();</script>)";
constexpr std::string_view kGuardLine = "请勿输入非法字符！";
// The default stop date on the harness clock (5 July 2008): 5 August 2008, year, month, day.
constexpr std::string_view kDateParts = "200885";

class AdAddTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

void Set(Post& post, const std::string& key, const std::string& value) {
  for (auto& [k, v] : post) {
    if (k == key) v = value;
  }
}

struct Outcome {
  std::string body;
  std::vector<int> blocks;
  bool aborted;
};
Outcome RunAdd(PageHarness& h, const Post& post, std::string method = "POST") {
  h.Form(FormBody(post)).Method(std::move(method)).AdminLogin("admin", {"141"});
  const auto run = h.Run(kAdd);
  return {h.Body(), run.blocks_run, run.aborted};
}

// The footer that ends the page when the add stores nothing.
std::string Footer(PageHarness& h) {
  h.Create(kAdd);
  h.RunBlock(3);
  return h.RunBlockText(11);
}

TEST_P(AdAddTest, NewRowTakesOneMoreThanTheHighestStoredNumber) {
  struct Case {
    const char* what;
    std::vector<int> stored;
    std::vector<int> removed;  // afterwards, outside the pages
    int expected;
  } cases[] = {
      {"empty table", {}, {}, 1},
      {"gaps below the highest", {2, 5, 12}, {}, 13},
      {"highest row removed", {3, 12}, {12}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    h.Exec("delete from Qv_ad");
    for (int n : c.stored) StoreAd(h, {.adid = n, .name = Variant("已有" + std::to_string(n))});
    for (int n : c.removed) h.Exec("delete from Qv_ad where ADID=?", {Variant(int32_t{n})});
    const Outcome out = RunAdd(h, AddPost("新广告"));
    EXPECT_EQ(out.body, kAdded);
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(StoredAd(h, c.expected)["Name"], "新广告");
    EXPECT_EQ(vb::CLng(h.FieldValue("Maxadid")), c.expected);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  // The second advertisement of an empty table gets 2.
  PageHarness h(GetParam());
  h.Exec("delete from Qv_ad");
  RunAdd(h, AddPost("第一"));
  RunAdd(h, AddPost("第二"));
  EXPECT_EQ(StoredNumbers(h), (std::vector<int>{1, 2}));
  EXPECT_EQ(StoredAd(h, 2)["Name"], "第二");
}

// The name is looked up as it is stored, trimmed: blanks around it do not make it new, and a
// name with an apostrophe or a line break is refused the second time. A double quote is not
// an apostrophe.
TEST_P(AdAddTest, NameInUseIsRefusedAndNothingIsStored) {
  struct Case {
    const char* what;
    std::vector<std::string> stored;
    std::string posted;
    bool refused;
    bool guarded;  // the request guard's line comes first
  } cases[] = {
      {"same name with blanks around", {"首页通栏"}, "  首页通栏  ", true, false},
      {"apostrophe, second time", {"O'Neil"}, "O'Neil", true, true},
      {"line feed, second time", {"甲\n乙"}, "甲\n乙", true, false},
      {"double quote is another name", {"O\"Neil"}, "O'Neil", false, true},
      {"name of the first kind", {"首页通栏"}, "首页通栏二", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    h.Exec("delete from Qv_ad");
    int n = 1;
    for (const std::string& name : c.stored) StoreAd(h, {.adid = n++, .name = Variant(name)});
    const Outcome out = RunAdd(h, AddPost(c.posted));
    const std::string guard = c.guarded ? std::string(kGuardLine) : "";
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(out.blocks.back(), 6);
    if (c.refused) {
      EXPECT_EQ(out.body, guard + std::string(kNameInUse));
      EXPECT_EQ(StoredNumbers(h).size(), c.stored.size());
    } else {
      EXPECT_EQ(out.body, guard + std::string(kAdded));
      EXPECT_EQ(StoredAd(h, n)["Name"], vb::Trim(c.posted));
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(AdAddTest, StoresEveryColumnCleanedAsTheAddCleansIt) {
  PageHarness h(GetParam());
  h.Exec("delete from Qv_ad");
  const Post post = {{"Name", "  广告 甲  "},
                     {"ADType", " 7 "},
                     {"ADSrc", " <b>x</b>'s\r\n line "},
                     {"ADHeight", " 60 "},
                     {"ADWidth", " 468 "},
                     {"ADLink", " http://a.example/?q='1'\n "},
                     {"ADAlt", "it's\r\n"},
                     {"ADStopViews", " 10 "},
                     {"ADStopHits", " 5 "},
                     {"ADStopDate", "2008-9-1"},
                     {"ADNote", "  it's\r\nnoted  "},
                     {"AddAD", "1"}};
  const Outcome out = RunAdd(h, post);
  EXPECT_EQ(out.body, std::string(kGuardLine) + std::string(kAdded));
  auto row = StoredAd(h, 1);
  EXPECT_EQ(row["Name"], "广告 甲");
  EXPECT_EQ(row["ADType"], "7");
  EXPECT_EQ(row["ADSrc"], "<b>x</b>\"s line");
  EXPECT_EQ(row["ADHeight"], "60");
  EXPECT_EQ(row["ADWidth"], "468");
  EXPECT_EQ(row["ADLink"], "http://a.example/?q=\"1\"");
  EXPECT_EQ(row["ADAlt"], "it\"s");
  EXPECT_EQ(row["ADStopViews"], "10");
  EXPECT_EQ(row["ADStopHits"], "5");
  EXPECT_EQ(row["ADStopDate"], "2008-9-1");
  EXPECT_EQ(row["ADNote"], "it's\r\nnoted");  // only trimmed
  EXPECT_EQ(row["ADViews"], "0");
  EXPECT_EQ(row["ADHits"], "0");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A GET with the same values and a post without the submit field store nothing: the page goes
// on with the date parts and the footer. A value the table refuses stores nothing either, and
// the add says so in an alert that steps back to the form as typed; the page ends there.
TEST_P(AdAddTest, RequestsThatStoreNothingShowTheFormOrSaySo) {
  constexpr std::string_view kNotStored =
      "<script language='javascript'>alert('保存失败：信息未能保存，请稍后再试。');history.back();</script>";
  struct Case {
    const char* what;
    std::string method;
    std::string key, value;  // changed in the complete post
    bool refused;            // told, and one ErrorLog line of the add
  } cases[] = {
      {"GET with the form's values", "GET", "", "", false},
      {"empty submit field", "POST", "AddAD", "", false},
      {"width that is not a number", "POST", "ADWidth", "abc", true},
      {"empty limit", "POST", "ADStopViews", "", true},
      {"stop date that is no date", "POST", "ADStopDate", "morgen", true},
      {"name too long for its column", "POST", "Name", std::string(101, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    Post post = AddPost("新广告");
    if (!c.key.empty()) Set(post, c.key, c.value);
    const Outcome out = RunAdd(h, post, c.method);
    EXPECT_FALSE(out.aborted);
    EXPECT_EQ(StoredNumbers(h), (std::vector<int>{1, 2}));  // the demo rows only
    const auto log = h.ErrorLogTexts();
    if (c.refused) {
      EXPECT_EQ(out.blocks, (std::vector<int>{1, 2, 3, 5, 6}));
      EXPECT_EQ(out.body, kNotStored);
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("\\admin\\ad\\add.asp, Velmarto6: ", 0), 0u) << log[0];
    } else {
      EXPECT_EQ(out.blocks, (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 11}));
      EXPECT_EQ(out.body, std::string(kDateParts) + Footer(h));
      EXPECT_TRUE(log.empty());
    }
  }
}

// The date a month on, clamped to the last day of a shorter month; written bare, one part per
// block.
TEST(AdAddDateTest, DefaultStopDateIsAMonthOn) {
  struct Case {
    vb::DateValue today;
    std::string year, month, day;
  } cases[] = {
      {vb::MakeDate(2008, 1, 31, 10, 0, 0), "2008", "2", "29"},
      {vb::MakeDate(2009, 1, 31), "2009", "2", "28"},
      {vb::MakeDate(2008, 12, 15, 23, 59, 59), "2009", "1", "15"},
      {vb::MakeDate(2008, 3, 31), "2008", "4", "30"},
      {vb::MakeDate(2008, 6, 5), "2008", "7", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year + "-" + c.month + "-" + c.day);
    PageHarness h(frame::testing::HarnessOptions{.build_schema = false, .with_demo = false, .now = c.today});
    h.Create(kAdd);
    EXPECT_EQ(h.RunBlockText(7), c.year);
    EXPECT_EQ(h.RunBlockText(8), c.month);
    EXPECT_EQ(h.RunBlockText(9), c.day);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// Every advertisement page admits only an administrator holding its code, as a whole code.
TEST_P(AdAddTest, AdvertisementPagesAskTheirCodes) {
  struct Page {
    std::string_view prog_id;
    std::string code;
    std::string query;
  } pages[] = {
      {kAdd, "141", ""},
      {kEdit, "113", "id=1"},
      {kPreview, "113", "adid=1"},
      {kCallCode, "113", "adid=1"},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.prog_id);
    {
      PageHarness h(GetParam());
      h.Query(p.query);
      const auto run = h.Run(p.prog_id);
      EXPECT_TRUE(run.aborted);
      EXPECT_EQ(h.Body(), "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>");
    }
    for (std::vector<std::string> codes :
         {std::vector<std::string>{p.code + "1", "01"}, std::vector<std::string>{p.code.substr(0, 2)}}) {
      PageHarness h(GetParam());
      h.Query(p.query).AdminLogin("admin", codes);
      const auto run = h.Run(p.prog_id);
      EXPECT_TRUE(run.aborted);
      EXPECT_EQ(h.Location(), "../err.asp");
      EXPECT_EQ(h.Body(), "");
    }
    PageHarness h(GetParam());
    h.Query(p.query).AdminLogin("admin", {"01", p.code});
    EXPECT_FALSE(h.Run(p.prog_id).aborted);
  }
}

// A writer other than an add that stores a row with the number this add has just read, before
// this add's insert. The writer is a trigger on this add's insert that stores its row through a
// connection of its own (dblink), so that row is committed before this add's row meets the
// unique index on ADID. Without the retry the add answers with the empty form. PostgreSQL only:
// on SQLite the add holds the write lock from its name test to its insert, so no other writer
// can come in between.
TEST(AdAddRace, NumberTakenBetweenReadingAndStoringTakesTheNext) {
  QV_REQUIRE_ENGINE(Engine::PostgreSQL);
  PageHarness h(Engine::PostgreSQL);
  h.Db().ExecuteScript(R"(create extension if not exists dblink;
create function other_writer() returns trigger language plpgsql as $$
begin
  if NEW.adnote is distinct from 'other writer' and not exists (select 1 from qv_ad where adnote = 'other writer') then
    perform dblink_exec(format('dbname=%s host=%s port=%s user=%s', current_database(),
                               split_part(current_setting('unix_socket_directories'), ',', 1),
                               current_setting('port'), current_user),
                        format('insert into qv_ad (adid, name, adnote) values (%s, %L, %L)',
                               NEW.adid, 'other', 'other writer'));
  end if;
  return NEW;
end $$;
create trigger other_writer before insert on qv_ad for each row execute function other_writer())");

  // The demo rows hold 1 and 2: the add reads 3, the other writer stores 3, the add takes 4.
  const Outcome out = RunAdd(h, AddPost("新广告"));
  EXPECT_TRUE(out.aborted);
  EXPECT_EQ(out.body, kAdded);
  for (const std::string& line : h.ErrorLog()) ADD_FAILURE() << line;
  EXPECT_EQ(StoredAd(h, 3)["ADNote"], "other writer");
  EXPECT_EQ(StoredAd(h, 4)["Name"], "新广告");
  EXPECT_EQ(StoredNumbers(h), (std::vector<int>{1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Db, AdAddTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages

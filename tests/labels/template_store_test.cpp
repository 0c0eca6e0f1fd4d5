// The template editors' access to row 1 of the template store, on both drivers: the statement
// text, the refusal of anything that is no template column, and the read-only and optimistic
// record sets it opens.
#include "labels/template_store.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "frame/fields.h"
#include "labels/label_engine.h"
#include "platform/ado/testing.h"
#include "tests/support/harness.h"

namespace qv::labels {
namespace {

using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

const frame::Field sql{"sql"};

const frame::PageClass& StorePage() {
  static const frame::PageClass cls({
      .class_name = "TemplateStorePage",
      .page_path = "\\test\\store.asp",
      .fields = frame::Fields(frame::kPrologueFields, "sql", "rs"),
  });
  return cls;
}

std::string Query(const std::vector<std::string>& columns, int blanks = 1) {
  return TemplateRowQuery(columns, blanks);
}

TEST(TemplateRowQueryTest, NamesRowOneAndOnlyTemplateColumns) {
  EXPECT_EQ(Query({"css1", "css2"}), "select css1,css2 from Qv_pelk_Temp where id=1");
  EXPECT_EQ(Query({"help_detail", "help_list"}), "select help_detail,help_list from Qv_pelk_Temp where id=1");
  EXPECT_EQ(Query({"custom1"}, 2), "select  custom1 from Qv_pelk_Temp where id=1");
  EXPECT_EQ(Query({"ABOUT_FWTK"}), "select ABOUT_FWTK from Qv_pelk_Temp where id=1")
      << "a column of the store in other capitals is the same column";
  struct Refused {
    const char* fault;
    std::vector<std::string> columns;
    int blanks;
  };
  const Refused refused[] = {
      {"no columns", {}, 1},
      {"the key", {"css1", "id"}, 1},
      {"a settings column", {"emailpass"}, 1},
      {"SQL in a column name", {"css1 from Qv_User --"}, 1},
      {"a list in one name", {"css1,css2"}, 1},
      {"no blank after select", {"css1"}, 0},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.fault);
    EXPECT_THROW(Query(r.columns, r.blanks), vb::ScriptError);
  }
}

class TemplateRowTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

TEST_P(TemplateRowTest, OpensRowOneReadOnlyOrForAnUpdate) {
  PageHarness h(GetParam());
  h.Exec("update Qv_pelk_Temp set info_list=?, info_detail=NULL where id=1", {Variant("列表")});
  frame::PageObject& p = h.Create(StorePage());
  p[frame::f::conn] = Variant(h.Connect());
  const std::vector<std::string> columns = {"info_detail", "info_list"};

  auto shown = OpenTemplateRow(p, sql, frame::f::rs, columns, TemplateRowAccess::ReadOnly);
  EXPECT_EQ(p[sql].Text(), "select info_detail,info_list from Qv_pelk_Temp where id=1");
  EXPECT_EQ(p[frame::f::rs].As<ado::Recordset>(), shown) << "the page holds the set it opened";
  EXPECT_TRUE(shown->Get("info_detail").is_null());
  EXPECT_EQ(shown->Get("info_list").Text(), "列表");
  EXPECT_THROW(shown->Set("info_list", Variant("x")), vb::ScriptError) << "a view cannot store";
  shown->Close();

  auto stored = OpenTemplateRow(p, sql, frame::f::rs, columns, TemplateRowAccess::Optimistic);
  stored->Set("info_detail", Variant("详细"));
  stored->Update();
  stored->Close();
  EXPECT_EQ(h.Scalar("select info_detail from Qv_pelk_Temp where id=1").Text(), "详细");
  EXPECT_EQ(h.Scalar("select info_list from Qv_pelk_Temp where id=1").Text(), "列表");

  // Without row 1 the set is empty: the first read or assignment fails.
  h.Exec("delete from Qv_pelk_Temp");
  auto none = OpenTemplateRow(p, sql, frame::f::rs, columns, TemplateRowAccess::Optimistic);
  EXPECT_TRUE(none->Eof());
  EXPECT_THROW(none->Set("info_list", Variant("x")), vb::ScriptError);
}

// A slot read again on the page's connection (its reads sharing one snapshot, as a page's do) is
// the stored text as it is now: the same while nothing changed, the new text after each change,
// "" for a slot emptied to NULL; without row 1 the read fails as it always did.
TEST_P(TemplateRowTest, ASlotReadAgainIsTheStoredTextAfterEveryChange) {
  PageHarness h(GetParam());
  frame::PageObject& p = h.Create(StorePage());
  ado::ConnectionRef conn = h.Connect();
  conn->ShareReadSnapshot();
  p[frame::f::conn] = Variant(conn);
  for (const char* css : std::initializer_list<const char*>{".a{}", ".b{}", "", nullptr, "三"}) {
    SCOPED_TRACE(css ? css : "NULL");
    h.Exec("update Qv_pelk_Temp set css3=? where id=1", {css ? Variant(css) : Variant::Null()});
    for (int again = 0; again < 3; ++again) {
      EXPECT_EQ(StyleSheet(p, 3).Text(), css ? css : "");
      EXPECT_EQ(ReadTemplate(p, "css3").Text(), css ? css : "");
      EXPECT_EQ(ReadTemplate(p, "CSS3").Text(), css ? css : "");
    }
  }
  h.Exec("delete from Qv_pelk_Temp");
  for (int again = 0; again < 2; ++again) EXPECT_THROW(ReadTemplate(p, "css3"), vb::ScriptError);
}

INSTANTIATE_TEST_SUITE_P(Db, TemplateRowTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::labels

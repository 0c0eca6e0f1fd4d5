// A member save that cannot store its row tells the member so, stores nothing and is logged: the
// three save pages, each with a row the database refuses (both engines) and a database that
// takes no writes (PostgreSQL's read-only default for new transactions); and a save for a
// member deleted since its login stores nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "member/member_centre.h"
#include "platform/ado/ado.h"
#include "tests/member/member_test_support.h"

namespace qv::pages::member::testing {
namespace {

struct SavePage {
  std::string_view prog_id;
  std::string table;
  std::string form;
};
const SavePage kSavePages[] = {
    {"Quelvarin.Class542", "info",
     "InfoType=mm&p_z_Z_Type=%E5%8D%96&p_z_Z_Subject=s&p_z_Z_RootCategory=1&p_z_Z_CategoryId1=11,111&p_z_Z_Details=d"},
    {"Quelvarin.Class527", "productshow",
     "cpmc=n&cpgg=g&p_z_Z_RootCategory=2&p_z_Z_CategoryId1=21,211&p_z_Z_Details=d"},
    {"Quelvarin.Class504", "expo",
     "title=t&holdCountry=c&beginDate=2030-1-1&endDate=2030-1-2&expireDate=2029-12-1&place=p&frontFor=f&brief=b"
     "&product=p&linkman=l&country1=x&address=a&phone=1"},
};

// Makes every insert into `table` fail on the engine.
void RefuseInserts(PageHarness& h, const std::string& table) {
  if (h.engine() == Engine::SQLite) {
    h.Db().ExecuteScript("CREATE TRIGGER refuse_insert BEFORE INSERT ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    h.Db().ExecuteScript(
        "CREATE FUNCTION refuse_insert() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; "
        "END $$; CREATE TRIGGER refuse_insert BEFORE INSERT ON " +
        table + " FOR EACH ROW EXECUTE FUNCTION refuse_insert()");
  }
}

// New transactions of the database only read; the page's connection is a new one.
void ReadOnlyDatabase(PageHarness& h, const std::string&) {
  const std::string name = h.Scalar("select current_database()").Text();
  h.Exec("alter database " + name + " set default_transaction_read_only = on");
  ado::ClosePooledConnections();
}

class FailedSaveTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

TEST_P(FailedSaveTest, TellsTheMemberThatNothingWasStored) {
  struct Fault {
    const char* what;
    std::function<void(PageHarness&, const std::string& table)> apply;
    bool postgresql_only;
  } faults[] = {
      {"the table refuses the row", RefuseInserts, false},
      {"a read-only database", ReadOnlyDatabase, true},
  };
  for (const Fault& fault : faults) {
    if (fault.postgresql_only && GetParam() != Engine::PostgreSQL) continue;
    for (const SavePage& page : kSavePages) {
      SCOPED_TRACE(std::string(fault.what) + ", " + std::string(page.prog_id));
      PageHarness h(GetParam());
      SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
      const int64_t before = Count(h, "select count(*) from " + page.table);
      fault.apply(h, page.table);
      AsMember(h, "vipdemo");
      h.Form(page.form);
      h.Run(page.prog_id);
      EXPECT_NE(h.Body().find("保存失败：信息未能保存，请稍后再试。"), std::string::npos) << h.Body();
      EXPECT_EQ(Count(h, "select count(*) from " + page.table), before);
      EXPECT_EQ(h.ErrorLog().size(), 1u);
      EXPECT_FALSE(WasStored(h.Page()));
    }
  }
}

// The same posts store their rows when nothing is in the way, and say nothing of a failure.
TEST_P(FailedSaveTest, AStoredRowTellsNoFailure) {
  for (const SavePage& page : kSavePages) {
    SCOPED_TRACE(std::string(page.prog_id));
    PageHarness h(GetParam());
    SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
    const int64_t before = Count(h, "select count(*) from " + page.table);
    AsMember(h, "vipdemo");
    h.Form(page.form);
    h.Run(page.prog_id);
    EXPECT_EQ(h.Body().find("保存失败"), std::string::npos);
    EXPECT_EQ(Count(h, "select count(*) from " + page.table), before + 1);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A member deleted after its login (its session still names it) stores nothing and is sent to the
// login page, as a logged-out member's save is.
TEST_P(FailedSaveTest, AMemberThatNoLongerExistsStoresNothing) {
  for (const SavePage& page : kSavePages) {
    SCOPED_TRACE(std::string(page.prog_id));
    PageHarness h(GetParam());
    SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
    AsMember(h, "vipdemo");
    const Variant id = MemberId(h, "vipdemo");
    const int64_t before = Count(h, "select count(*) from " + page.table);
    h.Exec("delete from Qv_User where id=?", {id});
    h.Form(page.form);
    const auto run = h.Run(page.prog_id);
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(h.Location(), "../../login/login1.asp");
    EXPECT_EQ(Count(h, "select count(*) from " + page.table), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, FailedSaveTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::member::testing

// Sessions kept in the site's database: two session stores on one database stand for two host
// processes of one site; what one request of a visitor stores, the next request sees whichever
// store answers it. Runs on both engines (the table is in both schemas).
#include "host/session_db.h"

#include <gtest/gtest.h>

#include "host/http_objects.h"
#include "platform/ado/testing.h"
#include "platform/vb/functions.h"

namespace qv::host {
namespace {

using ado::testing::Engine;
using vb::Variant;

class SessionDbTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    QV_REQUIRE_ENGINE(GetParam());
    db_ = std::make_unique<ado::testing::TestDatabase>(GetParam());
    db_->Build();
    for (auto* store : {&one_, &two_})
      store->SetPersistence(std::make_shared<SessionDatabase>(db_->connstr(), store->idle()));
  }
  std::unique_ptr<ado::testing::TestDatabase> db_;
  SessionStore one_, two_;
};

TEST_P(SessionDbTest, AValueStoredThroughOneProcessIsReadThroughAnother) {
  std::string id;
  {
    HostSession first(one_, "");
    first.Set("UserName", Variant("demo"));
    first.Set("SafeCode", Variant(static_cast<int32_t>(4711)));
    first.Set("vip", Variant(true));
    id = first.id();
    first.Release();
  }
  {
    HostSession second(two_, id);
    EXPECT_EQ(second.Get("username").Text(), "demo");
    EXPECT_EQ(second.Get("SafeCode").type(), vb::VarType::Long);
    EXPECT_EQ(vb::CLng(second.Get("SafeCode")), 4711);
    EXPECT_TRUE(second.Get("vip").as_bool());
    second.Remove("SafeCode");  // a verification code is used once
    second.Set("UserName", Variant("vipdemo"));
  }
  {
    HostSession third(one_, id);  // back on the first process: its memory copy is not trusted
    EXPECT_EQ(third.Get("UserName").Text(), "vipdemo");
    EXPECT_TRUE(third.Get("SafeCode").is_empty());
    third.Abandon();  // logout through one process ends the session for all
  }
  HostSession after(two_, id);
  EXPECT_EQ(after.id(), "");
  EXPECT_TRUE(after.Get("UserName").is_empty());
}

TEST_P(SessionDbTest, UnknownAndExpiredIdsAreNoSession) {
  HostSession unknown(one_, std::string(32, 'a'));
  EXPECT_EQ(unknown.id(), "");
  std::string id;
  {
    HostSession s(one_, "");
    s.Set("UserName", Variant("demo"));
    id = s.id();
  }
  // A row last used longer ago than the idle time is no session, and a sweep removes it.
  auto conn = db_->Connect();
  conn->Execute("update qv_host_session set last_used=last_used-? where id=?",
                {Variant(static_cast<int32_t>(one_.idle().count() + 5)), Variant(id)});
  HostSession late(two_, id);
  EXPECT_EQ(late.id(), "");
  SessionDatabase(db_->connstr(), one_.idle()).Sweep();
  EXPECT_EQ(vb::CLng(conn->Execute("select count(*) from qv_host_session")->Get(0)), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, SessionDbTest, ado::testing::AllEngines(), ado::testing::EngineName);

TEST(SessionValuesText, RoundTripsWhatPagesStore) {
  SessionValues values;
  values["a"] = Variant("line\none\ttab %25 中文\r");
  values["n\tame%"] = Variant(static_cast<int16_t>(-3));
  values["d"] = Variant(0.1);
  values["t"] = Variant(vb::DateValue{39569.378});
  values["e"] = Variant();
  values["z"] = Variant::Null();
  values["o"] = Variant(std::vector<Variant>{Variant(1)});  // an array is not kept
  auto back = DecodeSessionValues(EncodeSessionValues(values));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 6u);
  EXPECT_EQ((*back)["A"].as_string(), "line\none\ttab %25 中文\r");
  EXPECT_EQ((*back)["n\tame%"].as_integer(), -3);
  EXPECT_EQ((*back)["d"].as_double(), 0.1);
  EXPECT_EQ((*back)["t"].as_date().serial, 39569.378);
  EXPECT_TRUE((*back)["e"].is_empty());
  EXPECT_TRUE((*back)["z"].is_null());
  for (const char* junk : {"S name", "X a\tb\n", "S a\t%zz\n", "L a\tx\n", "S a\t%2\n"}) {
    EXPECT_FALSE(DecodeSessionValues(junk)) << junk;
  }
}

}  // namespace
}  // namespace qv::host

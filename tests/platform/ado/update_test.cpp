// Updatable record sets on both engines: AddNew/Update with identity and defaults, edits with the
// optimistic check, values a column cannot take, and what cannot be updated at all.
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;

class UpdateTest : public DbTest {};

TEST_P(UpdateTest, AddNewTakesIdentityAndDefaults) {
  // The duplicate test and the insert share one record set, as the save pages do.
  auto rs = Open("select * from items where name=?", adOpenKeyset, adLockOptimistic, {Variant("新产品")});
  ASSERT_TRUE(rs->Bof() && rs->Eof());
  rs->AddNew();
  EXPECT_TRUE(rs->Get("id").is_null());
  rs->Set("name", Variant("新产品"));
  rs->Set("qty", Variant("5"));  // text that is a number goes into an integer column as the number
  rs->Set("user", Variant("ann"));
  rs->Set("add", Variant("杭州"));
  rs->Set("type", Variant("卖"));
  rs->Set("sort", Variant(2));
  rs->Set("content", Variant("<p>x</p>"));
  rs->Fields("made")->SetValue(Variant(vb::MakeDate(2008, 5, 1, 10, 0, 0)));
  EXPECT_EQ(rs->Get("qty").as_long(), 5);
  rs->Update();
  EXPECT_FALSE(rs->Eof());
  const int32_t first_id = vb::CLng(rs->Get("id"));
  EXPECT_GT(first_id, 0);
  EXPECT_EQ(rs->Get("flag").as_long(), 0);                 // database default
  EXPECT_EQ(rs->Get("stamp").Text(), "2001-2-3 4:05:06");  // database default, as a Date
  EXPECT_EQ(rs->RecordCount(), 1);
  // A second row on the same set gets the next key.
  rs->AddNew();
  rs->Set("name", Variant("second"));
  rs->Update();
  EXPECT_GT(vb::CLng(rs->Get("id")), first_id);
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->Close();

  auto check = Open("select * from items where id=?", adOpenKeyset, adLockReadOnly, {Variant(first_id)});
  EXPECT_EQ(check->Get("name").as_string(), "新产品");
  EXPECT_EQ(check->Get("qty").type(), vb::VarType::Long);
  EXPECT_EQ(check->Get("user").as_string(), "ann");
  EXPECT_EQ(check->Get("add").as_string(), "杭州");
  EXPECT_EQ(check->Get("made").Text(), "2008-5-1 10:00:00");
  EXPECT_EQ(Scalar("select count(*) from items where qty=5 and flag=0").as_long(), 1);
  // After a hand-set id, the database's next key does not collide (an explicit id then AddNew).
  conn_->Execute("insert into items (id, name) values (100, 'manual')");
  if (GetParam() == Engine::PostgreSQL) conn_->Execute("select setval(pg_get_serial_sequence('items','id'), 100)");
  auto more = Open("select * from items", adOpenStatic, adLockOptimistic);
  more->AddNew();
  more->Update();
  EXPECT_EQ(vb::CLng(more->Get("id")), 101);
}

// One statement text opened read-only, for update and read-only again, each with values of its
// own: the key columns an updatable set reads stay its own, and every set reads and counts with
// its own values.
TEST_P(UpdateTest, SetsOfOneStatementKeepTheirOwnColumnsAndValues) {
  Fill(4);
  const std::string_view sql = "select name, qty from items where qty >= ? order by qty";
  auto before = Open(sql, adOpenKeyset, adLockReadOnly, {Variant(2)});
  auto edit = Open(sql, adOpenKeyset, adLockOptimistic, {Variant(3)});
  auto executed = conn_->Execute(sql, {Variant(4)});
  auto after = Open(sql, adOpenKeyset, adLockReadOnly, {Variant(1)});
  struct Case {
    RecordsetRef rs;
    int32_t first, count;
  } cases[] = {{before, 2, 3}, {edit, 3, 2}, {executed, 4, -1}, {after, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(c.rs->FieldCount(), 2);
    EXPECT_EQ(c.rs->Fields(0)->Name(), "name");
    EXPECT_EQ(vb::CLng(c.rs->Get("qty")), c.first);
    EXPECT_EQ(c.rs->RecordCount(), c.count);
  }
  edit->Set("qty", Variant(30));
  edit->Update();
  EXPECT_EQ(Scalar("select name from items where qty = 30").as_string(), "item3");
}

TEST_P(UpdateTest, EditWritesOnlyTheRowItRead) {
  Fill(3);
  auto rs = Open("select id, name, qty, note from items where qty=2", adOpenKeyset, adLockOptimistic);
  rs->Set("name", Variant("renamed"));
  rs->Set("note", Variant::Null());
  rs->Update();
  EXPECT_EQ(conn_->RecordsAffected(), 1);
  EXPECT_EQ(rs->Get("name").as_string(), "renamed");
  // A second edit of the same row checks against the values the first one wrote.
  rs->Set("qty", Variant(20));
  rs->Update();
  EXPECT_EQ(Scalar("select name from items where qty=20").as_string(), "renamed");
  EXPECT_EQ(Scalar("select count(*) from items where name like 'item%'").as_long(), 2);
  // Nothing pending: Update does nothing; CancelUpdate drops an assignment.
  rs->Update();
  rs->Set("name", Variant("dropped"));
  rs->CancelUpdate();
  EXPECT_EQ(rs->Get("name").as_string(), "renamed");
  // Moving off an edited row writes it, as the script objects do.
  auto all = Open("select * from items order by qty", adOpenKeyset, adLockOptimistic);
  all->Set("note", Variant("moved"));
  all->MoveNext();
  EXPECT_EQ(Scalar("select note from items where qty=1").as_string(), "moved");
}

// A set read from a table that a schema name qualifies writes to that table, not to the table of
// the same name that the unqualified name finds; so do its new rows.
TEST_P(UpdateTest, AQualifiedTableIsTheTableWritten) {
  Fill(2);
  conn_->ExecuteScript(GetParam() == Engine::PostgreSQL ? "CREATE SCHEMA s2" : "ATTACH DATABASE ':memory:' AS s2");
  conn_->ExecuteScript("CREATE TABLE s2.items (id INTEGER PRIMARY KEY, name VARCHAR(50));"
                       "INSERT INTO s2.items (id, name) VALUES (1, 'other')");
  auto rs = Open("select * from s2.items where id = 1", adOpenKeyset, adLockOptimistic);
  rs->Set("name", Variant("changed"));
  rs->Update();
  rs->AddNew();
  rs->Set("id", Variant(7));
  rs->Set("name", Variant("added"));
  rs->Update();
  EXPECT_EQ(Scalar("select name from s2.items where id = 1").as_string(), "changed");
  EXPECT_EQ(Scalar("select name from s2.items where id = 7").as_string(), "added");
  EXPECT_EQ(Scalar("select name from items where id = 1").as_string(), "item1");
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 2);
}

TEST_P(UpdateTest, OptimisticConflict) {
  Fill(1);
  conn_->Execute("update items set note=NULL");
  auto a = Open("select * from items", adOpenKeyset, adLockOptimistic);
  auto b = Open("select * from items", adOpenKeyset, adLockOptimistic);
  a->Set("name", Variant("first"));
  a->Update();
  b->Set("name", Variant("second"));
  const vb::ScriptError e = ErrorOf([&] { b->Update(); });
  EXPECT_EQ(e.number(), err::kRowChanged);
  EXPECT_EQ(Scalar("select name from items").as_string(), "first");
  // The check is NULL-safe: an untouched NULL does not count as a change.
  auto c = Open("select * from items", adOpenKeyset, adLockOptimistic);
  c->Set("qty", Variant(9));
  c->Update();
  EXPECT_EQ(Scalar("select qty from items").as_long(), 9);
  // A change by another connection is a conflict as well.
  auto d = Open("select * from items", adOpenStatic, adLockOptimistic);
  db_->Connect()->Execute("update items set price=1.5");
  d->Set("qty", Variant(10));
  EXPECT_EQ(ErrorOf([&] { d->Update(); }).number(), err::kRowChanged);
  EXPECT_EQ(Scalar("select qty from items").as_long(), 9);
}

TEST_P(UpdateTest, ValuesTheColumnCannotTake) {
  Fill(1);
  struct Row {
    const char* column;
    Variant value;
    const char* fault;
  } rows[] = {
      {"name", Variant(std::string(51, 'x')), "51 characters into varchar(50)"},
      {"name",
       Variant(
           "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"),
       "51 Chinese characters into varchar(50)"},
      {"qty", Variant("abc"), "text into an integer column"},
      {"qty", Variant(""), "empty text into an integer column"},
      {"qty", Variant(2.5), "a fraction into an integer column"},
      {"qty", Variant(5e9), "beyond the integer column's range"},
      {"price", Variant("cheap"), "text into a real column"},
      {"made", Variant("someday"), "text into a timestamp column"},
      {"flag", Variant::Null(), "Null into a NOT NULL column"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    auto rs = Open("select * from items", adOpenKeyset, adLockOptimistic);
    const vb::ScriptError e = ErrorOf([&] {
      rs->Set(r.column, r.value);
      rs->Update();
    });
    EXPECT_EQ(e.number(), err::kBadValue);
    EXPECT_NE(e.description().find(r.column), std::string::npos) << e.description();
    if (r.value.is_string() && !r.value.as_string().empty()) {
      EXPECT_EQ(e.description().find(r.value.as_string()), std::string::npos);  // the value is never echoed
    }
    // Nothing was written.
    EXPECT_EQ(Scalar("select name from items").as_string(), "item1");
    EXPECT_EQ(Scalar("select qty from items").as_long(), 1);
  }
  // Exactly the declared length is fine, counted in characters.
  auto rs = Open("select * from items", adOpenKeyset, adLockOptimistic);
  const std::string fifty = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "中";
    return s;
  }();
  rs->Set("name", Variant(fifty));
  rs->Update();
  EXPECT_EQ(Scalar("select name from items").as_string(), fifty);
}

TEST_P(UpdateTest, WhatCannotBeUpdated) {
  Fill(1);
  conn_->Execute("insert into owners (id, name, item_id) values (1, 'o', 1)");
  auto ro = Open("select * from items");
  EXPECT_EQ(ErrorOf([&] { ro->Set("name", Variant("x")); }).number(), err::kNotUpdatable);
  EXPECT_EQ(ErrorOf([&] { ro->AddNew(); }).number(), err::kNotUpdatable);
  auto join = Open("select items.name, owners.name as owner from items, owners where owners.item_id=items.id",
                   adOpenKeyset, adLockOptimistic);
  EXPECT_EQ(join->Get("owner").as_string(), "o");  // still readable
  EXPECT_EQ(ErrorOf([&] { join->Set("name", Variant("x")); }).number(), err::kNotUpdatable);
  auto expr = Open("select id, qty * 2 as twice from items", adOpenKeyset, adLockOptimistic);
  EXPECT_EQ(ErrorOf([&] { expr->Set("twice", Variant(4)); }).number(), err::kNotUpdatable);
  auto eof = Open("select * from items where id < 0", adOpenKeyset, adLockOptimistic);
  EXPECT_EQ(ErrorOf([&] { eof->Set("name", Variant("x")); }).number(), err::kNoCurrentRecord);
  EXPECT_EQ(Scalar("select name from items").as_string(), "item1");
}

INSTANTIATE_TEST_SUITE_P(Db, UpdateTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test

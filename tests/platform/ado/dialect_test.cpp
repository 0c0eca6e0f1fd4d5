// The dialect rewriter on its own: each row is a page statement and what each engine receives.
#include "platform/ado/dialect.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::ado::detail {
namespace {

const vb::DateValue kNow = DateOf(2008, 5, 10, 12, 30, 0);

struct Case {
  const char* page;
  const char* sqlite;
  const char* pg;
  const char* fault;  // what a wrong translation would break
};

const Case kCases[] = {
    {"select top 25 * from news where typeid=3 order by NewsID Desc",
     "select * from news where typeid=3 order by NewsID Desc",
     "select * from news where typeid=3 order by NewsID Desc",
     "top is taken out of the text (it becomes the row cap)"},
    {"select count(info_id) from info where type='卖' and dateandtime>=getdate()-1 and flag=1",
     "select count(info_id) from info where type='卖' and dateandtime>=? and flag=1",
     "select count(info_id) from info where type='卖' and dateandtime>=CAST($1 AS timestamp) and flag=1",
     "getdate()-N folds into one bound time"},
    {"select * from Qv_User where enddate>#2008-5-1#", "select * from Qv_User where enddate>'2008-05-01 00:00:00'",
     "select * from Qv_User where enddate>TIMESTAMP '2008-05-01 00:00:00'", "Access date literal"},
    {"select * from t where d=#2008/5/1 9:05:00#", "select * from t where d='2008-05-01 09:05:00'",
     "select * from t where d=TIMESTAMP '2008-05-01 09:05:00'", "date literal with a time"},
    {"select [user],secuser from memberRelation where [user]=?",
     "select \"user\",secuser from memberRelation where \"user\"=?",
     "select \"user\",secuser from memberRelation where \"user\"=$1", "bracketed reserved name"},
    {"select [NewsID] from [News]", "select \"NewsID\" from \"News\"", "select \"newsid\" from \"news\"",
     "PostgreSQL names are the schema's lower-case ones"},
    {"select * from Qv_User where user=? and add<>''", "select * from Qv_User where \"user\"=? and \"add\"<>''",
     "select * from Qv_User where \"user\"=$1 and \"add\"<>''", "bare reserved column names"},
    {"select isnull(title,'') as t, len(title) from news",
     "select coalesce(title,'') as t, length(title) from news",
     "select coalesce(title,'') as t, length(title) from news", "isnull and len"},
    {"select * from info where showname like ?", "select * from info where showname like ?",
     "select * from info where showname ILIKE $1 ESCAPE ''", "LIKE ignores letter case on both engines"},
    {"select * from t where a like 'x\\%' and b=?", "select * from t where a like 'x\\%' and b=?",
     "select * from t where a ILIKE 'x\\%' ESCAPE '' and b=$1", "a backslash in a pattern is no escape"},
    {"select * from t where a='it''s ? [x] getdate() #1#' and b=?",
     "select * from t where a='it''s ? [x] getdate() #1#' and b=?",
     "select * from t where a='it''s ? [x] getdate() #1#' and b=$1", "string literals are left alone"},
    {"insert into t (a) values (N'中文')", "insert into t (a) values ('中文')",
     "insert into t (a) values ('中文')", "national string literal"},
    {"select * from t where id in (select top 5 id from u order by id desc)",
     "select * from t where id in (select id from u order by id desc LIMIT 5)",
     "select * from t where id in (select id from u order by id desc LIMIT 5)", "top inside a subquery"},
    {"delete from t where id=?;", "delete from t where id=?", "delete from t where id=$1", "a final semicolon"},
    {"select info.*,Qv_User.flag as corflag from info,Qv_User where Qv_User.id=info.gsid",
     "select info.*,Qv_User.flag as corflag from info,Qv_User where Qv_User.id=info.gsid",
     "select info.*,Qv_User.flag as corflag from info,Qv_User where Qv_User.id=info.gsid", "joins pass unchanged"},
    // Forms of the list, review, member and schedule pages.
    {"select top 1 *  from YK_timing where id=2", "select *  from YK_timing where id=2",
     "select *  from YK_timing where id=2", "top 1 with the page's double blank"},
    {"select * from Qv_User where uflag=1 and hybz=1 and flag=1 and enddate>getdate() order by id desc",
     "select * from Qv_User where uflag=1 and hybz=1 and flag=1 and enddate>? order by id desc",
     "select * from Qv_User where uflag=1 and hybz=1 and flag=1 and enddate>CAST($1 AS timestamp) order by id desc",
     "end date against the clock"},
    {"select * from Qv_User where uflag=1 and hybz=1 and flag=1 and EndDate>#2008-5-10# order by id desc",
     "select * from Qv_User where uflag=1 and hybz=1 and flag=1 and EndDate>'2008-05-10 00:00:00' order by id desc",
     "select * from Qv_User where uflag=1 and hybz=1 and flag=1 and EndDate>TIMESTAMP '2008-05-10 00:00:00' order by id desc",
     "end date against the short date form"},
    {"select * from Qv_User where uflag=0 and qyjj is NULL and ([user] like ? or qymc like ?) order by id desc",
     "select * from Qv_User where uflag=0 and qyjj is NULL and (\"user\" like ? or qymc like ?) order by id desc",
     "select * from Qv_User where uflag=0 and qyjj is NULL and (\"user\" ILIKE $1 ESCAPE '' or qymc ILIKE $2 ESCAPE '') "
     "order by id desc",
     "two searched columns, each pattern without an escape"},
    {"select * from Qv_User where flag=1 and (tjbz like '%01%' or tjbz like '%02%' or tjbz like '%03%') order by id desc",
     "select * from Qv_User where flag=1 and (tjbz like '%01%' or tjbz like '%02%' or tjbz like '%03%') order by id desc",
     "select * from Qv_User where flag=1 and (tjbz ILIKE '%01%' ESCAPE '' or tjbz ILIKE '%02%' ESCAPE '' or "
     "tjbz ILIKE '%03%' ESCAPE '') order by id desc",
     "literal patterns"},
    {"delete from memberRelation where [user]=? or secuser=?",
     "delete from memberRelation where \"user\"=? or secuser=?",
     "delete from memberRelation where \"user\"=$1 or secuser=$2", "delete by a reserved column"},
    {"select max(sortorder) From qv_class_1", "select max(sortorder) From qv_class_1",
     "select max(sortorder) From qv_class_1", "an aggregate, FROM in mixed case"},
};

TEST(Dialect, TranslatesThePagesStatements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fault);
    // One bound value for each "?" mark outside the string literals.
    Params params;
    bool in_string = false;
    for (const char* p = c.page; *p; ++p) {
      if (*p == '\'') in_string = !in_string;
      if (*p == '?' && !in_string) params.push_back(vb::Variant("x"));
    }
    EXPECT_EQ(Translate(c.page, params, Engine::SQLite, kNow).sql, c.sqlite);
    EXPECT_EQ(Translate(c.page, params, Engine::PostgreSQL, kNow).sql, c.pg);
  }
}

// A select comes with the text of its windows (LIMIT and OFFSET bound after its own values,
// getdate()'s included), the first translation of a text and its repeats alike; other statements
// come without.
TEST(Dialect, ASelectComesWithItsWindowText) {
  const struct {
    const char* sql;
    std::vector<vb::Variant> params;
    const char* sqlite_tail;
    const char* pg_tail;
  } cases[] = {
      {"select a from t", {}, " LIMIT ? OFFSET ?", " LIMIT $1 OFFSET $2"},
      {"select a from t where id=? order by a", {vb::Variant(3)}, " LIMIT ? OFFSET ?", " LIMIT $2 OFFSET $3"},
      {"select top 5 a from t where d>=getdate()-1 and id=?",
       {vb::Variant(3)},
       " LIMIT ? OFFSET ?",
       " LIMIT $3 OFFSET $4"},
  };
  for (const auto& c : cases) {
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
      SCOPED_TRACE(std::string(c.sql) + (e == Engine::SQLite ? " (SQLite)" : " (PostgreSQL)"));
      for (int k = 0; k < 2; ++k) {
        const Translation tr = Translate(c.sql, c.params, e, kNow);
        ASSERT_TRUE(tr.bound_window);
        EXPECT_EQ(*tr.bound_window, tr.sql + (e == Engine::SQLite ? c.sqlite_tail : c.pg_tail));
      }
    }
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(Translate("update t set a=? where id=1", {vb::Variant(1)}, Engine::SQLite, kNow).bound_window);
  }
}

TEST(Dialect, GetdateBindsTheClockMinusOrPlusDays) {
  struct {
    const char* sql;
    double days;
  } rows[] = {{"select 1 from t where d>=getdate()", 0},
              {"select 1 from t where d>=getdate()-7", -7},
              {"select 1 from t where d>=getdate() - 2", -2},
              {"select 1 from t where d<getdate()+1.5", 1.5}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sql);
    Translation tr = Translate(r.sql, {}, Engine::SQLite, kNow);
    ASSERT_EQ(tr.params.size(), 1u);
    EXPECT_DOUBLE_EQ(tr.params[0].as_date().serial, kNow.serial + r.days);
    EXPECT_EQ(tr.sql.find("getdate"), std::string::npos);
  }
  // A bound value after getdate() keeps its place behind the clock value.
  Translation tr =
      Translate("select 1 from t where d>=getdate()-1 and id=?", {vb::Variant(9)}, Engine::PostgreSQL, kNow);
  ASSERT_EQ(tr.params.size(), 2u);
  EXPECT_EQ(tr.params[1].as_long(), 9);
  EXPECT_NE(tr.sql.find("id=$2"), std::string::npos);
  // getdate()-N*M is not a day count: only the clock is bound, the rest stays for the engine.
  tr = Translate("select 1 from t where d>=getdate()-2*3", {}, Engine::SQLite, kNow);
  EXPECT_DOUBLE_EQ(tr.params[0].as_date().serial, kNow.serial);
}

// The clock is read once per translation of a statement that names getdate() (all its uses
// take that one moment), first or repeated, and never for one that does not.
int clock_reads = 0;
vb::DateValue CountedClock() {
  vb::DateValue moment = DateOf(2010, 6, 7, 8, 9, 10);
  moment.serial += ++clock_reads;  // a moment later at each read
  return moment;
}

TEST(Dialect, TheClockIsReadOnlyForAStatementThatNamesIt) {
  for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first translation" : "repeated");
      clock_reads = 0;
      Translate("select * from t where id=?", {vb::Variant(1)}, engine, &CountedClock);
      EXPECT_EQ(clock_reads, 0);
      const Translation tr = Translate("select * from t where d>=getdate()-2 and e<getdate() and id=?",
                                       {vb::Variant(1)}, engine, &CountedClock);
      EXPECT_EQ(clock_reads, 1);
      ASSERT_EQ(tr.params.size(), 3u);
      EXPECT_DOUBLE_EQ(tr.params[0].as_date().serial, tr.params[1].as_date().serial - 2);
    }
  }
}

// A statement sent again (the pages repeat theirs on every request) binds the values and the
// clock of this call, not those of the first; a refused one is refused every time.
TEST(Dialect, ARepeatedStatementTakesItsOwnValuesAndClock) {
  const vb::DateValue later = DateOf(2009, 1, 2, 3, 4, 5);
  const char* sql = "select * from t where d>=getdate()-2 and id=? and e<getdate() and n like ?";
  for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
    const Translation first = Translate(sql, {vb::Variant(1), vb::Variant("a%")}, engine, kNow);
    const Translation again = Translate(sql, {vb::Variant(2), vb::Variant("b%")}, engine, later);
    EXPECT_EQ(again.sql, first.sql);
    ASSERT_EQ(again.params.size(), 4u);
    EXPECT_DOUBLE_EQ(again.params[0].as_date().serial, later.serial - 2);
    EXPECT_EQ(again.params[1].as_long(), 2);
    EXPECT_DOUBLE_EQ(again.params[2].as_date().serial, later.serial);
    EXPECT_EQ(again.params[3].as_string(), "b%");
    EXPECT_EQ(again.order_by, first.order_by);
    EXPECT_EQ(again.single_table, first.single_table);
    for (int round = 0; round < 2; ++round)
      EXPECT_THROW(Translate(sql, {vb::Variant(1)}, engine, kNow), vb::ScriptError);
    EXPECT_EQ(Translate(sql, {vb::Variant(3), vb::Variant("c")}, engine, kNow).params[1].as_long(), 3);
  }
}

TEST(Dialect, NotesWhatRecordSetsNeed) {
  Translation tr =
      Translate("select top 10 * from [Qv_User] u where id>? order by id", {vb::Variant(1)}, Engine::SQLite, kNow);
  EXPECT_TRUE(tr.is_select);
  ASSERT_TRUE(tr.top.has_value());
  EXPECT_EQ(*tr.top, 10);
  EXPECT_TRUE(tr.single_table);
  EXPECT_EQ(tr.table, "Qv_User");
  EXPECT_EQ(tr.schema, "");
  const Translation qualified = Translate("select * from s2.[News] n where a=1", {}, Engine::SQLite, kNow);
  EXPECT_TRUE(qualified.single_table);
  EXPECT_EQ(qualified.schema, "s2");
  EXPECT_EQ(qualified.table, "News");
  EXPECT_EQ(tr.sql.substr(tr.order_by), "order by id");
  EXPECT_EQ(tr.sql.substr(tr.list_begin, tr.list_end - tr.list_begin), "* ");

  const char* not_single[] = {"select * from a, b", "select * from a join b on a.id=b.id",
                              "select distinct x from a", "select x, count(*) from a group by x",
                              "select * from a union select * from b"};
  for (const char* sql : not_single) EXPECT_FALSE(Translate(sql, {}, Engine::SQLite, kNow).single_table) << sql;
  EXPECT_FALSE(Translate("update t set a=1", {}, Engine::SQLite, kNow).is_select);
}

// A window of a list ordered by its key needs no tie-breaker: the translation names the ORDER
// BY's last column only when that term is a bare column, so that an order that may tie keeps one.
// On PostgreSQL a quoted or bracketed name reads as the translation writes it, in lower case.
TEST(Dialect, NamesTheLastColumnOfTheOrderOnlyForABareColumn) {
  const struct {
    const char* clause;
    bool ends_with_newsid;
  } cases[] = {
      {"order by newsID desc", true},
      {"ORDER BY NewsID", true},
      {"order by typeid, news.newsid asc", true},
      {"order by \"newsid\" desc", true},
      {"order by [NewsID] -- newest first", true},
      {"order by newsid, typeid", false},
      {"order by typeid + newsid", false},
      {"order by abs(newsid)", false},
      {"order by newsid desc nulls last", false},
      {"order by 1", false},
      {"order by newsidx", false},
      {"order by \"desc\"", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const Translation tr =
        Translate(std::string("select * from news where typeid=3 ") + c.clause, {}, Engine::PostgreSQL, kNow);
    EXPECT_EQ(tr.order_last_column == "newsid", c.ends_with_newsid) << c.clause;
  }
  // The engines take a bare name in the ORDER BY for an alias of the select list first.
  const struct {
    const char* sql;
    bool ends_with_newsid;
  } lists[] = {
      {"select newsid, title from news order by newsid", true},
      {"select n.newsid, n.title as t from news n order by newsid", true},
      {"select title as newsid from news order by newsid", false},
      {"select title AS \"NewsID\" from news order by newsid", false},
      {"select newsid, title newsid from news order by newsid desc", false},
      {"select count(*) newsid from news order by newsid", false},
      {"select (select max(x) from y) NEWSID from news order by newsid", false},
      {"select title as newsid from news order by news.newsid", true},  // qualified: the table's column
  };
  for (const auto& c : lists)
    EXPECT_EQ(Translate(c.sql, {}, Engine::PostgreSQL, kNow).order_last_column == "newsid", c.ends_with_newsid)
        << c.sql;
}

TEST(Dialect, RefusesWhatItCannotSendSafely) {
  struct {
    std::string_view sql;
    Params params;
  } rows[] = {
      {"select * from t where a='open", {}},
      {"select * from [t", {}},
      {"select * from t; delete from t", {}},
      {"select * from t where a=? and b=?", {vb::Variant(1)}},
      {"select * from t where a=?", {vb::Variant(1), vb::Variant(2)}},
      {"select * from t where d>#2008-13-1#", {}},
      {"select * from t where d>getdate()-1e400", {}},
      {"select * from t where d>getdate()+1e-400", {}},
      {"select top 1e400 * from t", {}},
      {"select top (1e300) * from t", {}},
      {std::string_view("select * from t where a=1\0 or 1=1", 33), {}},
  };
  for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(r.sql);
      try {
        Translate(r.sql, r.params, engine, kNow);
        ADD_FAILURE() << "no error";
      } catch (const vb::ScriptError& e) {
        EXPECT_EQ(e.number(), err::kStatementFailed);
      }
    }
  }
}

// The engine reads the translation with its own lexical rules: a placeholder never merges with
// a word or number next to it, and a statement in which the engine would find more or fewer
// parameters than the values bound is refused.
TEST(Dialect, EveryBoundValueIsOneParameterOfTheEngine) {
  const Params one{vb::Variant(1)};
  EXPECT_EQ(Translate("select a?", one, Engine::PostgreSQL, kNow).sql, "select a $1");
  EXPECT_EQ(Translate("select ?1", one, Engine::PostgreSQL, kNow).sql, "select $1 1");
  EXPECT_EQ(Translate("select ?1", one, Engine::SQLite, kNow).sql, "select ? 1");
  EXPECT_EQ(Translate("select a from t where b=? and c='?'", one, Engine::PostgreSQL, kNow).sql,
            "select a from t where b=$1 and c='?'");
  EXPECT_EQ(Translate("select \"a$1\" from t where b=?", one, Engine::PostgreSQL, kNow).sql,
            "select \"a$1\" from t where b=$1");
  // A dollar-quoted string is a literal: no mark inside it, whatever its tag.
  EXPECT_EQ(Translate("select $$?$$ as a, ? as b", one, Engine::PostgreSQL, kNow).sql,
            "select $$?$$ as a, $1 as b");
  EXPECT_EQ(Translate("select $q$ it's ? $$ $q$ as a from t where b=?", one, Engine::PostgreSQL, kNow).sql,
            "select $q$ it's ? $$ $q$ as a from t where b=$1");
  EXPECT_EQ(Translate("select a$b$ from t where b=?", one, Engine::PostgreSQL, kNow).sql,
            "select a$b$ from t where b=$1");

  struct Row {
    const char* sql;
    Engine engine;
    size_t values;
  } refused[] = {
      {"select E'\\'?\\'' from t", Engine::PostgreSQL, 1},           // the mark sits inside an escape string
      {"select 1 /* a /* b */ ? */ from t", Engine::PostgreSQL, 1},  // inside a nested comment
      {"select $1 from t where a=?", Engine::PostgreSQL, 1},
      {"select $$ ? $$ from t", Engine::PostgreSQL, 1},
      {"select $1 from t", Engine::SQLite, 0},
      {"select @x from t", Engine::SQLite, 0},
      {"select :x from t where a=?", Engine::SQLite, 1},
      {"select a from t where b=#x", Engine::SQLite, 0},
      // Placeholders of the engine's own, as PostgreSQL reads them.
      {"select $$?$$ as a, $1 as b", Engine::PostgreSQL, 1},
      {"select 1$1", Engine::PostgreSQL, 0},
      {"select 1$1 from t where a=?", Engine::PostgreSQL, 1},
      {"select 1.5e3$1", Engine::PostgreSQL, 0},
      {"select $2 from t where a=?", Engine::PostgreSQL, 1},
      {"select $$?$$ as a", Engine::SQLite, 0},            // SQLite reads "$$" as a named parameter
      {"select $q$ ? $Q$ from t", Engine::PostgreSQL, 0},  // the tags differ: the string never ends
      // The engine finds as many parameters, but not 1, 2, ... in order.
      {"select ?2 from t where a=?", Engine::SQLite, 1},
      {"select a from t where d>getdate()2", Engine::SQLite, 0},  // the engine would read "?2"
      {"select a from t where d>getdate()99999999999999999999", Engine::SQLite, 0},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.sql);
    Params values(r.values, vb::Variant(1));
    try {
      Translate(r.sql, values, r.engine, kNow);
      ADD_FAILURE() << "no error";
    } catch (const vb::ScriptError& e) {
      EXPECT_EQ(e.number(), err::kStatementFailed);
    }
  }
}

// What may be answered from memory, read from the engine's text by its tokens: the same verdict
// on both engines. The pages' statements are read as each engine gets them from the translation;
// the other rows as a driver would be handed them.
TEST(Dialect, WhatMayBeAnsweredFromMemory) {
  enum Verdict { kCount, kRead, kNoWrite, kMayWrite };  // kept as a count, kept as a read, run each time
  constexpr size_t kPageStatements = 9;                 // the first rows
  const struct {
    const char* sql;
    Verdict verdict;
  } rows[] = {
      // What the pages send.
      {"select count(*) from items where qty > ?", kCount},
      {"SELECT COUNT(id) FROM items i WHERE i.flag=0 and name like ?", kCount},
      {"select count(*) from items where made>=getdate()-1", kCount},  // the clock arrives as a value
      {"select top 1 name, isnull(note,'-') from items where [user]=? order by id desc", kRead},
      {"select max(sort), min(qty), sum(price), avg(qty) from items", kRead},
      {"select i.name, (select count(*) from owners o where o.item_id=i.id) from items i", kRead},
      {"select lower(name), len(type), abs(qty), round(price, 2) from items where id in (1, 2)", kRead},
      {"select cast(qty as varchar(10)) from items where made > cast(? as timestamp)", kRead},
      {"select name from items where note = '' or note is null", kRead},
      // Side effects.
      {"select U&\"\\006Eextval\"('s')", kMayWrite},
      {"select nextval('s')", kMayWrite},
      {"select \"nextval\"('s')", kMayWrite},
      {"select pg_catalog.lower('s')", kMayWrite},
      {"select set_config('a.b','x',false)", kMayWrite},
      {"select setseed(0.5)", kMayWrite},
      {"select lo_create(0)", kMayWrite},
      {"select lo_import('/etc/passwd')", kMayWrite},
      {"select dblink_exec('dbname=x', 'delete from t')", kMayWrite},
      {"select count(*) from generate_series(1, 3)", kMayWrite},
      {"select * into\"x\" from t", kMayWrite},
      {"select 1\finto x", kMayWrite},
      {"select (1)into x", kMayWrite},
      {"select * from t where a = 'x' into y", kMayWrite},
      {"with d as (delete from t returning *) select count(*) from d", kMayWrite},
      {"select E'\\' ' from t where a = nextval('s') --'", kMayWrite},
      {"select name from t where a = 1::regclass", kMayWrite},
      {"select cast('t' as regclass)", kMayWrite},
      {"insert into t values (1)", kMayWrite},
      {"select 1; delete from t", kMayWrite},
      {"select 'open", kMayWrite},
      // SQLite ends the comment at the first "*/", which would leave random() to run.
      {"select count(*) from t where 1 = 1 /* /* */ and random() > 0 -- */", kMayWrite},
      {"select count(*) from t /* one */ where a = 1 /* two */", kCount},
      // Locks, in any spelling.
      {"select name from t where a = 7 for update", kNoWrite},
      {"select name from t where a = 7 for\nupdate", kNoWrite},
      {"select name from t where a = 7 FOR  UPDATE", kNoWrite},
      {"select name from t where a = 7 for /* now */ update", kNoWrite},
      {"select name from t where a = 7 for -- row\n no key update", kNoWrite},
      {"select name from t where a = 7 for share", kNoWrite},
      {"select count(*) from (select id from t where a > 10 for update) s", kNoWrite},
      // The clock, random values, the session and the catalog.
      {"select count(*) from t where d > 'today'", kNoWrite},
      {"select count(*) from t where d > 'Yesterday'", kNoWrite},
      {"select count(*) from t where d > $$tomorrow$$", kNoWrite},
      {"select count(*) from t where age (d) > '1 day'", kNoWrite},
      {"select count(*) from t where id = uuid_generate_v4()", kNoWrite},
      {"select count(*) from t where d < now()", kNoWrite},
      {"select count(*) from t where d < current_timestamp", kNoWrite},
      {"select count(*) from t where d < localtimestamp", kNoWrite},
      {"select count(*) from t where u = current_user", kNoWrite},
      {"select count(*) from t where u = user", kNoWrite},
      {"select count(*) from t where d > date ()", kNoWrite},
      {"select count(*) from t where d > \"date\"()", kMayWrite},  // a function under a quoted name
      {"select count(*) from t where d > [date]()", kMayWrite},
      {"select count(*) from t where d > datetime ('now', '-1 day')", kNoWrite},
      {"select count(*) from t where d > unixepoch()", kNoWrite},
      {"select count(*) from t where random() > 0", kNoWrite},
      {"select count(*) from t tablesample system (10)", kMayWrite},  // "system(" is no known function
      {"select count(*) from pg_stat_activity", kNoWrite},
      {"select name from sqlite_master", kNoWrite},
      {"select count(*) from information_schema.tables", kNoWrite},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sql);
    std::vector<std::string> texts;
    if (&r - rows < static_cast<std::ptrdiff_t>(kPageStatements)) {
      const std::string sql(r.sql);
      const Params values(static_cast<size_t>(std::count(sql.begin(), sql.end(), '?')), vb::Variant(1));
      for (Engine engine : {Engine::SQLite, Engine::PostgreSQL})
        texts.push_back(Translate(sql, values, engine, kNow).sql);
    } else {
      texts.push_back(r.sql);
    }
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      const StatementTraits t = TraitsOfStatement(text);
      EXPECT_EQ(t.count, r.verdict == kCount);
      EXPECT_EQ(t.reusable, r.verdict == kCount || r.verdict == kRead);
      EXPECT_EQ(t.may_write, r.verdict == kMayWrite);
    }
  }
}

}  // namespace
}  // namespace qv::ado::detail

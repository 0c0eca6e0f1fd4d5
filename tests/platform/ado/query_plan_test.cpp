// The engines' query plans for the pages' statements on the tables that grow (news, offers,
// products, members): each condition and order is served by an index of the site schema, on both
// engines. One row per statement as the page sends it ("?" bound to a value); a new page's
// statements join by adding rows. A statement that by its nature reads every row of a table
// (a count of the whole table) is marked so: it may read a covering index from end to end, never
// the table itself.
#include <regex>

#include "platform/ado/cursor.h"
#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"
#include "platform/ado/schema.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

struct PageStatement {
  const char* page;  // who sends it
  const char* sql;
  int params = 0;  // "?" marks, each bound to 3
  bool whole_table = false;
  bool index_only = false;  // SQLite: reads indexes (and rows by their key) only, never a row by a range
  bool paged = false;       // a list reads it page by page, as windows of its rows
};

const PageStatement kStatements[] = {
    // The statistics prologue and the category counters.
    {"statistics", "select count(vipinfo_id) from vipinfo", 0, true},
    {"statistics", "select count(info_id) from info where type='卖' and flag=1"},
    {"statistics", "select count(info_id) from info where type='买' and flag=1"},
    {"statistics", "select count(info_id) from info where type='卖' and dateandtime>=getdate()-1 and flag=1"},
    {"statistics", "select count(info_id) from info where type='买' and dateandtime>=getdate()-1 and flag=1"},
    {"statistics", "select count(id) from Qv_User where cflag=1"},
    {"statistics", "select count(newsid) from news", 0, true},
    {"statistics", "select count(newsid) from news where dateandtime>=getdate()-7"},
    {"statistics", "select count(info_id) from info where dateandtime>=getdate()-2 and flag=1"},
    {"category counters", "select count(info_id) from info where type='卖' and typeid_2=? and flag=1", 1},
    {"category counters", "select count(id) from Qv_User where typeid_2=? and cflag=1", 1},
    {"category counters", "select count(id) from productshow where typeid_2=? and flag=1", 1},
    // The news list, its side boxes and its weekly counter; the news detail.
    {"news list", "select top 25 * from news where typeid=3 order by NewsID Desc"},
    {"news list",
     "select * from news where typeid=3 and homehot=1 and picture<>'nopicture.gif' order by NewsID desc"},
    {"news list",
     "select * from news where typeid=3 and homehot<>1 and picture<>'nopicture.gif' order by NewsID desc"},
    {"news list", "select * from news where typeid=3 and tjnews=1 order by NewsID Desc"},
    {"news list", "select * from news where typeid=3 order by newsID desc", 0, false, false, true},
    {"news list", "select count(newsid) from news where typeid=3 and dateandtime>=getdate()-7"},
    {"news detail", "select * from news where newsid=? and typeid=? order by dateandtime", 2},
    // The totals of the two lists, as their record sets count them.
    {"news list", "select count(*) from (select * from news where typeid=3) as qv_count", 0, false, true},
    {"product list",
     "select count(*) from (select productshow.*,Qv_User.id as corid,Qv_User.flag as corflag,Qv_User.qymc "
     "from productshow inner join Qv_User on Qv_User.id=productshow.gsid "
     "where productshow.typeid_2=? and productshow.flag=1) as qv_count",
     1, false, true},
    // The product list and detail, the member's offers beside a product. The list reads page 1
    // from the joined statement; past it, it pages over its products' keys (from the index alone;
    // without the join when every product has its member) and then reads the page's rows by their
    // keys.
    {"product list",
     "select productshow.*,Qv_User.id as corid,Qv_User.flag as corflag,Qv_User.qymc from productshow "
     "inner join Qv_User on Qv_User.id=productshow.gsid where productshow.typeid_2=? and productshow.flag=1",
     1, false, false, true},
    {"product list",
     "select productshow.id from productshow inner join Qv_User on Qv_User.id=productshow.gsid "
     "where productshow.typeid_2=? and productshow.flag=1",
     1, false, true, true},
    {"product list", "select productshow.id from productshow where productshow.typeid_2=? and productshow.flag=1",
     1, false, true, true},
    {"product detail",
     "select id,sortid,typeid,Jysm,Cpbh,typeid_2,gsid,cpmc from productshow "
     "where sortid=? and typeid=? and typeid_2=? and id=? and flag=1 order by idate",
     4},
    {"product detail",
     "select productshow.id as proid,productshow.cpmc,Qv_User.* from productshow "
     "inner join Qv_User on Qv_User.id=productshow.gsid where productshow.id=? and productshow.flag=1",
     1},
    {"product detail",
     "select top 6 info.info_id,info.showname,Qv_User.* from info inner join Qv_User on Qv_User.id=info.gsid "
     "where info.gsid=? and info.flag=1 and info.type='卖'",
     1},
    // The members' save pages and the review lists.
    {"save product", "select * from productshow where cpmc=? and cpgg=? and gsid=?", 3},
    {"save offer", "select * from info where showname=? and gsid=?", 2},
    {"save exhibition", "select * from expo where title=? and gsid=?", 2},
    {"save exhibition", "select id from expo where title=?", 1},
    {"member centre", "select * from Qv_User where id=?", 1},
    {"review lists", "select * from info where info_id=?", 1},
    {"review lists", "select * from productshow where id=?", 1},
    {"member list", "select [user] from Qv_User where id=?", 1},
    {"member list", "delete from info where gsid=?", 1},
    {"member list", "delete from productshow where gsid=?", 1},
    {"member list", "delete from Qv_User where id=?", 1},
    // The administrator's about-us list: by type, by title word, its types, its batch delete.
    {"about-us list", "select * from Qv_tarvoni_about order by id desc", 0, false, false, true},
    {"about-us list", "select * from Qv_tarvoni_about where typeid=? order by id desc", 1, false, false, true},
    {"about-us list", "select * from Qv_tarvoni_about where typeid=? and title like ? order by id desc", 2, false,
     false, true},
    {"about-us list", "select * from Qv_tarvoni_about_class"},
    {"about-us list", "select id,type from Qv_tarvoni_about_class where id=?", 1},
    {"about-us list", "delete from Qv_tarvoni_about where id=?", 1},
    // The attack log's bound, after each row the prologue writes.
    {"attack log", "select max(id) from Qv_web_errlog"},
    {"attack log", "delete from Qv_web_errlog where id<=?", 1},
};

// The tables whose rows grow with the site.
const std::regex kGrowing(
    R"((^|[^A-Za-z_])(news|info|productshow|qv_user|vipinfo|expo|qv_web_errlog)($|[^A-Za-z_]))",
    std::regex::icase);

class QueryPlanTest : public ::testing::TestWithParam<Engine> {};

TEST_P(QueryPlanTest, EveryPageStatementIsServedByAnIndex) {
  QV_REQUIRE_ENGINE(GetParam());
  testing::TestDatabase db(GetParam());
  auto conn = db.Connect();
  BuildDatabase(*conn, testing::SourceDbDir(), false);
  detail::Driver& d = conn->driver();
  const bool sqlite = GetParam() == Engine::SQLite;
  // PostgreSQL: with sequential scans priced out, a table scan remains only where no index serves.
  if (!sqlite) conn->ExecuteScript("SET enable_seqscan = off");
  const auto plan_of = [&](const std::string& sql, const std::vector<vb::Variant>& params) {
    const detail::Result plan = d.Run((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql, params);
    std::string text;
    for (const detail::Row& row : plan.rows) text += row.back().s + "\n";
    return text;
  };
  const auto check = [&](const PageStatement& s, const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (sqlite) {
        const bool scan = line.find("SCAN ") != std::string::npos;
        if (scan && std::regex_search(line, kGrowing)) {
          EXPECT_TRUE(s.whole_table && line.find("COVERING INDEX") != std::string::npos) << text;
        }
        EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << "the order is not served:\n" << text;
        if (s.index_only && (scan || line.find("SEARCH ") != std::string::npos) &&
            std::regex_search(line, kGrowing)) {
          EXPECT_TRUE(line.find("COVERING INDEX") != std::string::npos ||
                      line.find("PRIMARY KEY") != std::string::npos)
              << "rows are read:\n"
              << text;
        }
      } else if (line.find("Seq Scan on ") != std::string::npos) {
        EXPECT_FALSE(std::regex_search(line, kGrowing)) << text;
      }
    }
  };
  for (const PageStatement& s : kStatements) {
    SCOPED_TRACE(std::string(s.page) + ": " + s.sql);
    const Params params(static_cast<size_t>(s.params), vb::Variant(3));
    const detail::Translation tr = detail::Translate(s.sql, params, d.engine(), vb::Clock::Now());
    const std::string plan = plan_of(tr.sql, tr.params);
    check(s, plan);
    if (!s.paged) continue;
    // Page 1,000 of 20 rows, as the list's record set reads it: served as the statement is, and
    // sorting nothing that the statement itself gets in order.
    std::vector<vb::Variant> window_params = tr.params;
    window_params.emplace_back(21);
    window_params.emplace_back(19980);
    const std::string window = plan_of(detail::WindowStatement(d, tr, 0, 19980), window_params);
    SCOPED_TRACE("as a window");
    check(s, window);
    if (!sqlite && plan.find("Sort") == std::string::npos) {
      EXPECT_EQ(window.find("Sort"), std::string::npos) << window;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, QueryPlanTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test

// The deep-window rewrite on SQLite: a list may leave out its tie-breaker only where its order is
// total. Whenever OrderEndsInKey says the ORDER BY ends in the key of the table read, a plain
// reading of the whole statement gives the very same rows in the same order whichever way rows
// that tie on it are put (by their rowid up or down), and the pages of a keyset record set give
// those rows position for position. Statements are put together from select lists (aliases named like the key), tables
// (aliased, qualified by the schema, or a table of another schema whose "key" repeats) and orders.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ado/ado.h"
#include "platform/ado/cursor.h"
#include "platform/ado/dialect.h"
#include "platform/vb/functions.h"

using namespace qv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

ado::ConnectionRef Db() {
  static ado::ConnectionRef conn = [] {
    auto c = std::make_shared<ado::Connection>();
    c->Open("Provider=SQLite;Data Source=:memory:");
    c->ExecuteScript("CREATE TABLE news (newsid INTEGER PRIMARY KEY, title TEXT, typeid INTEGER);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                     "INSERT INTO news SELECT i, 't' || (i % 4), i % 3 FROM n;"
                     "ATTACH DATABASE ':memory:' AS s2;"
                     "CREATE TABLE s2.news (newsid INTEGER, title TEXT, typeid INTEGER);"
                     "INSERT INTO s2.news SELECT newsid / 4, 'u' || newsid, typeid FROM main.news;");
    return c;
  }();
  return conn;
}

// The whole statement at once, its rows that tie on its order in the order of their rowid,
// or (`reversed`) the other way round.
ado::detail::Result Plain(ado::detail::Driver& d, const std::string& sql, bool reversed) {
  return d.RunCells(sql + (reversed ? ", rowid DESC" : ", rowid"), {});
}

bool SameRows(const ado::detail::Result& a, const ado::detail::Result& b) {
  if (a.rows.size() != b.rows.size()) return false;
  for (size_t r = 0; r < a.rows.size(); ++r) {
    if (a.rows[r].size() != b.rows[r].size()) return false;
    for (size_t c = 0; c < a.rows[r].size(); ++c)
      if (a.rows[r][c].kind != b.rows[r][c].kind || a.rows[r][c].i != b.rows[r][c].i ||
          a.rows[r][c].s != b.rows[r][c].s)
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ado::ConnectionRef conn = Db();
  ado::detail::Driver& d = conn->driver();
  static const bool oracle_sees_ties = [&] {
    const std::string tied = "select title as newsid, typeid from news order by newsid";
    return !SameRows(Plain(d, tied, false), Plain(d, tied, true));
  }();
  Check(oracle_sees_ties);

  std::string sql = "select ";
  sql += in.PickValueInArray({"*", "newsid, title", "title as newsid", "title newsid", "typeid as \"NewsID\"",
                              "n.newsid, n.title", "newsid, title as t", "count(*) newsid", "newsid as id, typeid",
                              "title, [newsid]", "typeid NEWSID, newsid"});
  sql += " from ";
  sql += in.PickValueInArray({"news", "news n", "news as n", "main.news", "main.news n", "s2.news", "s2.news n",
                              "[s2].[news]", "\"main\".news"});
  if (in.ConsumeBool())
    sql += in.PickValueInArray({" where typeid > 0", " where newsid < 30", " where title <> 'x'"});
  sql += " order by ";
  if (in.ConsumeBool()) sql += in.PickValueInArray({"typeid, ", "title desc, ", "n.typeid, "});
  sql += in.PickValueInArray(
      {"newsid", "n.newsid", "news.newsid", "[NewsID]", "\"newsid\"", "title", "typeid", "1", "id"});
  sql += in.PickValueInArray({"", " asc", " desc"});

  ado::detail::Translation tr;
  try {
    tr = ado::detail::Translate(sql, {}, ado::detail::Engine::SQLite, vb::DateValue{39634.4375});
    if (!ado::detail::OrderEndsInKey(d, tr)) return 0;
    const ado::detail::Result forward = Plain(d, tr.sql, false);
    const ado::detail::Result reversed = Plain(d, tr.sql, true);
    Check(SameRows(forward, reversed));  // the order is total: the key ends it

    // The pages of a keyset set, position for position.
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(sql, conn, ado::adOpenKeyset, ado::adLockReadOnly);
    const int32_t page_size = in.ConsumeIntegralInRange(1, 12);
    rs->SetPageSize(page_size);
    const int32_t page = in.ConsumeIntegralInRange(1, 40);
    if (forward.rows.empty() || page > rs->PageCount()) return 0;
    rs->SetAbsolutePage(page);
    for (size_t at = static_cast<size_t>((page - 1) * page_size); !rs->Eof() && at < forward.rows.size();
         ++at, rs->MoveNext())
      Check(rs->Get(0).Text() ==
            vb::CStr(ado::detail::CellToVariant(forward.rows[at][0], forward.columns[0].type)));
  } catch (const vb::ScriptError&) {
    return 0;  // a statement the engine refuses
  }
  return 0;
}

// Record sets on both engines: paging and movement at the boundaries, values and their types,
// field lookup, forward-only results of Execute, and the dialect as rows.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;
using vb::VarType;

class RecordsetTest : public DbTest {};

// The qty of the current row, or -1 at BOF/EOF.
int32_t Qty(Recordset& rs) { return rs.Bof() || rs.Eof() ? -1 : vb::CLng(rs.Get("qty")); }

TEST_P(RecordsetTest, PagingAtTheBoundaries) {
  struct Row {
    int rows;
    int32_t page;     // AbsolutePage to set
    int32_t first;    // qty of the page's first row, -1 for EOF
    int32_t on_page;  // rows read before EOF or the page's end
    int32_t pages;
    const char* fault;
  } rows[] = {
      {0, 1, -1, 0, 0, "empty set: BOF and EOF, no pages"},
      {20, 1, 1, 20, 1, "exactly one page"},
      {45, 3, 41, 5, 3, "last partial page"},
      {45, 2, 21, 20, 3, "a middle page"},
      {45, 4, -1, 0, 3, "a page past the end goes to EOF"},
      {300, 15, 281, 20, 15, "a page far into a set read in windows"},
  };
  int filled = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    if (r.rows != filled) {
      conn_->Execute("delete from items");
      Fill(r.rows);
      filled = r.rows;
    }
    for (int32_t cursor : {adOpenKeyset, adOpenStatic}) {
      auto rs = Open("select * from items order by id", cursor);
      rs->SetPageSize(20);
      EXPECT_EQ(rs->RecordCount(), r.rows);
      EXPECT_EQ(rs->PageCount(), r.pages);
      if (r.rows == 0) {
        EXPECT_TRUE(rs->Bof());
        EXPECT_TRUE(rs->Eof());
        continue;
      }
      rs->SetAbsolutePage(r.page);
      EXPECT_EQ(Qty(*rs), r.first);
      if (r.first > 0) {
        EXPECT_EQ(rs->AbsolutePage(), r.page);
      }
      int32_t n = 0;
      while (!rs->Eof() && n < 20) {
        EXPECT_EQ(Qty(*rs), r.first + n);
        rs->MoveNext();
        ++n;
      }
      EXPECT_EQ(n, r.on_page);
    }
  }
}

// A set with values of its own reads every window with them, in any order of pages and after
// reading on across a window's end: the text value as much as the number.
TEST_P(RecordsetTest, EveryWindowReadsWithTheSetsValues) {
  Fill(100);
  // qty 11 .. 100 without 15: the row at index i has qty 11 + i up to index 3, then 12 + i.
  const auto qty_at = [](int32_t i) { return i < 4 ? 11 + i : 12 + i; };
  auto rs = Open("select qty from items where name <> ? and qty > ? order by qty", adOpenKeyset, adLockReadOnly,
                 {Variant("item15"), Variant(10)});
  rs->SetPageSize(20);
  for (int32_t page : {3, 1, 5, 2, 3}) {
    SCOPED_TRACE(page);
    rs->SetAbsolutePage(page);
    EXPECT_EQ(Qty(*rs), qty_at((page - 1) * 20));
  }
  rs->MoveFirst();
  int32_t n = 0;
  for (; !rs->Eof(); rs->MoveNext(), ++n) ASSERT_EQ(Qty(*rs), qty_at(n));
  EXPECT_EQ(n, 89);
  EXPECT_EQ(rs->RecordCount(), 89);
}

// Lists order by columns that many rows share ("order by sortorder", "order by typeid_2 desc"):
// the pages of such a list, and a sequential read across windows, still give every row once.
TEST_P(RecordsetTest, TiedOrderGivesEveryRowOnce) {
  Fill(300);
  conn_->Execute("update items set sort = qty - (qty / 3) * 3");
  for (const char* sql :
       {"select * from items order by sort", "select * from items i where qty>0 order by i.sort desc"}) {
    SCOPED_TRACE(sql);
    std::set<int32_t> seen;
    auto rs = Open(sql);
    rs->SetPageSize(20);
    ASSERT_EQ(rs->PageCount(), 15);
    for (int32_t page = 1; page <= 15; ++page) {
      rs->SetAbsolutePage(page);
      for (int n = 0; n < 20 && !rs->Eof(); ++n, rs->MoveNext()) seen.insert(Qty(*rs));
    }
    EXPECT_EQ(seen.size(), 300u);
    seen.clear();
    for (auto fw = conn_->Execute(sql); !fw->Eof(); fw->MoveNext()) seen.insert(Qty(*fw));
    EXPECT_EQ(seen.size(), 300u);
  }
}

// Pages far into a list ordered by its key read the same rows, in the same order, as a reading
// of the whole set from the start, across the point where the window statement changes.
TEST_P(RecordsetTest, DeepPagesOfAListOrderedByItsKey) {
  Fill(1500);
  for (const char* sql :
       {"select * from items order by id desc", "select * from items i where qty>0 order by i.id"}) {
    SCOPED_TRACE(sql);
    const bool desc = std::string_view(sql).find("desc") != std::string_view::npos;
    const auto qty_at = [&](int32_t position) { return desc ? 1500 - position : position + 1; };
    auto rs = Open(sql);
    rs->SetPageSize(20);
    ASSERT_EQ(rs->PageCount(), 75);
    for (int32_t page : {1, 25, 26, 60, 75, 24}) {
      rs->SetAbsolutePage(page);
      for (int32_t n = 0; n < 20; ++n, rs->MoveNext()) ASSERT_EQ(Qty(*rs), qty_at((page - 1) * 20 + n)) << page;
    }
    // From page 24 on (row 460), one row after the other, past row 500 and on to the end.
    rs->SetAbsolutePage(24);
    for (int32_t position = 460; position < 1500; ++position, rs->MoveNext())
      ASSERT_EQ(Qty(*rs), qty_at(position));
    EXPECT_TRUE(rs->Eof());
  }
}

// Deep pages of a list whose order only looks like the table's key keep every row once, in the
// order a plain reading of the whole set gives: a name that an alias of the select list takes,
// and a table of another schema that has a key of its own (here: none).
TEST_P(RecordsetTest, DeepPagesWhereTheOrderOnlyLooksLikeTheKey) {
  Fill(1500);
  conn_->Execute("update items set name = 'n' || (qty % 7), sort = qty / 10");
  const bool pg = GetParam() == Engine::PostgreSQL;
  if (pg)
    conn_->ExecuteScript("CREATE SCHEMA s2; CREATE TABLE s2.items (id integer, qty integer);"
                         "INSERT INTO s2.items SELECT qty / 10, qty FROM items");
  for (const char* sql :
       {"select name as id, qty from items order by id", "select name id, qty from items order by id desc",
        pg ? "select * from s2.items order by id" : "select sort, qty from main.items order by sort"}) {
    SCOPED_TRACE(sql);
    // The plain reading: the whole set at once, straight from the engine.
    const detail::Result plain =
        conn_->driver().RunCells(detail::Translate(sql, {}, conn_->driver().engine(), vb::Now()).sql, {});
    ASSERT_EQ(plain.rows.size(), 1500u);
    auto rs = Open(sql);
    rs->SetPageSize(20);
    ASSERT_EQ(rs->PageCount(), 75);
    std::set<int32_t> seen;
    for (int32_t page = 1; page <= 75; ++page) {
      rs->SetAbsolutePage(page);
      for (int32_t n = 0; n < 20; ++n, rs->MoveNext()) {
        const size_t position = static_cast<size_t>((page - 1) * 20 + n);
        ASSERT_EQ(rs->Get(0).Text(),
                  vb::CStr(detail::CellToVariant(plain.rows[position][0], plain.columns[0].type)))
            << position;
        seen.insert(Qty(*rs));
      }
    }
    EXPECT_EQ(seen.size(), 1500u);
  }
}

// One set read again and again, its page size changed between reads, far pages and near ones
// in turn, the first page again (on PostgreSQL each names its own row count in the text), then
// from the start to the end, then closed and opened again: every page gives the rows it gave
// the first time, and a list ordered by its key gives them in that order.
TEST_P(RecordsetTest, ASetReadAgainGivesTheSameRows) {
  Fill(1500);
  conn_->Execute("update items set sort = qty - (qty / 3) * 3");
  struct Read {
    int32_t page_size;
    int32_t page;
  };
  // Far pages start past row 500, near ones before it; page 1 with either page size.
  const Read reads[] = {{20, 1}, {20, 40}, {20, 2},  {50, 1}, {50, 20}, {20, 26},
                        {20, 1}, {50, 11}, {20, 40}, {50, 1}, {20, 2},  {50, 20}};
  for (const char* sql : {"select * from items order by id desc", "select * from items order by sort"}) {
    SCOPED_TRACE(sql);
    const bool by_key = std::string_view(sql).find("id desc") != std::string_view::npos;
    auto rs = std::make_shared<Recordset>();
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> first_time;
    for (int open = 1; open <= 2; ++open) {
      SCOPED_TRACE("open " + std::to_string(open));
      rs->Open(sql, conn_, adOpenKeyset, adLockReadOnly);
      for (const Read& r : reads) {
        SCOPED_TRACE("page " + std::to_string(r.page) + " of " + std::to_string(r.page_size));
        rs->SetPageSize(r.page_size);
        rs->SetAbsolutePage(r.page);
        std::vector<int32_t> rows;
        for (int32_t n = 0; n < r.page_size && !rs->Eof(); ++n, rs->MoveNext()) rows.push_back(Qty(*rs));
        ASSERT_EQ(rows.size(), static_cast<size_t>(r.page_size));
        if (by_key) {
          for (int32_t n = 0; n < r.page_size; ++n) ASSERT_EQ(rows[n], 1500 - (r.page - 1) * r.page_size - n);
        }
        auto [kept, fresh] = first_time.try_emplace({r.page_size, r.page}, rows);
        if (!fresh) {
          EXPECT_EQ(rows, kept->second);
        }
      }
      EXPECT_EQ(rs->RecordCount(), 1500);
      // From the start to the end, one row after the other: every row once, pages as read.
      rs->MoveFirst();
      std::vector<int32_t> all;
      for (; !rs->Eof(); rs->MoveNext()) all.push_back(Qty(*rs));
      ASSERT_EQ(all.size(), 1500u);
      EXPECT_EQ(std::set<int32_t>(all.begin(), all.end()).size(), 1500u);
      for (const auto& [read, rows] : first_time) {
        const auto from = all.begin() + (read.second - 1) * read.first;
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), from)) << read.second << " of " << read.first;
      }
      rs->Close();
    }
  }
}

TEST_P(RecordsetTest, MovementAndPositionErrors) {
  Fill(10);
  auto rs = Open("select * from items order by id");
  EXPECT_FALSE(rs->Bof());
  EXPECT_EQ(Qty(*rs), 1);
  rs->Move(3);
  EXPECT_EQ(Qty(*rs), 4);
  rs->Move(Variant(2.5));  // half to even: 2
  EXPECT_EQ(Qty(*rs), 6);
  rs->Move(Variant(-3.5));  // half to even: -4
  EXPECT_EQ(Qty(*rs), 2);
  rs->MovePrevious();
  EXPECT_EQ(Qty(*rs), 1);
  rs->MovePrevious();
  EXPECT_TRUE(rs->Bof());
  EXPECT_FALSE(rs->Eof());
  EXPECT_EQ(rs->AbsolutePosition(), adPosBOF);
  EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }).number(), err::kNoCurrentRecord);
  rs->MoveLast();
  EXPECT_EQ(Qty(*rs), 10);
  EXPECT_EQ(rs->AbsolutePosition(), 10);
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  const vb::ScriptError e = ErrorOf([&] { rs->Get("qty"); });
  EXPECT_EQ(e.number(), 3021);
  EXPECT_EQ(e.description(),
            "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
            "current record.");
  EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).number(), err::kNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rs->Fields("name")->Value(); }).number(), err::kNoCurrentRecord);
  rs->Move(-2);
  EXPECT_EQ(Qty(*rs), 9);
  rs->Move(100);  // past the end: EOF
  EXPECT_TRUE(rs->Eof());
  rs->MoveFirst();
  rs->Move(-5);  // before the start: BOF
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(ErrorOf([&] { rs->SetAbsolutePage(0); }).number(), err::kBadArgument);
  EXPECT_EQ(ErrorOf([&] { rs->SetPageSize(0); }).number(), err::kBadArgument);
  rs->Close();
  EXPECT_EQ(rs->State(), adStateClosed);
  EXPECT_EQ(ErrorOf([&] { rs->Eof(); }).number(), err::kObjectClosed);
}

// The count of a set leaves the statement's ORDER BY out only when no bound value stands in it;
// one that holds a value keeps it, so the count binds the same values as the set.
TEST_P(RecordsetTest, TheCountBindsAValueThatStandsInTheOrderBy) {
  Fill(45);
  struct Case {
    const char* sql;
    std::vector<Variant> params;
    int32_t count, first;
  } cases[] = {
      {"select * from items where qty > ? order by case when qty = ? then 0 else 1 end, qty",
       {Variant(10), Variant(30)},
       35,
       30},
      {"select * from items order by case when qty = ? then 0 else 1 end, qty", {Variant(7)}, 45, 7},
      {"select * from items where qty > ? order by qty", {Variant(40)}, 5, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto rs = Open(c.sql, adOpenKeyset, adLockReadOnly, c.params);
    EXPECT_EQ(rs->RecordCount(), c.count);
    EXPECT_EQ(Qty(*rs), c.first);
  }
}

TEST_P(RecordsetTest, SequentialReadAcrossWindowsAndBack) {
  Fill(1200);
  auto rs =
      Open("select id, qty from items where qty > ? order by qty", adOpenKeyset, adLockReadOnly, {Variant(100)});
  int32_t expect = 101;
  while (!rs->Eof()) {
    ASSERT_EQ(Qty(*rs), expect);
    ++expect;
    rs->MoveNext();
  }
  EXPECT_EQ(expect, 1201);
  EXPECT_EQ(rs->RecordCount(), 1100);
  // Backwards from the end over a window boundary.
  for (int k = 0; k < 70; ++k) rs->MovePrevious();
  EXPECT_EQ(Qty(*rs), 1131);
  // top n caps the set, its count and its pages.
  auto top = Open("select top 30 * from items order by qty desc");
  top->SetPageSize(20);
  EXPECT_EQ(top->RecordCount(), 30);
  EXPECT_EQ(top->PageCount(), 2);
  top->SetAbsolutePage(2);
  int n = 0;
  while (!top->Eof()) {
    EXPECT_EQ(Qty(*top), 1180 - n);
    top->MoveNext();
    ++n;
  }
  EXPECT_EQ(n, 10);
}

TEST_P(RecordsetTest, ValuesAndTheirTypes) {
  const vb::DateValue when = vb::MakeDate(2008, 5, 1, 9, 5, 7);
  struct Row {
    const char* column;
    Variant stored;
    VarType read_type;
    const char* read_text;  // the value's text as pages write it
  } rows[] = {
      {"name", Variant::Null(), VarType::Null, ""},
      {"name", Variant(), VarType::Null, ""},
      {"name", Variant("全球商贸网：中文"), VarType::String, "全球商贸网：中文"},
      {"name", Variant(""), VarType::String, ""},
      {"qty", Variant(int32_t{42}), VarType::Long, "42"},
      {"qty", Variant(true), VarType::Long, "1"},
      {"qty", Variant("7"), VarType::Long, "7"},
      {"price", Variant(2.5), VarType::Double, "2.5"},
      {"made", Variant(when), VarType::Date, "2008-5-1 9:05:07"},
      {"made", Variant(vb::MakeDate(2008, 5, 1)), VarType::Date, "2008-5-1"},
      {"note", Variant(int64_t{5000000000}), VarType::Double, "5000000000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.column) + " <- " + r.read_text);
    conn_->Execute("delete from items");
    conn_->Execute(std::string("insert into items (") + r.column + ") values (?)", {r.stored});
    EXPECT_EQ(conn_->RecordsAffected(), 1);
    auto rs = Open("select * from items");
    Variant v = rs->Get(r.column);
    if (std::string(r.column) == "note" && v.is_string()) v = Variant(vb::CDbl(v));  // text column: text back
    EXPECT_EQ(v.type(), r.read_type);
    EXPECT_EQ(v.Text(), r.read_text);
  }
  // Counts come back as Long; an integer beyond 32 bits as Double.
  conn_->Execute("delete from items");
  Fill(3);
  EXPECT_EQ(Scalar("select count(*) from items").type(), VarType::Long);
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 3);
  EXPECT_EQ(Scalar("select max(qty) * 3000000000 from items").type(), VarType::Double);
  // Flags compare as numbers whether bound as text or number.
  conn_->Execute("update items set flag = ? where qty = 2", {Variant("1")});
  EXPECT_EQ(Scalar("select count(*) from items where flag=1").as_long(), 1);
}

// Sets read one after another on a connection whose columns share a name keep each its own
// column's type: a description shared between statements is shared only while it is the same,
// so the first window of a set and its description agree, and no other set's columns stand in.
TEST_P(RecordsetTest, ColumnsOfTheSameNameKeepTheirOwnTypes) {
  conn_->Execute("delete from items");
  conn_->Execute("insert into items (name, qty, price) values ('a', 7, 2.5)");
  struct Case {
    const char* sql;
    VarType type;
    const char* text;
  } cases[] = {
      {"select qty as v from items", VarType::Long, "7"},
      {"select name as v from items", VarType::String, "a"},
      {"select price as v from items", VarType::Double, "2.5"},
      {"select qty as v, name as w from items", VarType::Long, "7"},
      {"select name as v, qty as w from items", VarType::String, "a"},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.sql) + ", pass " + std::to_string(pass));
      auto rs = Open(c.sql);
      ASSERT_FALSE(rs->Eof());
      EXPECT_EQ(rs->Get("v").type(), c.type);
      EXPECT_EQ(rs->Get("v").Text(), c.text);
      rs->MoveNext();
      EXPECT_TRUE(rs->Eof());
    }
  }
}

TEST_P(RecordsetTest, FieldsByNameAndIndex) {
  Fill(2);
  conn_->Execute("insert into owners (id, name, item_id) values (1, 'owner', 1)");
  auto rs =
      Open("select items.*, owners.name, owners.id as oid from items, owners where owners.item_id = items.id");
  // Two columns called "name": the first (the item's) wins; names ignore letter case.
  EXPECT_EQ(rs->Get("NAME").as_string(), "item1");
  EXPECT_EQ(rs->Fields("Name")->Name(), "name");
  EXPECT_EQ(rs->Get("OID").Text(), "1");
  EXPECT_EQ(rs->Get(Variant("qty")).Text(), "1");
  EXPECT_EQ(rs->Get(Variant(int32_t{1})).as_string(), "item1");  // index 1: name
  EXPECT_EQ(ErrorOf([&] { rs->Get("missing"); }).number(), err::kItemNotFound);
  EXPECT_EQ(ErrorOf([&] { rs->Fields(99); }).number(), err::kItemNotFound);
  // A column's place by name is the place its Field has, with the same refusal of a missing name.
  for (const char* name : {"name", "NAME", "oid", "qty", "id"})
    EXPECT_EQ(rs->ColumnIndex(name), rs->Fields(name)->Index()) << name;
  EXPECT_EQ(ErrorOf([&] { rs->ColumnIndex("missing"); }).number(), err::kItemNotFound);
  rs->Close();
  EXPECT_EQ(ErrorOf([&] { rs->ColumnIndex("name"); }).number(), ErrorOf([&] { rs->Fields("name"); }).number());
  // A Field held in a Variant converts like its value, and follows the current row.
  Variant field(std::static_pointer_cast<vb::Object>(Open("select * from items order by id")->Fields("qty")));
  EXPECT_EQ(field.Value().Text(), "1");
  EXPECT_EQ(field.Text(), "1");
}

// Names read again on every row, in any letter case, more of them than the lookup keeps at
// hand and not always in one order: each gives its own column on each row, the first of two
// columns of one name included.
TEST_P(RecordsetTest, NamesReadOnEveryRowKeepTheirColumns) {
  Fill(30);
  for (int i = 1; i <= 30; ++i)
    conn_->Execute("insert into owners (id, name, item_id) values (?, ?, ?)",
                   {Variant(int32_t{i}), Variant("owner" + std::to_string(i)), Variant(int32_t{i})});
  auto rs =
      Open("select items.*, owners.name, owners.id as oid from items, owners where owners.item_id = items.id "
           "order by items.id");
  // Visible columns: items' 13 (id 0, name 1, qty 2 ... stamp 12), owners.name (13), oid (14).
  const struct {
    std::string_view name;
    int32_t index;
  } kNames[] = {
      {"qty", 2},  {"NAME", 1},  {"oid", 14}, {"Id", 0},   {"name", 1},   {"flag", 5},
      {"note", 6}, {"user", 7},  {"ADD", 8},  {"type", 9}, {"sort", 10},  {"content", 11},
      {"made", 4}, {"price", 3}, {"Qty", 2},  {"OID", 14}, {"STAMP", 12},
  };
  int rows = 0;
  for (; !rs->Eof(); rs->MoveNext(), ++rows) {
    std::vector<std::remove_cvref_t<decltype(kNames[0])>> order(std::begin(kNames), std::end(kNames));
    if (rows % 3 == 2) std::reverse(order.begin(), order.end());  // and now and then in another order
    for (const auto& c : order) {
      EXPECT_EQ(rs->Fields(c.name)->Name(), rs->Fields(c.index)->Name()) << c.name;
      const Variant by_name = rs->Get(c.name), by_index = rs->Get(c.index);
      EXPECT_EQ(by_name.type(), by_index.type()) << c.name << " on row " << rows;
      if (!by_index.is_null()) {
        EXPECT_EQ(by_name.Text(), by_index.Text()) << c.name << " on row " << rows;
      }
    }
    EXPECT_EQ(rs->Get("name").as_string(), "item" + std::to_string(rows + 1));
    EXPECT_EQ(ErrorOf([&] { rs->Get("owners.name"); }).number(), err::kItemNotFound);
  }
  EXPECT_EQ(rows, 30);
}

// A row read once, name by name, by more names than the lookup keeps at hand (as a row of
// settings is): each name gives the first column of that name in any letter case and order, a
// name no column has stays missing, and a later column of a name is never the one found.
TEST_P(RecordsetTest, ARowReadByManyNamesGivesTheFirstColumnOfEach) {
  // Columns v0 .. v29 holding 100 .. 129, then a second v3 (7) and a second V17 (8).
  std::string sql = "select ";
  for (int n = 0; n < 30; ++n) sql += std::to_string(100 + n) + " as v" + std::to_string(n) + ", ";
  sql += "7 as v3, 8 as V17";
  auto value = [](const std::shared_ptr<Recordset>& rs, std::string_view name) { return vb::CLng(rs->Get(name)); };
  {
    // In the order of the columns, as the settings are read, in changing letter case.
    auto rs = Open(sql);
    for (int n = 0; n < 30; ++n) EXPECT_EQ(value(rs, (n % 2 ? "V" : "v") + std::to_string(n)), 100 + n) << n;
    EXPECT_EQ(value(rs, "v3"), 103);
    EXPECT_EQ(value(rs, "v17"), 117);
    EXPECT_EQ(ErrorOf([&] { rs->Get("v30"); }).number(), err::kItemNotFound);
    EXPECT_EQ(value(rs, "V29"), 129);
  }
  {
    // Backwards, a missing name among the first ones asked for, the doubled names last.
    auto rs = Open(sql);
    EXPECT_EQ(ErrorOf([&] { rs->Get("missing"); }).number(), err::kItemNotFound);
    for (int n = 29; n >= 0; --n) EXPECT_EQ(value(rs, "v" + std::to_string(n)), 100 + n) << n;
    EXPECT_EQ(ErrorOf([&] { rs->Get("v"); }).number(), err::kItemNotFound);
    EXPECT_EQ(value(rs, "V3"), 103);
    EXPECT_EQ(value(rs, "v17"), 117);
    EXPECT_EQ(rs->Fields("V17")->Name(), rs->Fields(17)->Name());
  }
}

// A name at one address (a literal of the page's code, a buffer used again) gives the column of
// its spelling in the set it is asked of: sets of statements with other column orders read in
// turn, and a buffer whose text changes between reads.
TEST_P(RecordsetTest, ANameAtOneAddressFindsItsColumnInEachSet) {
  Fill(1);
  static constexpr std::string_view kQty = "qty", kName = "NAME";
  auto first = Open("select qty, name from items");
  auto second = Open("select name, id, qty from items");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(first->Fields(kQty)->Index(), 0);
    EXPECT_EQ(second->Fields(kQty)->Index(), 2);
    EXPECT_EQ(first->Get(kName).as_string(), "item1");
    EXPECT_EQ(second->Get(kName).as_string(), "item1");
  }
  std::string name = "qty";
  const char* at = name.data();
  EXPECT_EQ(second->Fields(name)->Index(), 2);
  name.assign("QtY");
  ASSERT_EQ(name.data(), at);
  EXPECT_EQ(second->Fields(name)->Index(), 2);
  name.assign("Id");
  EXPECT_EQ(second->Fields(name)->Index(), 1);
  name.assign("idx");
  EXPECT_EQ(ErrorOf([&] { second->Get(name); }).number(), err::kItemNotFound);
}

// Names whose columns are kept for a description give what Get(name) gives in every set asked:
// sets of statements with other columns in turn, a missing name, a closed set, and a statement
// opened again after its table's columns were renamed, dropped and made again in another order.
TEST_P(RecordsetTest, NamesFoundOnceFollowTheSetsDescription) {
  Fill(1);
  static constexpr std::string_view kNames[] = {"qty", "NAME", "missing", "Id"};
  ColumnIndexes indexes(kNames);
  auto expect = [&](const std::shared_ptr<Recordset>& rs, std::vector<int32_t> want, const char* what) {
    std::vector<int32_t> by_name;
    for (const std::string_view name : kNames) {
      const bool found = ErrorOf([&] { by_name.push_back(rs->Fields(name)->Index()); }).number() == 0;
      if (!found) by_name.push_back(-1);
    }
    EXPECT_EQ(by_name, want) << what;
    const std::span<const int32_t> got = indexes.Of(*rs);
    ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()), want) << what;
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (got[i] < 0) {
        EXPECT_EQ(ErrorOf([&] { rs->Get(got[i]); }).number(), err::kItemNotFound) << what << " " << kNames[i];
        EXPECT_EQ(ErrorOf([&] { rs->Get(kNames[i]); }).number(), err::kItemNotFound) << what << " " << kNames[i];
      } else {
        EXPECT_EQ(rs->Get(got[i]).Text(), rs->Get(kNames[i]).Text()) << what << " " << kNames[i];
      }
    }
  };
  auto first = Open("select qty, name from items");
  auto second = Open("select name, id, qty, name as qty from items");
  for (int round = 0; round < 2; ++round) {
    expect(first, {0, 1, -1, -1}, "first");
    expect(second, {2, 0, -1, 1}, "second");
  }
  const char* all = "select * from items";
  expect(Open(all, adOpenKeyset), {2, 1, -1, 0}, "all");
  first->Close();
  EXPECT_EQ(ErrorOf([&] { indexes.Of(*first); }).number(), err::kObjectClosed);

  // The table changed, then read on a connection of its own, as another request would.
  auto fresh = [&] {
    auto rs = std::make_shared<Recordset>();
    rs->Open(all, db_->Connect(), adOpenKeyset);
    return rs;
  };
  conn_->ExecuteScript("ALTER TABLE items RENAME COLUMN qty TO amount");
  const auto renamed = fresh();  // held, so that the next read takes another connection
  expect(renamed, {-1, 1, -1, 0}, "renamed");
  conn_->ExecuteScript(
      "DROP TABLE items; CREATE TABLE items (note TEXT, qty INTEGER, id INTEGER, name VARCHAR(50)); "
      "INSERT INTO items (note, qty, id, name) VALUES ('n', 5, 9, 'made again')");
  expect(fresh(), {1, 3, -1, 2}, "made again");
}

// Each connection describes a statement on its own: the names found for one connection's set
// serve another's with the same names, and are found again when a change gives other names or
// other hidden columns (an updatable set's key). Checked against a read by name on a connection
// that saw none of it before.
TEST_P(RecordsetTest, NamesFoundOnceServeEveryConnectionUntilTheTableChanges) {
  Fill(1);
  static constexpr std::string_view kNames[] = {"qty", "NAME", "note", "extra", "missing", "Id"};
  ColumnIndexes indexes(kNames);
  const char* all = "select * from items";
  const ConnectionRef held[] = {db_->Connect(), db_->Connect()};  // held at once: two of their own
  struct Change {
    const char* script;
    const char* what;
  } changes[] = {
      {"", "as made"},
      {"UPDATE items SET qty = 7, note = 'changed'", "the row changed"},
      {"ALTER TABLE items ADD COLUMN extra TEXT; UPDATE items SET extra = 'x'", "a column added"},
      {"ALTER TABLE items DROP COLUMN note", "a column dropped"},
      {"DROP TABLE items; CREATE TABLE items (extra TEXT, stamp TEXT, content TEXT, sort INTEGER, type VARCHAR(10), "
       "\"add\" VARCHAR(50), \"user\" VARCHAR(20), flag INTEGER, made TEXT, price REAL, qty INTEGER, "
       "name VARCHAR(50), id INTEGER PRIMARY KEY); "
       "INSERT INTO items (extra, qty, id, name) VALUES ('e', 5, 9, 'made again')",
       "rebuilt with its columns in another order"},
      {"ALTER TABLE items ADD COLUMN note TEXT; UPDATE items SET note = 'back'", "a column added again"},
  };
  for (const Change& change : changes) {
    if (*change.script) conn_->ExecuteScript(change.script);
    auto fresh = std::make_shared<Recordset>();
    fresh->Open(all, db_->Connect(), adOpenKeyset);
    ASSERT_FALSE(fresh->Eof()) << change.what;
    for (int round = 0; round < 2; ++round) {
      for (const ConnectionRef& conn : held) {
        for (const int32_t lock : {adLockReadOnly, adLockOptimistic, adLockReadOnly}) {
          auto rs = std::make_shared<Recordset>();
          rs->Open(all, conn, adOpenKeyset, lock);
          ASSERT_FALSE(rs->Eof()) << change.what;
          const std::span<const int32_t> got = indexes.Of(*rs);
          ASSERT_EQ(got.size(), std::size(kNames));
          for (size_t i = 0; i < std::size(kNames); ++i) {
            const std::string where =
                std::string(change.what) + ", lock " + std::to_string(lock) + ": " + std::string(kNames[i]);
            int32_t by_name = -1;
            if (ErrorOf([&] { by_name = rs->ColumnIndex(kNames[i]); }).number() != 0) by_name = -1;
            EXPECT_EQ(got[i], by_name) << where;
            if (got[i] < 0) {
              EXPECT_EQ(ErrorOf([&] { fresh->Get(kNames[i]); }).number(), err::kItemNotFound) << where;
            } else {
              EXPECT_EQ(rs->Get(got[i]).Text(), fresh->Get(kNames[i]).Text()) << where;
            }
          }
        }
      }
    }
  }
}

// Sets of one statement opened side by side, with first windows of other sizes, and of another
// statement, each read through: every one reads its own rows, the last write included.
TEST_P(RecordsetTest, SetsOfOneStatementOpenedSideBySideReadTheirOwnWindows) {
  Fill(60);
  struct Read {
    const char* sql;
    int32_t page_size;
    int32_t first;  // qty of the first row
    int32_t step;
  } reads[] = {
      {"select qty from items order by qty", 30, 1, 1},
      {"select qty from items order by qty", 5, 1, 1},
      {"select qty from items order by qty desc", 30, 60, -1},
      {"select qty from items order by qty", 45, 1, 1},
  };
  for (int round = 0; round < 2; ++round) {
    if (round == 1) conn_->Execute("update items set qty = qty + 100");
    const int32_t added = round == 1 ? 100 : 0;
    std::vector<RecordsetRef> open;
    for (const Read& r : reads) {
      auto rs = std::make_shared<Recordset>();
      rs->Open(r.sql, conn_, adOpenKeyset);
      rs->SetPageSize(r.page_size);
      open.push_back(rs);
    }
    // Read in turn, a row of each at a time, so that each window is read between the others'.
    for (int32_t n = 0; n < 60; ++n) {
      for (size_t i = 0; i < open.size(); ++i) {
        ASSERT_FALSE(open[i]->Eof()) << reads[i].sql << " size " << reads[i].page_size << " row " << n;
        EXPECT_EQ(Qty(*open[i]), reads[i].first + added + reads[i].step * n)
            << reads[i].sql << " size " << reads[i].page_size << " round " << round;
        open[i]->MoveNext();
      }
    }
    for (const RecordsetRef& rs : open) EXPECT_TRUE(rs->Eof());
  }
}

TEST_P(RecordsetTest, ExecuteResults) {
  Fill(3);
  EXPECT_EQ(conn_->Execute("update items set flag=1 where qty>=?", {Variant(2)}), nullptr);
  EXPECT_EQ(conn_->RecordsAffected(), 2);
  auto rs = conn_->Execute("select qty from items order by qty");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->RecordCount(), -1);
  EXPECT_EQ(rs->Get(0).as_long(), 1);
  rs->MoveNext();
  EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }).number(), err::kNoBackwardFetch);
  rs->MoveNext();
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  auto empty = conn_->Execute("select * from items where qty > 100");
  EXPECT_TRUE(empty->Bof() && empty->Eof());
  // Failures are ScriptErrors, never a crash, and change nothing.
  const vb::ScriptError bad = ErrorOf([&] { conn_->Execute("select * from no_such_table"); });
  EXPECT_EQ(bad.number(), err::kStatementFailed);
  EXPECT_NE(bad.description().find("no_such_table"), std::string::npos);
  EXPECT_EQ(ErrorOf([&] { conn_->Execute("insert into items (flag) values (?)", {Variant::Null()}); }).number(),
            err::kBadValue);
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 3);
}

// A field of a set that Execute returned reads the set's current row after the set itself is
// let go; the set opened again on another statement leaves the fields of its first open closed,
// and a set over rows a statement returned (not a select) reads them the same way.
TEST_P(RecordsetTest, AnExecutedSetsFieldsOutliveTheSet) {
  Fill(3);
  FieldRef qty, name;
  {
    auto rs = conn_->Execute("select qty, name from items order by qty");
    qty = rs->Fields("qty");
    rs->MoveNext();
    name = rs->Fields(1);
  }
  EXPECT_EQ(qty->Value().as_long(), 2);
  EXPECT_EQ(name->Value().as_string(), "item2");
  EXPECT_EQ(name->Name(), "name");

  auto rs = conn_->Execute("select qty from items where qty = ?", {Variant(3)});
  FieldRef first = rs->Fields("qty");
  rs->Close();
  rs->Open("select name from items order by qty", conn_, adOpenKeyset);
  EXPECT_EQ(ErrorOf([&] { first->Value(); }).number(), err::kObjectClosed);
  EXPECT_EQ(rs->Fields("name")->Value().as_string(), "item1");
  EXPECT_EQ(rs->RecordCount(), 3);
  rs.reset();
  EXPECT_EQ(ErrorOf([&] { first->Value(); }).number(), err::kObjectClosed);

  if (GetParam() == Engine::PostgreSQL) {
    FieldRef returned;
    {
      auto ins = conn_->Execute("insert into items (name, qty) values ('new', 9) returning qty, name");
      ASSERT_NE(ins, nullptr);
      returned = ins->Fields("name");
      EXPECT_EQ(ins->Get("qty").as_long(), 9);
    }
    EXPECT_EQ(returned->Value().as_string(), "new");
  }
}

TEST_P(RecordsetTest, DialectAsRows) {
  vb::ScopedClock clock(vb::MakeDate(2008, 5, 10, 12, 0, 0));
  conn_->ExecuteScript("INSERT INTO items (name, qty, made, type, \"user\", \"add\", note) VALUES "
                       "('Apple', 1, '2008-05-10 11:00:00', '卖', 'ann', 'x', NULL),"
                       "('banana', 2, '2008-05-09 13:00:00', '买', 'bob', 'y', 'n'),"
                       "('cherry', 3, '2008-05-08 12:00:00', '卖', 'ann', 'z', NULL),"
                       "('a_b', 4, '2008-05-01 00:00:00', '卖', 'cid', 'w', NULL)");
  conn_->Execute("insert into owners (id, name, item_id) values (1, 'o1', 1), (2, 'o2', 3)");
  struct Row {
    const char* sql;
    Params params;
    const char* expect;  // first column of each row, joined by ","
  } rows[] = {
      {"select top 2 name from items order by qty desc", {}, "a_b,cherry"},
      {"select name from items where made>=getdate()-1 order by qty", {}, "Apple,banana"},
      {"select count(*) from items where made>=getdate()-2 and type='卖'", {}, "2"},  // at the bound counts
      {"select count(*) from items where made>getdate()+1", {}, "0"},
      {"select name from items where made>#2008-5-8# and made<#2008-5-10 11:00:00# order by qty",
       {},
       "banana,cherry"},
      {"select [name] from [items] where [qty]=?", {Variant(3)}, "cherry"},
      {"select isnull(note,'-') from items order by qty", {}, "-,n,-,-"},
      {"select len(type) from items where qty=1", {}, "1"},
      {"select name from items where name like ? order by qty", {Variant("%an%")}, "banana"},
      {"select name from items where name like 'a%' order by qty", {}, "Apple,a_b"},
      {"select name from items where name like 'a_b'", {}, "a_b"},
      {"select count(*) from items where name like ?", {Variant("a\\_b")}, "0"},  // "\" is no escape
      {"select i.name as n, o.name from items i inner join owners o on o.item_id = i.id order by o.id",
       {},
       "Apple,cherry"},
      {"select count(*) from items, owners where owners.item_id=items.id", {}, "2"},
      {"select user from items where user=? order by qty", {Variant("ann")}, "ann,ann"},
      {"select [add] from items where add='y'", {}, "y"},
      {"select name from items where id in (select top 1 item_id from owners order by id desc)", {}, "cherry"},
      // Forms of the list, review and member pages.
      {"select top 1 *  from items where qty=2", {}, "2"},
      {"select count(*) from items where made>#2008-5-1#", {}, "3"},  // strict: the end at that moment is out
      {"select name from items where made>getdate() order by qty", {}, ""},
      {"select name from items where qty>0 and (name like '%an%' or name like '%RR%') order by qty",
       {},
       "banana,cherry"},
      {"select name from items where [user] like ? or name like ? order by qty desc",
       {Variant("%NN%"), Variant("%ap%")},
       "cherry,Apple"},
      {"select count(*) from items where note is NULL", {}, "3"},
      {"select max(qty) From items", {}, "4"},
      {"select  name  from items where flag=0 and qty=1", {}, "Apple"},
      {"select count(*) from items where flag='0'", {}, "4"},  // a flag written as text still compares as a number
      {"select name from items where type='卖' and flag=0 order by made", {}, "a_b,cherry,Apple"},
      {"select name from items where id in (1,3) order by id desc", {}, "cherry,Apple"},
      {"select items.*,owners.name as oname from items,owners where owners.item_id=items.id and owners.id=2",
       {},
       "3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sql);
    try {
      auto rs = Open(r.sql, adOpenKeyset, adLockReadOnly, r.params);
      std::string got;
      while (!rs->Eof()) {
        got += (got.empty() ? "" : ",") + rs->Get(0).Text();
        rs->MoveNext();
      }
      EXPECT_EQ(got, r.expect);
    } catch (const vb::ScriptError& e) {
      ADD_FAILURE() << e.description();
    }
  }
}

// Opening a set and reading it runs its statement once: naming the columns at Open must not run
// the statement a second time, neither on its first open nor on the next ones.
TEST_P(RecordsetTest, OpenAndReadRunTheStatementOnce) {
  Fill(5);
  struct Case {
    const char* sql;
    int32_t cursor;
    Params params;
    int64_t rows;
  } cases[] = {
      {"select * from items order by id", adOpenKeyset, {}, 5},
      {"select * from items order by id", adOpenForwardOnly, {}, 5},
      {"select * from items order by id", adOpenStatic, {}, 5},
      {"select id, name from items where qty > ? order by id", adOpenKeyset, {Variant(2)}, 3},
      {"select name from items where name = ?", adOpenKeyset, {Variant("item4")}, 1},
      {"select * from items where qty > ? and made < ?",
       adOpenKeyset,
       {Variant(0), Variant(vb::MakeDate(2030, 1, 1, 0, 0, 0))},
       0},
  };
  detail::Driver& driver = conn_->driver();
  // A driver that keeps answers under a snapshot of the server takes it before the first of them.
  conn_->Execute("select count(*) from items");
  // SQLite keeps one-row answers, PostgreSQL any answer under its snapshot: a read the driver may
  // have kept (the same text and values again, nothing changed) runs at most once, any other
  // exactly once.
  const bool keeps_lists = GetParam() == Engine::PostgreSQL;
  std::set<std::string> asked;
  for (const Case& c : cases) {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(std::string(c.sql) + " / cursor " + std::to_string(c.cursor) + " / open " +
                   std::to_string(round));
      const bool seen = !asked.insert(c.sql).second;
      const uint64_t before = driver.statements_run();
      auto rs = Open(c.sql, c.cursor, adLockReadOnly, c.params);
      int64_t rows = 0;
      for (; !rs->Eof(); rs->MoveNext()) ++rows;
      EXPECT_EQ(rows, c.rows);
      if (seen && (c.rows == 1 || keeps_lists)) {
        EXPECT_LE(driver.statements_run() - before, 1u);
      } else {
        EXPECT_EQ(driver.statements_run() - before, 1u);
      }
    }
  }
}

// PostgreSQL keeps one plan for a page's read of a join: its first window, opened again and
// again, is not planned anew on every run (a plan for an unknown LIMIT costs more than one for
// the real count, so that the server would never settle on one).
// Runs on PostgreSQL only.
class RecordsetPostgresTest : public RecordsetTest {};

TEST_P(RecordsetPostgresTest, ARepeatedJoinKeepsItsPlan) {
  Fill(2000);
  conn_->ExecuteScript(
      "INSERT INTO owners (id, name, item_id) SELECT id, 'o' || id, id FROM items; ANALYZE items; ANALYZE owners");
  const char* sql = "select owners.name, items.* from items inner join owners on owners.item_id=items.id "
                    "where items.qty=? and items.flag=0";
  for (int i = 1; i <= 20; ++i) {
    auto rs = Open(sql, adOpenKeyset, adLockReadOnly, {Variant(i)});
    EXPECT_EQ(rs->Get("name").Text(), "o" + std::to_string(i));
  }
  auto plans = conn_->Execute(
      "select generic_plans, custom_plans from pg_prepared_statements where statement like '%inner join owners%' "
      "and statement not like '%pg_prepared_statements%'");
  int64_t runs = 0;
  for (; !plans->Eof(); plans->MoveNext()) {
    runs += vb::CLng(plans->Get("generic_plans")) + vb::CLng(plans->Get("custom_plans"));
    EXPECT_LE(vb::CLng(plans->Get("custom_plans")), 5);
  }
  EXPECT_EQ(runs, 20);
}

// A dollar-quoted string reaches the server as it was written, and a placeholder of the engine's
// own takes no value.
TEST_P(RecordsetPostgresTest, DollarQuotedStringsKeepTheirText) {
  auto rs = Open("select $$?$$ as a, ? as b, $t$'?'$t$ as c", adOpenStatic, adLockReadOnly, {Variant("five")});
  EXPECT_EQ(rs->Get("a").Text(), "?");
  EXPECT_EQ(rs->Get("b").Text(), "five");
  EXPECT_EQ(rs->Get("c").Text(), "'?'");
  EXPECT_EQ(ErrorOf([&] {
              Open("select $$?$$ as a, $1 as b", adOpenStatic, adLockReadOnly, {Variant("five")});
            }).number(),
            err::kStatementFailed);
  EXPECT_EQ(ErrorOf([&] { conn_->Execute("select 1$1"); }).number(), err::kStatementFailed);
}

// A statement the engine refuses fails at Open, also when an earlier Open of the same text had
// succeeded; so does a value the engine cannot take for its parameter (PostgreSQL types it).
TEST_P(RecordsetTest, RefusedStatementsFailAtOpen) {
  Fill(3);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(ErrorOf([&] { Open("select * from no_such_table order by id"); }).number(), err::kStatementFailed);
    EXPECT_EQ(ErrorOf([&] { Open("select nosuch from items"); }).number(), err::kStatementFailed);
    EXPECT_EQ(ErrorOf([&] {
                Open("select * from items where qty = ?", adOpenKeyset, adLockReadOnly, {Variant(1)});
              }).number(),
              0);
    const vb::ScriptError text_for_number = ErrorOf(
        [&] { Open("select * from items where qty = ?", adOpenKeyset, adLockReadOnly, {Variant("three")}); });
    const vb::ScriptError too_big = ErrorOf(
        [&] { Open("select * from items where qty = ?", adOpenKeyset, adLockReadOnly, {Variant(double{1e12})}); });
    if (GetParam() == Engine::PostgreSQL) {
      EXPECT_EQ(text_for_number.number(), err::kBadValue);
      EXPECT_EQ(too_big.number(), err::kBadValue);
    } else {
      EXPECT_EQ(text_for_number.number(), 0);  // SQLite compares the text and finds no row
      EXPECT_EQ(too_big.number(), 0);
    }
  }
  // In a transaction a statement has failed in, PostgreSQL refuses every later statement at once.
  conn_->BeginTrans();
  auto ok = Open("select * from items order by id");
  EXPECT_FALSE(ok->Eof());
  EXPECT_NE(ErrorOf([&] { conn_->Execute("insert into items (flag) values (?)", {Variant::Null()}); }).number(),
            0);
  const int32_t after = ErrorOf([&] { Open("select * from items order by id"); }).number();
  if (GetParam() == Engine::PostgreSQL)
    EXPECT_EQ(after, err::kStatementFailed);
  else
    EXPECT_EQ(after, 0);
  EXPECT_NE(ErrorOf([&] { conn_->CommitTrans(); }).number(), 0);
}

// A table changed under a set already described on this connection: the rows' own columns win.
TEST_P(RecordsetTest, ColumnsFollowAChangedTable) {
  Fill(2);
  auto before = Open("select * from owners order by id");
  EXPECT_TRUE(before->Eof());
  before->Close();
  conn_->ExecuteScript("ALTER TABLE owners ADD COLUMN extra VARCHAR(10)");
  conn_->Execute("insert into owners (id, name, item_id, extra) values (1, 'o1', 1, 'x')");
  auto after = Open("select * from owners order by id");
  ASSERT_FALSE(after->Eof());
  EXPECT_EQ(after->Get("extra").Text(), "x");
}

// Each way a page opens a statement keeps it prepared with its column description between runs:
// run once, the table changed, run again, every way names the table's columns as they are now
// (and reads their values under those names).
TEST_P(RecordsetTest, EveryWayOfOpeningFollowsAChangedTable) {
  conn_->Execute("insert into owners (id, name, item_id) values (1, 'o1', 1)");
  struct Way {
    const char* what;
    std::function<RecordsetRef()> open;
  } ways[] = {
      {"Execute with a value", [&] { return conn_->Execute("select * from owners where id = ?", {Variant(1)}); }},
      {"forward-only", [&] { return Open("select * from owners order by id", adOpenForwardOnly); }},
      {"keyset", [&] { return Open("select * from owners order by id"); }},
      {"static", [&] { return Open("select * from owners order by id", adOpenStatic); }},
      {"updatable", [&] { return Open("select * from owners order by id", adOpenKeyset, adLockOptimistic); }},
  };
  struct Change {
    const char* ddl;  // empty: the table as it was made
    const char* fault;
    std::vector<std::string> names;
    const char* last;  // the value of the last column
  } changes[] = {
      {"", "the first run", {"id", "name", "item_id"}, "1"},
      {"ALTER TABLE owners ADD COLUMN extra VARCHAR(10); UPDATE owners SET extra = 'x'",
       "a column added",
       {"id", "name", "item_id", "extra"},
       "x"},
      {"ALTER TABLE owners RENAME COLUMN extra TO more",
       "a column renamed",
       {"id", "name", "item_id", "more"},
       "x"},
      {"ALTER TABLE owners DROP COLUMN more", "a column dropped", {"id", "name", "item_id"}, "1"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.fault);
    if (*c.ddl) conn_->ExecuteScript(c.ddl);
    for (const Way& way : ways) {
      SCOPED_TRACE(way.what);
      RecordsetRef rs = way.open();
      ASSERT_FALSE(rs->Eof());
      std::vector<std::string> names;
      for (int32_t i = 0; i < rs->FieldCount(); ++i) names.push_back(rs->Fields(i)->Name());
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(rs->Get("name").Text(), "o1");
      EXPECT_EQ(vb::CStr(rs->Get(c.names.back())), c.last);
      rs->Close();
    }
  }
}

// A table made again with its columns in another order: the same names, other places. Each way
// of opening reads every value under its own name, also where the statement was prepared, and
// its columns described, before the table changed.
TEST_P(RecordsetTest, ATableMadeAgainInAnotherOrderReadsEachValueByItsName) {
  conn_->ExecuteScript("CREATE TABLE remade (a VARCHAR(10), b VARCHAR(10), c VARCHAR(10))");
  conn_->Execute("insert into remade (a, b, c) values ('va', 'vb', 'vc')");
  const std::function<RecordsetRef()> ways[] = {
      [&] { return conn_->Execute("select * from remade"); },
      [&] { return conn_->Execute("select * from remade where a <> ?", {Variant("x")}); },
      [&] { return Open("select * from remade", adOpenForwardOnly); },
      [&] { return Open("select * from remade"); },
      [&] { return Open("select * from remade", adOpenStatic); },
      [&] { return Open("select * from remade", adOpenKeyset, adLockOptimistic); },
  };
  const char* layouts[] = {"",
                           "DROP TABLE remade; CREATE TABLE remade (b VARCHAR(10), c VARCHAR(10), a VARCHAR(10))",
                           "DROP TABLE remade; CREATE TABLE remade (c VARCHAR(10), a VARCHAR(10), b VARCHAR(10))"};
  for (const char* ddl : layouts) {
    SCOPED_TRACE(*ddl ? ddl : "the table as made");
    if (*ddl) {
      conn_->ExecuteScript(ddl);
      conn_->Execute("insert into remade (a, b, c) values ('va', 'vb', 'vc')");
    }
    for (size_t w = 0; w < std::size(ways); ++w) {
      SCOPED_TRACE(w);
      RecordsetRef rs = ways[w]();
      ASSERT_FALSE(rs->Eof());
      for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(rs->Get(name).Text(), std::string("v") + name) << name;
        EXPECT_EQ(rs->Get(rs->Fields(name)->Index()).Text(), std::string("v") + name) << name;
      }
      rs->Close();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, RecordsetTest, testing::AllEngines(), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, RecordsetPostgresTest, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test

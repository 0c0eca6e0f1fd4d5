// Fixtures of the member-list tests: members with the columns a test sets, the rows other
// tables hold for a member, and the count of rows that still name a member after a delete.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages::member_test {

using namespace review_test;

// Inserts one row of `table` with the columns given; returns nothing.
inline void InsertRow(PageHarness& h, const std::string& table,
                      const std::vector<std::pair<std::string, Variant>>& columns) {
  std::string names, marks;
  ado::Params values;
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(value);
  }
  h.Exec("insert into " + table + " (" + names + ") values (" + marks + ")", values);
}

inline Variant Int(int n) { return Variant(int32_t{n}); }
inline Variant Date(const char* text) { return Variant(vb::CDate(Variant(text))); }

// A member with a login name, company name and further columns; returns its id.
inline int AddMemberWith(PageHarness& h, const std::string& user, const std::string& company,
                         std::vector<std::pair<std::string, Variant>> columns = {}) {
  columns.insert(columns.begin(), {{"[user]", Variant(user)}, {"qymc", Variant(company)}});
  InsertRow(h, "Qv_User", columns);
  return vb::CLng(h.Scalar("select id from Qv_User where [user]=?", {Variant(user)}));
}

// Removes every member and what members own, so that a test's lists hold only its own rows.
inline void RemoveAllMembers(PageHarness& h) {
  for (const char* table :
       {"memberRelation", "book", "emailorder", "getprice", "getprice1", "trustadv", "work", "info",
        "productclass", "productshow", "expo", "Qv_bizre", "corporation", "Qv_User", "Qv_host_member_password"}) {
    h.Exec(std::string("delete from ") + table);
  }
}

// The rows that name member `id` (login `login`), per table, under every column that ties a
// row to a member; -1 for a table that is not there.
inline std::map<std::string, int> RowsNaming(PageHarness& h, int id, const std::string& login) {
  const Variant key = Int(id), name(login);
  const std::pair<const char*, ado::Params> queries[] = {
      {"select count(*) from memberRelation where [user]=? or secuser=?", {name, name}},
      {"select count(*) from book where bookid=? or gsid=?", {key, key}},
      {"select count(*) from emailorder where gsid=?", {key}},
      {"select count(*) from getprice where mycid=? or sendcid=?", {key, key}},
      {"select count(*) from getprice1 where mycid=? or sendcid=?", {key, key}},
      {"select count(*) from trustadv where bprid=? or pjrid=?", {key, key}},
      {"select count(*) from work where gsid=?", {key}},
      {"select count(*) from info where gsid=?", {key}},
      {"select count(*) from productclass where gsid=?", {key}},
      {"select count(*) from productshow where gsid=?", {key}},
      {"select count(*) from Qv_User where id=?", {key}},
      {"select count(*) from expo where gsid=?", {key}},
      {"select count(*) from Qv_bizre where gsid=?", {key}},
      {"select count(*) from Qv_host_member_password where username=?", {name}},
  };
  std::map<std::string, int> rows;
  for (const auto& [sql, params] : queries) {
    const std::string text(sql);
    const size_t from = text.find("from ") + 5;
    int n = -1;  // the table is gone
    try {
      n = vb::CLng(h.Scalar(sql, params));
    } catch (const vb::ScriptError&) {
    }
    rows[text.substr(from, text.find(' ', from) - from)] = n;
  }
  return rows;
}

// Makes every delete of a row of `table` whose `column` equals `value` fail on the engine (a
// trigger), while other rows of the table can still be deleted.
inline void RefuseDeletes(PageHarness& h, const std::string& table, const std::string& column, int value) {
  frame::testing::RefuseWrites(h, "DELETE", table, column, value);
}

}  // namespace qv::pages::member_test

// Fixtures of the schedule page tests: a harness for either schedule page (the collection page
// with its collection database), schedule rows and collection items set by hand, and readers of
// the stored rows and of pieces of the page.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "admin/timing/collection_database.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "tests/support/harness.h"

namespace qv::pages::schedule_test {

using frame::testing::Engine;
using frame::testing::HarnessOptions;
using frame::testing::PageHarness;
using vb::Variant;

inline constexpr std::string_view kCollectionPage = "Quelvarin.Class112";
inline constexpr std::string_view kGenerationPage = "Quelvarin.Class185";

class ScheduleTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
  // A harness with the collection database (with its demo items) in its private folder.
  std::unique_ptr<PageHarness> Harness(bool collection_database = true) const {
    return std::make_unique<PageHarness>(
        HarnessOptions{.engine = GetParam(), .collection_database = collection_database});
  }
};

inline Variant Int(int n) { return Variant(int32_t{n}); }

// Sets the four schedule columns of row `id` of YK_timing.
inline void SetSchedule(PageHarness& h, int id, Variant set_date, Variant weekday, Variant time, Variant flag) {
  h.Exec("update YK_timing set Timing_SetDate=?, Timing_SetWeekday=?, Timing_Time=?, Flag=? where id=?",
         {set_date, weekday, time, flag, Int(id)});
}

// Row `id` of YK_timing as "repeat|weekday|time|flag" ("" for NULL).
inline std::string ScheduleRow(PageHarness& h, int id) {
  auto rs = std::make_shared<ado::Recordset>();
  rs->Open("select * from YK_timing where id=?", h.Connect(), ado::adOpenKeyset, ado::adLockReadOnly, {Int(id)});
  if (rs->Eof()) return "(no row)";
  return rs->Get("Timing_SetDate").Text() + "|" + rs->Get("Timing_SetWeekday").Text() + "|" +
         rs->Get("Timing_Time").Text() + "|" + rs->Get("Flag").Text();
}

// The row of timingsz as "homesz|onesz|twosz|threesz".
inline std::string OptionsRow(PageHarness& h) {
  auto rs = std::make_shared<ado::Recordset>();
  rs->Open("select * from timingsz", h.Connect(), ado::adOpenKeyset, ado::adLockReadOnly);
  if (rs->Eof()) return "(no row)";
  return rs->Get("homesz").Text() + "|" + rs->Get("onesz").Text() + "|" + rs->Get("twosz").Text() + "|" +
         rs->Get("threesz").Text();
}

// The collection database of the harness.
inline ado::ConnectionRef CollectionDb(PageHarness& h) {
  auto conn = std::make_shared<ado::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + timing::CollectionDatabaseFile(h.PrivateFolder()).string());
  return conn;
}

struct Item {
  int id;
  std::string name;
  int timing;
};
// Replaces the collection items.
inline void SetItems(PageHarness& h, const std::vector<Item>& items) {
  auto db = CollectionDb(h);
  db->Execute("delete from Item");
  for (const Item& i : items) {
    db->Execute("insert into Item (ItemID, itemname, Timing) values (?,?,?)",
                {Int(i.id), Variant(i.name), Int(i.timing)});
  }
  db->Close();
}

// The text from `open` up to and including the next `close`; "" without `open`.
inline std::string Between(const std::string& text, std::string_view open, std::string_view close) {
  const size_t b = text.find(open);
  if (b == std::string::npos) return "";
  const size_t e = text.find(close, b);
  return e == std::string::npos ? text.substr(b) : text.substr(b, e + close.size() - b);
}

inline int Count(const std::string& text, std::string_view piece) {
  int n = 0;
  for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++n;
  return n;
}

// True when the pieces stand in `text` in this order.
inline bool InOrder(const std::string& text, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& p : pieces) {
    at = text.find(p, at);
    if (at == std::string::npos) return false;
    at += p.size();
  }
  return true;
}

}  // namespace qv::pages::schedule_test

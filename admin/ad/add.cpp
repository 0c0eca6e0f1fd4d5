// Class13, "\admin\ad\add.asp": adds an advertisement posted by the host page's form. A name
// that a stored row already has is refused; otherwise the new row takes the next advertisement
// number and the administrator is sent to the list; a row the database refuses is told. Without
// a post the page only writes the parts of the form's default stop date, a month from today.
#include <memory>
#include <string>

#include "admin/ad/ad_record.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/save_failure.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void AddAdvertisement(PageObject& page);
void WriteStopYear(PageObject& page);
void WriteStopMonth(PageObject& page);
void WriteStopDay(PageObject& page);

const frame::PageClass kClass13{{
    .class_name = "Class13",
    .page_path = "\\admin\\ad\\add.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "rs", "sql", "sql1", "rs1", "Maxadid"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class13")},  // login and code 141
               {6, AddAdvertisement},
               {7, WriteStopYear},
               {8, WriteStopMonth},
               {9, WriteStopDay},
               {11, frame::SiteFooter}},
    .helpers = {frame::helpers::kFormatDate, frame::helpers::kDangerEncode},
}};
QV_PAGE_CLASS(kClass13);

using frame::f::sql;
const frame::Field sql1{"sql1"};
const frame::Field rs1{"rs1"};
const frame::Field Maxadid{"Maxadid"};

constexpr std::string_view kNameQuery = "select * from Qv_ad where Name=?";
constexpr std::string_view kNameInUse =
    "<script>alert(' 操作错误! \\n\\n 广告ID重复,请使用其他ID !');history.back();</script>";
// How often an add whose number was taken meanwhile tries again with the next.
constexpr int kNumberAttempts = 10;

enum class Attempt { Stored, NameInUse };

// Adds take their turns: the name test, the number and the insert of one add run before the
// next add's name test. On SQLite the transaction holds the database's write lock from its
// start; on PostgreSQL the transaction lock below admits one add at a time (readers, the edit
// and the ad server go on).
constexpr std::string_view kAddTurn = "select pg_advisory_xact_lock(hashtext('Qv_ad add'))";

// One attempt at the add, in one transaction. A refused insert ends the transaction (a failed
// statement leaves a PostgreSQL transaction unusable), so the next attempt reads in a fresh one.
Attempt TryAdd(PageObject& page, const ado::ConnectionRef& conn, const Variant& name) {
  ado::Transaction turn(*conn);  // rolled back unless committed below
  if (conn->Engine() == "PostgreSQL") conn->Execute(kAddTurn);
  page[sql] = Variant(kNameQuery);
  auto row = std::make_shared<ado::Recordset>();
  page[f::rs] = Variant(vb::ObjectRef(row));
  row->Open(kNameQuery, conn, ado::adOpenKeyset, ado::adLockOptimistic, {name});
  if (!row->Eof()) return Attempt::NameInUse;
  const int32_t number = ad::NextAdNumber(page, sql1, rs1, Maxadid);
  row->AddNew();
  row->Set("ADID", Variant(number));
  for (const ad::PostedColumn& column : ad::PostedColumns()) {
    row->Set(column.name, ad::PostedValue(page, column.name, column.on_add));
  }
  row->Update();
  row->Close();
  turn.Commit();
  return Attempt::Stored;
}

// Adds the posted row. An insert refused because a writer other than an add took the number
// between the read and the insert tries again with the next free number; any other refusal goes
// to the caller.
Attempt StoreNewRow(PageObject& page, const Variant& name) {
  const ado::ConnectionRef conn = frame::PageConnection(page);
  for (int attempt = 1;; ++attempt) {
    try {
      return TryAdd(page, conn, name);
    } catch (const vb::ScriptError& e) {
      if (e.number() != ado::err::kBadValue || attempt == kNumberAttempts ||
          !ad::AdNumberTaken(page, vb::CLng(page[Maxadid]))) {
        throw;
      }
    }
  }
}

// Velmarto6: the add, on a POST of the form's submit field only. An add that stores nothing says
// so in an alert that steps back to the form, which keeps what was typed.
void AddAdvertisement(PageObject& page) {
  if (!frame::RequestIsPost() || frame::IsBlank(frame::PostedValue("AddAD"))) return;

  // Names are compared as they are stored: trimmed.
  const Variant name = ad::PostedValue(page, "Name", ad::Intake::Trimmed);
  Attempt attempt = Attempt::Stored;
  frame::StoreOrTell([&] { attempt = StoreNewRow(page, name); }, frame::kToldByAlert);
  if (attempt == Attempt::NameInUse) {
    frame::Write(kNameInUse);
    frame::Response().End();
    frame::RaiseAbort();
  }

  page[f::rs] = Variant::Nothing();
  frame::PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();

  frame::Write("<script language='javascript'>");
  frame::Write("alert('添加广告成功！');");
  frame::Write("this.location.href='list.asp';</SCRIPT>");
  frame::Response().End();
  frame::RaiseAbort();
}

// The form's default stop date: the same day of next month, or that month's last day.
vb::DateValue DefaultStopDate() { return vb::DateAdd("m", 1, Variant(vb::Date())); }

void WriteStopYear(PageObject&) { frame::Write(std::to_string(vb::Year(Variant(DefaultStopDate())))); }
void WriteStopMonth(PageObject&) { frame::Write(std::to_string(vb::Month(Variant(DefaultStopDate())))); }
void WriteStopDay(PageObject&) { frame::Write(std::to_string(vb::Day(Variant(DefaultStopDate())))); }

}  // namespace
}  // namespace qv::pages

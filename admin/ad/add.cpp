// Class13, "\admin\ad\add.asp": adds an advertisement posted by the host page's form. A name
// that a stored row already has is refused; otherwise the new row takes the next advertisement
// number and the administrator is sent to the list. Without a post the page only writes the
// parts of the form's default stop date, a month from today.
#include <memory>
#include <string>

#include "admin/ad/ad_record.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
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
// How often an insert that lost its number to a concurrent add takes the next one.
constexpr int kNumberAttempts = 10;

// Stores the row being added. An insert refused because another add took the number meanwhile
// takes the next free number and tries again; any other refusal goes to the caller.
void StoreNewRow(PageObject& page, ado::Recordset& row) {
  for (int attempt = 1;; ++attempt) {
    try {
      row.Update();
      return;
    } catch (const vb::ScriptError& e) {
      if (e.number() != ado::err::kBadValue || attempt == kNumberAttempts ||
          !ad::AdNumberTaken(page, vb::CLng(page[Maxadid]))) {
        throw;
      }
    }
    row.Set("ADID", Variant(ad::NextAdNumber(page, sql1, rs1, Maxadid)));
  }
}

// Velmarto6: the add, on a POST of the form's submit field only.
void AddAdvertisement(PageObject& page) {
  if (!frame::RequestIsPost() || frame::IsBlank(frame::PostedValue("AddAD"))) return;

  // Names are compared as they are stored: trimmed.
  const Variant name = ad::PostedValue(page, "Name", ad::Intake::Trimmed);
  page[sql] = Variant(kNameQuery);
  auto row = std::make_shared<ado::Recordset>();
  page[f::rs] = Variant(vb::ObjectRef(row));
  row->Open(kNameQuery, frame::PageConnection(page), ado::adOpenKeyset, ado::adLockOptimistic, {name});
  if (!row->Eof()) {
    frame::Write(kNameInUse);
    frame::Response().End();
    frame::RaiseAbort();
  }

  const int32_t number = ad::NextAdNumber(page, sql1, rs1, Maxadid);
  row->AddNew();
  row->Set("ADID", Variant(number));
  for (const ad::PostedColumn& column : ad::PostedColumns()) {
    row->Set(column.name, ad::PostedValue(page, column.name, column.on_add));
  }
  StoreNewRow(page, *row);

  row->Close();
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

// The shared pieces of the advertisement pages. The add and the edit clean the posted columns
// alike except for ADType and ADNote, which the edit puts through DangerEncode and the add only
// trims; the table below is the one place that says so.
#include "admin/ad/ad_record.h"

#include <limits>

#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::ad {

namespace {

// KindSelect turns each entry into an option in this order, with the number as the posted value,
// and preselects the one whose number equals the stored ADType.
constexpr AdKind kKinds[] = {
    {1, "固定版位显示"},   {2, "满屏浮动显示"},    {3, "上下浮动显示 - 右"}, {4, "上下浮动显示 - 左"},
    {5, "全屏幕渐隐消失"}, {6, "普通网页对话框 "}, {7, "可移动透明对话框 "}, {8, "打开新窗口"},
    {9, "弹出新窗口"},     {10, "对联式广告"},
};

// Each name is both the key read from the form and the column written, followed by the cleaning on
// add and on edit. The edit stops at the first column that refuses its value, so later entries are
// then not tried.
constexpr PostedColumn kColumns[] = {
    {"Name", Intake::Trimmed, Intake::Trimmed},
    {"ADType", Intake::Trimmed, Intake::DangerEncode},
    {"ADSrc", Intake::DangerEncode, Intake::DangerEncode},
    {"ADHeight", Intake::Trimmed, Intake::Trimmed},
    {"ADWidth", Intake::Trimmed, Intake::Trimmed},
    {"ADLink", Intake::DangerEncode, Intake::DangerEncode},
    {"ADAlt", Intake::DangerEncode, Intake::DangerEncode},
    {"ADStopViews", Intake::Trimmed, Intake::Trimmed},
    {"ADStopHits", Intake::Trimmed, Intake::Trimmed},
    {"ADStopDate", Intake::AsPosted, Intake::AsPosted},
    {"ADNote", Intake::Trimmed, Intake::DangerEncode},
};

constexpr std::string_view kHighestNumberQuery = "select max(adid) from Qv_ad";
constexpr std::string_view kNumberTakenQuery = "select count(*) from Qv_ad where ADID=?";

}  // namespace

std::span<const AdKind> AdKinds() { return kKinds; }

std::span<const PostedColumn> PostedColumns() { return kColumns; }

// Reads the raw value through frame::PostedValue, then cleans it. Trimmed yields text, while
// AsPosted leaves the switch and returns the value untouched.
Variant PostedValue(PageObject& page, std::string_view column, Intake intake) {
  Variant posted = frame::PostedValue(column);
  switch (intake) {
    case Intake::Trimmed: return Variant(vb::Trim(posted.Text()));
    case Intake::DangerEncode: return frame::DangerEncode(page, posted);
    case Intake::AsPosted: break;
  }
  return posted;
}

// The add calls this inside its transaction, after taking its turn, so that another add cannot
// read the same maximum. Gaps are not refilled: with 3 and 7 stored, the next number is 8.
int32_t NextAdNumber(PageObject& page, const frame::Field& sql_field, const frame::Field& rs_field,
                     const frame::Field& number_field) {
  page[sql_field] = Variant(kHighestNumberQuery);
  auto highest = frame::OpenReadOnly(page, rs_field, kHighestNumberQuery);
  const Variant top = highest->Get(0);
  int32_t next = 1;
  // On an empty table max() still returns one row, holding null, so the value is tested rather
  // than Eof, and next stays 1.
  if (!top.is_null() && !top.is_empty()) {
    const int32_t stored = vb::CLng(top);
    // Tested before the addition because 2147483647 + 1 would overflow int32_t, which is undefined
    // behaviour.
    if (stored == std::numeric_limits<int32_t>::max()) throw vb::ScriptError(vb::err::kOverflow);
    next = stored + 1;
  }
  // StoreNewRow reads this field after a refused insert, when the exception has discarded the
  // returned number.
  page[number_field] = Variant(next);
  return next;
}

// Lets StoreNewRow tell a number collision, which it retries, from other refusals with the same
// error code, which it rethrows.
bool AdNumberTaken(PageObject& page, int32_t number) {
  auto found = frame::PageConnection(page)->Execute(kNumberTakenQuery, {Variant(number)});
  return found && !found->Eof() && vb::CLng(found->Get(0)) > 0;
}

}  // namespace qv::pages::ad

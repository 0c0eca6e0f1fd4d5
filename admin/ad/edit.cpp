// Class19, "\admin\ad\edit.asp": the edit form of one advertisement, chosen by its row key
// "id", and the save of that form with the optional reset of its counters. The editor passes
// over failing statements without a log line; it reports success only for a stored row, and a
// value its column refuses stores nothing, is logged and told in an alert instead.
#include <memory>
#include <optional>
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
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void Editor(PageObject& page);

const frame::PageClass kClass19{{
    .class_name = "Class19",
    .page_path = "\\admin\\ad\\edit.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "id", "rs", "sql"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::PagePrologue},
               {4, frame::EmptyBlock},
               {5, frame::AdminAccessCheckFor("Class19")},  // login and code 113
               {6, Editor},
               {8, frame::SiteFooter}},
    .helpers = {frame::helpers::kDangerEncode},
}};
QV_PAGE_CLASS(kClass19);

const frame::Field id{"id"};
using frame::f::sql;

constexpr std::string_view kRowQuery =
    "select Name,ADType,ADSrc,ADHeight,ADWidth,ADLink,ADAlt,ADStopViews,ADStopHits,ADStopDate,"
    "ADNote,ADViews,ADHits from Qv_ad where id=?";
constexpr std::string_view kNoId = "没有指明要编辑的ID。";
constexpr std::string_view kErrorLine = "<font color=red size=2>错误:";
constexpr std::string_view kNoRow = "没有找到此条信息。";

// The red error line with `what` after it; the response ends there.
void WriteErrorLine(std::string_view what) {
  frame::resume_next([] { frame::Write(kErrorLine); });
  frame::resume_next([&] { frame::Write(what); });
  frame::resume_next([] { frame::Response().End(); });
}

// ---- The form --------------------------------------------------------------------------------

// Writes the form's HTML one line at a time, each line ending in CRLF.
class FormLines {
 public:
  explicit FormLines(ado::Recordset& row) : row_(row), server_(frame::Server()) {}

  void Line(std::string_view text) { frame::Write(std::string(text) + "\r\n"); }
  // A stored value escaped for a double-quoted attribute or the text area.
  std::string Stored(std::string_view column) const { return server_.HTMLEncode(row_(column).Text()); }
  // A text input holding the stored value of its column.
  std::string Input(std::string_view column, std::string_view size, std::string_view maxlength,
                    std::string_view handlers = {}) const {
    std::string out = "<input name=\"" + std::string(column) + "\" type=\"text\" class=\"input1\"";
    if (!handlers.empty()) out += " " + std::string(handlers);
    out += " size=\"" + std::string(size) + "\"";
    if (!maxlength.empty()) out += " maxlength=\"" + std::string(maxlength) + "\"";
    return out + " value=\"" + Stored(column) + "\">";
  }
  // A row of a label cell and a control cell.
  void Row(std::string_view css, std::string_view label, const std::string& controls,
           std::string_view row_attrs = {}, std::string_view label_attrs = {}) {
    Line(row_attrs.empty() ? "<tr>" : "<tr " + std::string(row_attrs) + ">");
    Line("<td height=\"25\" align=\"right\" class=\"" + std::string(css) + "\"" +
         (label_attrs.empty() ? "" : " " + std::string(label_attrs)) + ">" + std::string(label) + "</td>");
    Line("<td class=\"" + std::string(css) + "\">" + controls + "</td>");
    Line("</tr>");
  }

 private:
  ado::Recordset& row_;
  web::Server& server_;
};

// The stored kind as a number, or nullopt when it is none.
std::optional<double> StoredKind(ado::Recordset& row) {
  const Variant kind = row("ADType");
  if (!vb::IsNumeric(kind)) return std::nullopt;
  return vb::CDbl(kind);
}

std::string KindSelect(const std::optional<double>& stored) {
  std::string out = "<select name=\"ADType\" size=\"1\" class=\"input1\" "
                    "onChange=\"ChangeType(this.options[this.selectedIndex].value)\">";
  for (const ad::AdKind& kind : ad::AdKinds()) {
    const std::string number = std::to_string(kind.number);
    out += "<option value=\"" + number + "\"" + (stored && *stored == kind.number ? " selected" : "") + ">" +
           std::string(kind.label) + "</option>";
  }
  return out + "</select>";
}

std::string AddressControl(const FormLines& w, bool text_kind) {
  if (text_kind) {
    return "<textarea name=\"ADSrc\" rows=\"5\" cols=\"50\" class=\"input2\">" + w.Stored("ADSrc") +
           "</textarea>&nbsp;&nbsp;&nbsp;请改为文字内容，支持HTML语法";
  }
  return w.Input("ADSrc", "50", "") +
         " <input type=\"button\" name=\"pic_on\" id=\"pic_on\" value=\"上传\" "
         "onclick=\"window.open('AdvUploadPicture.asp?type='+this.value,'',"
         "'toolbar=no,directories=no,scrollbars=0,resizable=1,status=no,menubar=0,width=400,height=50')\">"
         " * <a href=\"#\" title=\"点击查看帮助\" onclick=\"openhelp('ext')\">图片或FLASH地址？</a>";
}

void WriteForm(ado::Recordset& row, int32_t number) {
  FormLines w(row);
  const std::optional<double> kind = StoredKind(row);
  constexpr std::string_view kRow = "forumRow", kHighlight = "forumRowHighlight";
  constexpr std::string_view kNumbersOnly = "onKeyPress=\"return Num();\"";

  w.Line(
      "<table width=\"500\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"1\" class=\"tableBorder\">");
  w.Line("<form name=\"form\" method=\"post\" action=\"edit.asp?id=" + std::to_string(number) +
         "\" onSubmit=\"return chkinput()\">");
  w.Line("<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(number) + "\">");
  w.Line("<tr align=\"center\" bgcolor=\"c0c0c0\">");
  w.Line("<th colspan=\"2\" class=\"tableHeaderText\">修 改 广 告</th>");
  w.Line("</tr>");
  w.Line("<tr>");
  w.Line("<td height=\"25\" align=\"right\" class=\"forumRow\">广告名称：</td>");
  w.Line("<td width=\"80%\" class=\"forumRow\">" +
         std::string("<input name=\"name\" type=\"text\" class=\"input1\" size=\"20\" maxlength=\"20\" value=\"") +
         w.Stored("Name") + "\"> 不能重名</td>");
  w.Line("</tr>");
  w.Row(kHighlight, "广告类型：", KindSelect(kind));
  w.Row(kRow, "广告地址：", AddressControl(w, kind && *kind == ad::kTextKind), {}, "id=\"adsrc_text\"");
  w.Row(kHighlight, "广告规格：",
        w.Input("ADWidth", "15", "4", kNumbersOnly) + " × " + w.Input("ADHeight", "15", "4", kNumbersOnly));
  w.Row(kRow, "链接地址：", w.Input("ADLink", "50", "150"), "style=\"visibility:hide;\"");
  w.Row(kHighlight, "提示文字：", w.Input("ADAlt", "50", "50"));
  w.Row(kRow, "投放限制：",
        w.Input("ADStopViews", "10", "10", kNumbersOnly) + " · " +
            w.Input("ADStopHits", "10", "10", kNumbersOnly) + " · " +
            w.Input("ADStopDate", "18", "19", "onFocus=\"calendar()\"") +
            " <a href=\"#\" title=\"点击查看帮助\" onclick=\"openhelp('stop')\">显示·点击·日期？</a>");
  w.Row(kRow, "<span class=\"forumRowHighlight\">重新统计：</span>",
        "<span class=\"forumRowHighlight\"><input type=\"checkbox\" name=\"ADRESET\" value=\"YES\">"
        "重置显示和点击次数</span>");
  w.Row(kRow, "简单注释：",
        w.Input("ADNote", "50", "100") +
            " <span class=\"forumRowHighlight\">广告简单说明，例如：“首页通栏一”</span>");
  w.Line("<tr bgcolor=\"c0c0c0\">");
  w.Line("<td colspan=\"2\" height=\"25\" align=\"center\" class=\"forumRow\">"
         "<input type=\"submit\" name=\"ChangeAD\" class=\"input1\" value=\"确 定\"></td>");
  w.Line("</tr>");
  w.Line("</form>");
  w.Line("</table>");
}

// ---- The save --------------------------------------------------------------------------------

// Stores the posted columns into the row, with the counters reset when the box is ticked. A
// value its column refuses, or a refused update, stores nothing: one ErrorLog line and the
// failure alert, which steps back to the form with what was typed, instead of the success alert.
void Save(PageObject& page, ado::Recordset& row) {
  std::optional<std::string> refused;
  for (const ad::PostedColumn& column : ad::PostedColumns()) {
    refused = frame::resume_next_error(
        [&] { row.Set(column.name, ad::PostedValue(page, column.name, column.on_edit)); });
    if (refused) break;
  }
  if (!refused && frame::Request().Form().ItemText("ADRESET") == "YES") {
    refused = frame::resume_next_error([&] {
      row.Set("ADViews", Variant(int32_t{0}));
      row.Set("ADHits", Variant(int32_t{0}));
    });
  }
  if (!refused) refused = frame::resume_next_error([&] { row.Update(); });
  if (refused) {
    frame::resume_next([&] { row.CancelUpdate(); });
    frame::LogMethodError(page, page.current_method(), *refused);
    frame::TellSaveFailed(frame::kToldByAlert);
    return;
  }
  frame::resume_next([] { frame::Write("<script language='javascript'>"); });
  frame::resume_next([] { frame::Write("alert('修改广告成功！');"); });
  frame::resume_next([] { frame::Write("this.location.href='list.asp';</SCRIPT>"); });
  frame::resume_next([] { frame::Response().End(); });
}

// Velmarto6: the id check, then the save of a POST of the form's submit field, or the form.
void Editor(PageObject& page) {
  std::optional<std::string> failure;  // the first statement that failed before the form
  const auto step = [&failure](auto&& statement) {
    std::optional<std::string> error = frame::resume_next_error(statement);
    if (error && !failure) failure = std::move(error);
    return !error;
  };

  // A save changes the row its posted form names (the form carries the id for it); the form
  // is shown for the row the address names.
  bool save = false;
  frame::resume_next([&] { save = frame::RequestIsPost() && !frame::IsBlank(frame::PostedValue("ChangeAD")); });
  Variant requested;
  step([&] { requested = save ? frame::PostedValue("id") : frame::Request().QueryString().Item("id"); });
  if (frame::IsBlank(requested)) {
    frame::resume_next([] { frame::Write(kNoId); });
    return;
  }
  step([&] { page[id] = requested; });
  const int32_t number = frame::RequireWholeId(requested, frame::WholeForm::Blanks);

  auto row = std::make_shared<ado::Recordset>();
  step([&] { page[f::rs] = Variant(vb::ObjectRef(row)); });
  step([&] { page[sql] = Variant(kRowQuery); });
  step([&] {
    row->Open(kRowQuery, frame::PageConnection(page), ado::adOpenKeyset, ado::adLockOptimistic, {Variant(number)});
  });
  bool found = false;
  if (!failure) step([&] { found = !row->Eof(); });

  if (failure) return WriteErrorLine(*failure);
  if (!found) return WriteErrorLine(kNoRow);
  if (save) return Save(page, *row);

  frame::resume_next([&] { WriteForm(*row, number); });
  frame::resume_next([&] {
    frame::Write("<Script language=javascript>ChangeType('" + labels::ScriptString(row->Get("ADType").Text()) +
                 "')</Script>");
  });
  frame::resume_next([&] { row->Close(); });
  frame::resume_next([&] { page[f::rs] = Variant::Nothing(); });
  frame::resume_next([&] { frame::PageConnection(page)->Close(); });
  frame::resume_next([&] { page[f::conn] = Variant::Nothing(); });
}

}  // namespace
}  // namespace qv::pages

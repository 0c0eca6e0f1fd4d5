// The schedule pages' body: blocks, dispatcher, settings form, save, poller and firing. What must
// stay true here:
// - a request stores a schedule only when it is a POST whose schedule fields all hold values of
//   their sets; the whole post is checked before anything is written, and any other request
//   (a GET, the item form, which posts no schedule field, a value outside) gets the form;
// - the form, the save and the poller agree on the start times (TimeSlotText), and the stored
//   values the pages write back are escaped for their place (HTML, or the reload address);
// - the collection database is opened, never created (frame/private_files.h names the file).
#include "admin/timing/schedule_page.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/timing/collection_database.h"
#include "admin/timing/firing.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/private_files.h"
#include "frame/prologue.h"
#include "frame/save_failure.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/web.h"

namespace qv::pages::timing {

namespace {

using frame::PageObject;
using frame::Write;
using vb::Variant;
namespace f = frame::f;

const frame::Field action{"action"};
const frame::Field rs{"rs"};
const frame::Field dbItem{"dbItem"};
const frame::Field connstrItem{"connstrItem"};
const frame::Field connItem{"connItem"};
const frame::Field rsItem{"rsItem"};

constexpr std::string_view kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

using vb::IsNumber;

std::string Escaped(const Variant& v) { return web::HtmlEscape(v.Text()); }

// ---- Opening the collection database (Velmarto2 of the collection page) ------------------------

void OpenCollectionDatabase(PageObject& page) {
  page[dbItem] = Variant(kCollectionDatabasePath);
  // From here on a failing statement is passed over; any failure ends the page with the message.
  bool failed = false;
  failed |=
      !frame::resume_next([&] { page[connItem] = Variant(frame::Server().CreateObject("ADODB.Connection")); });
  failed |= !frame::resume_next([&] {
    page[connstrItem] = Variant(std::string(kCollectionProvider) + frame::MapPrivatePath(page[dbItem].Text()));
  });
  failed |= !frame::resume_next([&] { page[connItem].As<ado::Connection>()->Open(page[connstrItem].Text()); });
  if (!failed) return;
  page[connItem] = Variant::Nothing();
  frame::resume_next([] { Write(kCollectionOpenMessage); });
  frame::resume_next([] { frame::Response().End(); });
}

// ---- Settings form (main) ---------------------------------------------------------------------

void WriteScript(const SchedulePage& sp) {
  Write("<script language=\"javascript\">\r\n<!--\r\n"
        "function ShowTimingType(num){\r\n"
        "  if (num==\"0\"){document.getElementById(\"Timing_SetWeekday\").style.display=\"none\";}\r\n"
        "  else if (num==\"1\"){document.getElementById(\"Timing_SetWeekday\").style.display=\"\";}\r\n"
        "  else {alert(\"错误参数调用！\");}\r\n"
        "}\r\n");
  if (sp.collection) {
    Write("function SelectAll(){\r\n"
          "  var o=document.myform.Timing_CollectionItemID.options;\r\n"
          "  for (var i=0;i<o.length;i++){o[i].selected=true;}\r\n"
          "}\r\n"
          "function UnSelectAll(){\r\n"
          "  var o=document.myform.Timing_CollectionItemID.options;\r\n"
          "  for (var i=0;i<o.length;i++){o[i].selected=false;}\r\n"
          "}\r\n");
  }
  Write("var tID=0;\r\n"
        "function ShowTabs(ID){\r\n"
        "  if (ID!=tID){\r\n"
        "    var titles=document.getElementsByName(\"TabTitle\"), tabs=document.getElementsByName(\"Tabs\");\r\n"
        "    titles[tID].className=\"title5\"; titles[ID].className=\"title6\";\r\n"
        "    tabs[tID].style.display=\"none\"; tabs[ID].style.display=\"\";\r\n"
        "    tID=ID;\r\n"
        "  }\r\n"
        "}\r\n"
        "//-->\r\n</script>\r\n");
}

// The item form of the collection page: every item, those of the timed run selected.
void WriteItemForm(PageObject& page, const SchedulePage& sp) {
  const std::string file(sp.page_file);
  Write("<tr><td bgcolor=\"#F5F5F5\">\r\n"
        "<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>"
        "<td name=\"TabTitle\" class=\"title6\" onclick=\"ShowTabs(0)\">&nbsp;</td></tr></table>\r\n"
        "<form name=\"myform\" method=\"post\" action=\"" +
        file +
        "?action=SaveTiming\">\r\n"
        "<table name=\"Tabs\" width=\"100%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">\r\n"
        "<tr><td width=\"460\">请选择定时采集的项目：<br>\r\n"
        "<select name=\"Timing_CollectionItemID\" size=\"2\" multiple style=\"height:300px;width:450px;\">\r\n");
  auto items = std::make_shared<ado::Recordset>();
  page[rsItem] = Variant(vb::ObjectRef(items));
  items->Open("select * from item ", page[connItem].As<ado::Connection>(), ado::adOpenKeyset, ado::adLockReadOnly);
  if (items->Eof()) {
    Write("<option selected>系统中暂无可用采集项目！</option>\r\n");
  }
  for (; !items->Eof(); items->MoveNext()) {
    Write("<option value=\"" + Escaped(items->Get("itemid")) + "\"" +
          (IsNumber(items->Get("timing"), 1) ? " selected" : "") + ">" + Escaped(items->Get("itemname")) +
          "</option>\r\n");
  }
  items->Close();
  Write(
      "</select></td>\r\n"
      "<td valign=\"bottom\"><input type=\"button\" name=\"Submit\" value=\" 选定所有 \" onclick=\"SelectAll()\"><br><br>\r\n"
      "<input type=\"button\" name=\"Submit\" value=\" 取消选定 \" onclick=\"UnSelectAll()\"><br><br>\r\n"
      "<b>提示：按住“Ctrl”或“Shift”键可以多选</b></td></tr>\r\n"
      "<tr><td colspan=\"2\"><input type=\"checkbox\" name=\"Timing_AreaCollection\" value=\"1\" checked>是否区域采集\r\n"
      "<input type=\"hidden\" name=\"iChannelID\" id=\"Action\" value=\"4\">\r\n"
      "<input type=\"submit\" name=\"Submit\" value=\"保存定时设置\" onclick=\"document.myform.Action.value='SaveTiming';\">\r\n"
      "<input type=\"hidden\" name=\"Action\" id=\"Action\" value=\"main\"></td></tr>\r\n"
      "</table>\r\n</form>\r\n</td></tr>\r\n");
}

struct StoredSchedule {
  Variant set_date, weekday, time, flag;
};

void WriteScheduleForm(const SchedulePage& sp, const StoredSchedule& row) {
  std::string html =
      "<tr><td bgcolor=\"#F5F5F5\">\r\n<form name=\"" + std::string(sp.schedule_form) +
      "\" method=\"post\" action=\"" + std::string(sp.page_file) +
      "?action=SaveTiming\">\r\n"
      "定时启动时间: <select name=\"Timing_SetDate\" id=\"SetTiming_Date\" onchange=\"ShowTimingType(this.value)\">";
  html += std::string("<option value=\"0\"") + (IsNumber(row.set_date, 0) ? " selected" : "") + ">每天</option>";
  html += std::string("<option value=\"1\"") + (IsNumber(row.set_date, 1) ? " selected" : "") + ">每周</option>";
  html += "</select>\r\n<select name=\"Timing_SetWeekday\" id=\"Timing_SetWeekday\" style=\"" +
          std::string(IsNumber(row.set_date, 0) ? "display:none" : "") + "\">";
  for (int day = 1; day <= 7; ++day) {
    html += "<option value=\"" + std::to_string(day) + "\"" + (IsNumber(row.weekday, day) ? " selected" : "") +
            ">" + std::string(kWeekdays[day - 1]) + "</option>";
  }
  html += "</select>\r\n<select name=\"Timing_Time\" id=\"Timing_Time\">";
  // A NULL start time marks no slot.
  const std::string stored = row.time.is_null() ? std::string() : row.time.Text();
  for (int slot = 0; slot < kTimeSlots; ++slot) {
    const std::string text = TimeSlotText(slot);
    html += "<option value=\"" + text + "\"" + (!row.time.is_null() && stored == text ? " selected" : "") + ">" +
            text + "</option>";
  }
  html += "</select>\r\n<input type=\"checkbox\" name=\"Flag\" value=\"yes\"" +
          std::string(IsNumber(row.flag, 1) ? " checked" : "") + ">" + std::string(sp.flag_caption) +
          "\r\n<input type=\"submit\" name=\"Submit2\" value=\"保存设置\">\r\n</form>\r\n</td></tr>\r\n"
          "<tr><td bgcolor=\"#F5F5F5\" align=\"center\"><input type=\"button\" name=\"Submit\" value=\"开始启动\" "
          "class=\"alert\" onclick=\"openwin()\"></td></tr>\r\n</table>\r\n";
  Write(html);
}

void Main(PageObject& page, const SchedulePage& sp) {
  auto row = frame::OpenReadOnly(page, rs, "select * from YK_timing where id=" + std::to_string(sp.row));
  // Read before anything is written: a missing row writes nothing of the form.
  const StoredSchedule stored{row->Get("Timing_SetDate"), row->Get("Timing_SetWeekday"), row->Get("Timing_Time"),
                              row->Get("Flag")};
  row->Close();
  WriteScript(sp);
  Write(
      "<br>\r\n<table width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"2\" cellspacing=\"1\" class=\"tableBorder\">\r\n"
      "<tr><td height=\"25\" align=\"center\" bgcolor=\"#F5F5F5\"><b>" +
      page[f::WebName].Text() + std::string(sp.form_title) + "</b></td></tr>\r\n");
  if (sp.collection) WriteItemForm(page, sp);
  WriteScheduleForm(sp, stored);
}

// ---- Save (SaveTiming) ------------------------------------------------------------------------

// The posted schedule, when the request is a POST whose schedule fields are all valid.
struct PostedSchedule {
  std::string set_date, weekday, time;
  bool flag = false;
};

std::optional<PostedSchedule> ReadPostedSchedule() {
  if (!frame::RequestIsPost()) return std::nullopt;
  const web::Collection& form = frame::Request().Form();
  PostedSchedule p;
  p.set_date = vb::Trim(form.ItemText("Timing_SetDate"));
  p.weekday = vb::Trim(form.ItemText("Timing_SetWeekday"));
  p.time = vb::Trim(form.ItemText("Timing_Time"));
  p.flag = vb::Trim(form.ItemText("Flag")) == "yes";
  if (p.weekday.empty()) p.weekday = "1";
  const bool valid = (p.set_date == "0" || p.set_date == "1") &&
                     (p.weekday.size() == 1 && p.weekday[0] >= '1' && p.weekday[0] <= '7') && IsTimeSlot(p.time);
  if (!valid) return std::nullopt;
  return p;
}

// Opens row `sql` of the main database for an update, kept in the page field rs.
std::shared_ptr<ado::Recordset> OpenForUpdate(PageObject& page, const std::string& sql) {
  auto set = std::make_shared<ado::Recordset>();
  page[rs] = Variant(vb::ObjectRef(set));
  set->Open(sql, frame::PageConnection(page), ado::adOpenKeyset, ado::adLockOptimistic);
  return set;
}

void SaveTiming(PageObject& page, const SchedulePage& sp) {
  const std::optional<PostedSchedule> posted = ReadPostedSchedule();
  if (!posted) {
    page.CallHelper("main", {});
    return;
  }
  // The options and the schedule are stored together or not at all; a failure is told in an
  // alert that steps back to the form with what was chosen.
  frame::StoreOrTell(
      [&] {
        ado::Transaction both(*frame::PageConnection(page));
        if (!sp.collection) {
          const web::Collection& form = frame::Request().Form();
          auto options = OpenForUpdate(page, "select * from timingsz");
          options->Set("homesz", Variant(vb::Trim(form.ItemText("homesz")).empty() ? 0 : 1));
          for (std::string_view column : {"onesz", "twosz", "threesz"}) {
            const std::string value = vb::Trim(form.ItemText(column));
            options->Set(column, Variant(value.empty() ? std::string("0") : value));
          }
          options->Update();
          options->Close();
        }
        auto schedule = OpenForUpdate(page, "select * from YK_timing where id=" + std::to_string(sp.row));
        schedule->Set("Timing_SetDate", Variant(posted->set_date));
        schedule->Set("Timing_SetWeekday", Variant(posted->weekday));
        schedule->Set("Timing_Time", Variant(posted->time));
        schedule->Set("Flag", Variant(posted->flag ? 1 : 0));
        schedule->Update();
        schedule->Close();
        both.Commit();
      },
      frame::kToldByAlert);
  page[rs] = Variant::Nothing();
  Write("<script>alert('设置成功');location.href='" + std::string(sp.page_file) + "'</script>");
}

// ---- Poller (GoTiming) and firing (Timing_window) ----------------------------------------------

std::string ScheduleText(const StoredSchedule& row) {
  if (IsNumber(row.set_date, 0)) return "每天的 " + Escaped(row.time);
  if (IsNumber(row.set_date, 1)) return "每周的星期" + Escaped(row.weekday) + "   " + Escaped(row.time);
  return "";
}

void GoTiming(PageObject& page, const SchedulePage& sp) {
  Variant collecdate(vb::Trim(frame::Request()("Collecdate").Text()));
  const vb::DateValue now = vb::Now();
  auto row = frame::OpenReadOnly(page, rs, sp.poll_query);
  const StoredSchedule stored{row->Get("Timing_SetDate"), row->Get("Timing_SetWeekday"), row->Get("Timing_Time"),
                              row->Get("Flag")};
  const Firing firing = DecideFiring({stored.set_date, stored.weekday, stored.time}, now, collecdate.Text());
  if (firing == Firing::Fire) {
    collecdate = Variant(DayOfMonthText(now));
    frame::HelperArgs args;
    if (sp.collection) args.push_back(collecdate);
    page.CallHelper("Timing_window", args);
  }
  const std::string_view word = IsNumber(stored.flag, 1) ? sp.status_on : std::string_view("无");
  Write(
      "<table class=\"tableBorder\" width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"1\">"
      "<tr><td height=\"30\" align=\"center\" bgcolor=\"#F5F5F5\"><b>" +
      std::string(sp.status_title) + "</b></td></tr><tr><td height=\"100\" align=\"left\" bgcolor=\"#F5F5F5\">" +
      std::string(sp.status_line) + std::string(word) + "</font><br><br>" +
      "&nbsp;&nbsp;当前的日期是：<FONT style='font-size:12px' color='red'>" + vb::CStr(Variant(now)) +
      " </FONT><br><br>" + "&nbsp;&nbsp;您设定的时间是: <FONT style='font-size:12px' color='red'>" +
      ScheduleText(stored) + " 执行</FONT><br></td></tr><tr></table>" +
      "<meta http-equiv=\"refresh\" content=\"5;URL=" + std::string(sp.page_file) +
      "?Action=GoTiming&Collecdate=" + web::UrlEncode(collecdate.Text()) + "\">");
  row->Close();
}

// The collection page hands the window to the collection engine page with the timed items.
void CollectionWindow(PageObject& page) {
  auto items = std::make_shared<ado::Recordset>();
  page[rsItem] = Variant(vb::ObjectRef(items));
  items->Open("select  ItemID  from Item where Timing=1", page[connItem].As<ado::Connection>(), ado::adOpenKeyset,
              ado::adLockReadOnly);
  if (items->Eof()) {
    Write("没有定时项目!");
    items->Close();
    return;
  }
  std::vector<std::string> ids;
  for (; !items->Eof(); items->MoveNext()) ids.push_back(items->Get("ItemID").Text());
  frame::Response().Redirect("Admin_ItemCollection.asp?ItemID=" + vb::Join(ids, ",") +
                             "&CollecType=0&Action=start&Content_View=yes");
  frame::RaiseAbort();
}

// The generation page hands the window to the index generator page.
void GenerationWindow(PageObject&) {
  frame::Response().Redirect("makeindex.asp");
  frame::RaiseAbort();
}

// ---- Dispatcher (Velmarto6) ---------------------------------------------------------------------

void Dispatch(PageObject& page) {
  page[action] = Variant(vb::Trim(frame::Request()("action").Text()));
  const std::string chosen = page[action].Text();
  page.CallHelper(chosen == "SaveTiming" ? "SaveTiming" : chosen == "GoTiming" ? "GoTiming" : "main", {});
  // The site's hooks after the chosen method (CloseConn, then YK.GeU_WUrl) are not provided, so
  // they do nothing; after the abort code of a firing redirect they are not reached at all.
}

}  // namespace

std::string TimeSlotText(int slot) { return std::to_string(slot / 2) + (slot % 2 ? ":30:00" : ":00:00"); }

bool IsTimeSlot(std::string_view text) {
  for (int slot = 0; slot < kTimeSlots; ++slot) {
    if (text == TimeSlotText(slot)) return true;
  }
  return false;
}

frame::PageClassSpec SchedulePageClass(const SchedulePage& sp) {
  const SchedulePage* p = &sp;  // one of the namespace-scope rows: it outlives every page
  auto method = [p](void (*body)(PageObject&, const SchedulePage&)) {
    return [p, body](PageObject& page, frame::HelperArgs&, Variant&) { body(page, *p); };
  };
  frame::Helper timing_window =
      sp.collection ? frame::Helper{"Timing_window",
                                    {"Collecdate"},
                                    [](PageObject& page, frame::HelperArgs&, Variant&) { CollectionWindow(page); }}
                    : frame::Helper{"Timing_window", {}, [](PageObject& page, frame::HelperArgs&, Variant&) {
                                      GenerationWindow(page);
                                    }};
  std::vector<frame::Helper> helpers = {{"main", {}, method(Main)},
                                        {"SaveTiming", {}, method(SaveTiming)},
                                        {"GoTiming", {}, method(GoTiming)},
                                        std::move(timing_window)};
  frame::PageClassSpec spec{
      .class_name = std::string(sp.class_name),
      .page_path = std::string(sp.page_path),
      .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "action", "rs"),
  };
  frame::BlockFn check = frame::AdminAccessCheckFor(sp.class_name);
  if (sp.collection) {
    for (std::string_view name : {"dbItem", "connstrItem", "connItem", "rsItem"}) spec.fields.emplace_back(name);
    spec.blocks = {{1, frame::GuardedPagePrologue},
                   {2, OpenCollectionDatabase},
                   {3, frame::EmptyBlock},
                   {4, frame::WebNameBlock},
                   {5, std::move(check)},  // code "106", after the prologue
                   {6, Dispatch}};
  } else {
    spec.blocks = {{1,
                    [check = std::move(check)](PageObject& page) {  // login only, before all else
                      check(page);
                      frame::GuardedPagePrologue(page);
                    }},
                   {2, frame::EmptyBlock},
                   {3, frame::PagePrologue},
                   {5, frame::WebNameBlock},
                   {6, Dispatch}};
    helpers.push_back(frame::helpers::kFormatDate);
  }
  spec.helpers = std::move(helpers);
  return spec;
}

}  // namespace qv::pages::timing

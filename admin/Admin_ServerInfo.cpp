// Class257, "\admin\Admin_ServerInfo.asp": the server-information page. It writes the server's
// name, address, port, script path and time, which of a fixed list of well-known components the
// server can create (with their version texts), whether a component the administrator names is
// registered, and how long an empty counting loop takes.
// What must stay true: no component is ever created by a name from the request (the named test
// only asks the registry); every server value and version text is escaped where it is written.
#include <string>
#include <string_view>
#include <vector>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using frame::Write;
using vb::Variant;

const frame::Field f_ObjTotest{"ObjTotest"}, f_iie{"iie"}, f_TestObj{"TestObj"}, f_IsObj{"IsObj"},
    f_VerObj{"VerObj"}, f_strClass{"strClass"}, f_i{"i"}, f_t1{"t1"}, f_t2{"t2"}, f_lsabc{"lsabc"},
    f_thetime{"thetime"};

// The components the page reports on, with the caption written after each identifier.
struct Component {
  std::string_view progid;
  std::string_view caption;  // empty: none
};
constexpr Component kComponents[] = {
    {"MSWC.AdRotator", ""},
    {"MSWC.BrowserType", ""},
    {"MSWC.NextLink", ""},
    {"MSWC.Tools", ""},
    {"MSWC.Status", ""},
    {"MSWC.Counters", ""},
    {"IISSample.ContentRotator", ""},
    {"IISSample.PageCounter", ""},
    {"MSWC.PermissionChecker", ""},
    {"Scripting.FileSystemObject", "(FSO 文本文件读写)"},
    {"adodb.connection", "(ADO 数据对象)"},
    {"SoftArtisans.FileUp", "(SA-FileUp 文件上传)"},
    {"SoftArtisans.FileManager", "(SoftArtisans 文件管理)"},
    {"LyfUpload.UploadFile", "(文件上传组件)"},
    {"Persits.Upload.1", "(ASPUpload 文件上传)"},
    {"w3.upload", "(Dimac 文件上传)"},
    {"JMail.SmtpMail", "(Dimac JMail 邮件收发)"},
    {"CDONTS.NewMail", "(虚拟 SMTP 发信)"},
    {"Persits.MailSender", "(ASPemail 发信)"},
    {"SMTPsvg.Mailer", "(ASPmail 发信)"},
    {"DkQmail.Qmail", "(dkQmail 发信)"},
    {"Geocel.Mailer", "(Geocel 发信)"},
    {"IISmail.Iismail.1", "(IISmail 发信)"},
    {"SmtpMail.SmtpMail.1", "(SmtpMail 发信)"},
    {"SoftArtisans.ImageGen", "(SA 的图像读写组件)"},
    {"W3Image.Image", "(Dimac 的图像读写组件)"},
};
constexpr int kTableRows = 27;
constexpr int kTableColumns = 5;
constexpr int kLoopCount = 500000;

void ProbeTable(PageObject& page);
frame::BlockFn WriteRows(int first, int last);
frame::BlockFn WriteServerVariable(std::string name);
void WriteServerTime(PageObject& page);
void NamedTest(PageObject& page);
void SpeedTest(PageObject& page);
void WriteTheTime(PageObject& page);
void ObjTest(PageObject& page, const Variant& strObj);

// The table starts empty with the page object: rows of cells, every cell Empty.
void SizeTable(PageObject& page) {
  std::vector<Variant> rows;
  for (int r = 0; r < kTableRows; ++r) rows.emplace_back(std::vector<Variant>(kTableColumns));
  page[f_ObjTotest] = Variant(std::move(rows));
}

const frame::PageClass kClass257{{
    .class_name = "Class257",
    .page_path = "\\admin\\Admin_ServerInfo.asp",
    .fields = frame::Fields(frame::kPrologueFields, "ObjTotest", "iie", "TestObj", "IsObj", "VerObj", "strClass",
                            "i", "t1", "t2", "lsabc", "thetime", frame::kCounterFields),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, ProbeTable},  // login check, then the probe
               {6, WriteServerVariable("SERVER_NAME")},
               {7, WriteServerVariable("LOCAL_ADDR")},
               {8, WriteServerVariable("SERVER_PORT")},
               {9, WriteServerTime},
               {10, NamedTest},
               {11, WriteRows(0, 10)},   // web-server and system components
               {12, WriteRows(11, 15)},  // upload components
               {13, WriteRows(16, 23)},  // mail components
               {14, WriteRows(24, 25)},  // image components
               {15, WriteServerVariable("SCRIPT_NAME")},
               {16, WriteServerVariable("SCRIPT_NAME")},
               {17, SpeedTest},
               {18, WriteTheTime},
               {20, frame::SiteFooter}},
    .helpers = {{"ObjTest", {"strObj"}, [](PageObject& p, frame::HelperArgs& a, Variant&) { ObjTest(p, a[0]); }},
                frame::helpers::kFormatDate},
    .on_create = SizeTable,
}};
QV_PAGE_CLASS(kClass257);

std::vector<Variant>& Row(PageObject& page, int r) {
  return page[f_ObjTotest].as_array().at(static_cast<size_t>(r)).as_array();
}

// The version a created component reports: its version text, else its about text.
Variant VersionOf(const std::optional<com::ComponentTexts>& texts) {
  if (!texts) return Variant("");
  return Variant(texts->version.empty() ? texts->about : texts->version);
}

// The probe of one fixed identifier: created through the server; only the invalid-class
// answer means "not installed"; the version comes from the component that was created.
void Probe(PageObject& page, std::string_view progid) {
  using frame::resume_next;
  page[f_IsObj] = Variant(false);
  page[f_VerObj] = Variant("");
  bool unknown = false;
  bool created = false;
  try {
    page[f_TestObj] = Variant(frame::Server().CreateObject(progid));
    created = true;
  } catch (const vb::ScriptError& e) {
    unknown = e.number() == vb::err::kInvalidClassString;
  } catch (...) {
  }
  if (unknown) return;
  page[f_IsObj] = Variant(true);
  if (created) resume_next([&] { page[f_VerObj] = VersionOf(frame::Server().DescribeObject(progid)); });
}

void ProbeTable(PageObject& page) {
  frame::RequireAdminLogin(page);
  frame::Response().SetBuffer(true);
  for (int r = 0; r < static_cast<int>(std::size(kComponents)); ++r) {
    std::vector<Variant>& row = Row(page, r);
    row[0] = Variant(kComponents[r].progid);
    if (!kComponents[r].caption.empty()) row[1] = Variant(kComponents[r].caption);
  }
  for (int r = 0; r < static_cast<int>(std::size(kComponents)); ++r) {
    frame::resume_next([&] {
      page[f_iie] = Variant(int16_t(r));
      page[f_TestObj] = Variant();
      Probe(page, kComponents[r].progid);
      std::vector<Variant>& row = Row(page, r);
      row[2] = page[f_IsObj];
      row[3] = page[f_VerObj];
    });
  }
}

void ObjTest(PageObject& page, const Variant& strObj) {
  frame::resume_next([&] {
    page[f_IsObj] = Variant(false);
    page[f_VerObj] = Variant("");
    const auto texts = frame::Server().DescribeObject(strObj.Value().Text());
    if (!texts) return;
    page[f_IsObj] = Variant(true);
    page[f_VerObj] = VersionOf(texts);
  });
}

// A text for a single-quoted attribute or for markup.
std::string Html(std::string_view text) { return web::HtmlEscape(text); }

bool Installed(const Variant& flag) {
  if (flag.is_empty() || flag.is_null()) return false;
  return vb::CBool(flag);
}

frame::BlockFn WriteRows(int first, int last) {
  return [first, last](PageObject& page) {
    for (int r = first; r <= last; ++r) {
      page[f_i] = Variant(int16_t(r));
      const std::vector<Variant>& row = Row(page, r);
      std::string out = "\r\n\t<tr height=\"18\" class=\"forumRow\">\r\n\t\t<td align=left>&nbsp;";
      out += Html(row[0].Text()) + "<font color=#009286>&nbsp;" + Html(row[1].Text()) + "</font></td>\r\n";
      out += "\t\t<td align=left>&nbsp;";
      if (!Installed(row[2])) {
        out += "<font color=red><b>×</b></font>";
      } else {
        const std::string version = row[3].Text();
        out += "<font color=green><b>√</b></font> <a title='" + Html(version) + "'>" +
               Html(vb::Left(version, 11)) + "</a>";
      }
      out += "</td>\r\n\t</tr>\r\n\t";
      Write(out);
    }
    Write("\r\n");
  };
}

frame::BlockFn WriteServerVariable(std::string name) {
  return [name = std::move(name)](PageObject&) { Write(web::HtmlEncode(frame::Request().ServerVariable(name))); };
}

void WriteServerTime(PageObject&) { frame::Response().Write(Variant(vb::Now())); }

void NamedTest(PageObject& page) {
  page[f_strClass] = Variant(vb::Trim(frame::Request().Form().ItemText("classname")));
  const std::string name = page[f_strClass].Text();
  if (name.empty()) return;
  Write("<br>您指定的组件的检查结果：");
  page.CallHelper("ObjTest", {Variant(name)});
  const std::string shown = frame::Server().HTMLEncode(name);
  if (!Installed(page[f_IsObj])) {
    Write("<br><font color=red>很遗憾，该服务器不支持 " + shown + " 组件！</font>");
  } else {
    Write("<br><font color=red>恭喜！该服务器支持 " + shown + " 组件。该组件版本是：" +
          Html(page[f_VerObj].Text()) + "</font>");
  }
  Write("<br>");
}

// The timer as the script runtime gives it: seconds since midnight in single precision.
double TimerReading() { return static_cast<double>(static_cast<float>(vb::Timer())); }

void SpeedTest(PageObject& page) {
  // The field found once and the count kept in a machine word: a round of the loop is the one
  // assignment it times. The counter's field gets the count the loop ended on.
  Variant& lsabc = page[f_lsabc];
  page[f_t1] = Variant(TimerReading());
  int32_t n = 1;
  for (; n <= kLoopCount; ++n) lsabc = Variant(int16_t{2});
  page[f_t2] = Variant(TimerReading());
  page[f_i] = Variant(n - 1);
  const float t1 = static_cast<float>(page[f_t1].as_double());
  float t2 = static_cast<float>(page[f_t2].as_double());
  if (t2 < t1) t2 += 86400.0f;  // the second reading was taken after midnight
  const float elapsed = t2 - t1;
  const double tenths = vb::CDbl(vb::Int(Variant(static_cast<double>(elapsed * 10000.0f) + 0.5)));
  page[f_thetime] = Variant(vb::CStr(Variant(tenths / 10)));
}

void WriteTheTime(PageObject& page) { frame::Response().Write(page[f_thetime]); }

}  // namespace
}  // namespace qv::pages

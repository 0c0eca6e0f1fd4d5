// Class258, "\admin\admin_setting.asp": the site-settings page. Without an action it shows the
// settings row in one form (site, mail, watermark, company and options sections); with
// action "save" it stores the posted form into row 1 of Qv_web_config and confirms the save.
// The form shows each cleaned setting so that saving it unchanged stores exactly the same text.
#include <memory>
#include <string>
#include <string_view>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/save_failure.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

// Shows the site settings as a form and stores what that form posts back. SettingsEditor chooses
// by the request's action: WriteForm renders the page's fields section by section through
// FormWriter, and the form submits to the same address with action save, which runs SaveSettings.
// kColumns decides which posted fields a save demands, how each is cleaned and how it is stored.
// Values travel from the posted form into the page fields, then into the database row and, for
// four switches, into the session. Shown undoes the apostrophe doubling done by the save's
// cleaning, so the two must stay a matching pair.
void SettingsEditor(PageObject& page);

using frame::f::sql;

// The access check has to stay ahead of SettingsEditor in the block list, because the editor
// itself never looks at the login. The sql and rs fields are declared for SaveSettings, which
// keeps its query text and its open recordset in them.
const frame::PageClass kClass258{{
    .class_name = "Class258",
    .page_path = "\\admin\\admin_setting.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, sql, f::rs),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::AdminAccessCheckFor("Class258")},  // login and code 01
               {4, SettingsEditor},
               {6, frame::SiteFooter}},
    .helpers = {frame::helpers::kReplaceText, frame::helpers::kFormatDate},
}};
QV_PAGE_CLASS(kClass258);

// ---- What the save writes --------------------------------------------------------------------

// How the save takes a posted value.
enum class Intake {
  Cleaned,   // through Replace_Text
  // The notice may contain HTML, as its help text tells the administrator, so it skips the
  // cleaning. It therefore also skips Shown when displayed and is HTML-encoded instead.
  AsPosted,  // exactly as posted (the maintenance notice)
  // The test for empty is made after cleaning, so a password that the cleaning reduces to nothing
  // also leaves the stored one in place.
  Password,  // cleaned; an empty value keeps the stored password
};

// Form and table have to change together. An input without an entry here is shown but never
// stored, while an entry marked always_posted without an input makes IsSettingsFormPost turn down
// every save.
struct Column {
  const frame::Field& field;  // the page field and column of the same name
  Intake intake;
  // Set for the columns drawn as a pair of buttons whose values are 0 and 1. ColumnValue turns
  // their empty text into NULL; html_shtml is also a pair of buttons but holds text, so it is not
  // a flag.
  bool flag;           // an integer switch column
  // Left false for the switches, since a browser posts nothing for a pair with no marked button,
  // and for the three address boxes that the form leaves out while their switch is not 1. Marking
  // one of these true would make a genuine form fail the check.
  bool always_posted;  // the form posts it whatever is stored (text boxes, areas, lists)
};

// The columns the save writes, in the order it reads and assigns them. bizrepic and newspic
// are neither shown nor saved.
const Column kColumns[] = {
    {f::weboff_on, Intake::Cleaned, true, false},
    {f::Stopreadme, Intake::AsPosted, false, true},
    {f::Web_description, Intake::Cleaned, false, true},
    {f::Web_keywords, Intake::Cleaned, false, true},
    {f::reg_y_n, Intake::Cleaned, true, false},
    {f::WebName, Intake::Cleaned, false, true},
    {f::WebName1, Intake::Cleaned, false, true},
    {f::WebUrl, Intake::Cleaned, false, true},
    {f::WebUrl1, Intake::Cleaned, false, true},
    {f::userweb, Intake::Cleaned, false, true},
    {f::strDir, Intake::Cleaned, false, true},
    {f::Web_manage, Intake::Cleaned, false, true},
    {f::Web_logo, Intake::Cleaned, false, true},
    {f::SMTPServer, Intake::Cleaned, false, true},
    {f::SystemEmail, Intake::Cleaned, false, true},
    {f::emailname, Intake::Cleaned, false, true},
    {f::emailpass, Intake::Password, false, true},
    {f::emailinfo, Intake::Cleaned, false, true},
    {f::UploadSetting, Intake::Cleaned, false, true},
    {f::Uploadjpg, Intake::Cleaned, false, true},
    {f::Jstyle, Intake::Cleaned, false, true},
    {f::Jcolor_Width, Intake::Cleaned, false, true},
    {f::Jcolor_Height, Intake::Cleaned, false, true},
    {f::Jcolor_sx, Intake::Cleaned, false, true},
    {f::Jcolor_zy, Intake::Cleaned, false, true},
    {f::Jfamily, Intake::Cleaned, false, true},
    {f::Jtextcolor, Intake::Cleaned, false, true},
    {f::Jsize, Intake::Cleaned, false, true},
    {f::Jpic_Width, Intake::Cleaned, false, true},
    {f::Jpic_Heigh, Intake::Cleaned, false, true},
    {f::Systemtel, Intake::Cleaned, false, true},
    {f::hottel, Intake::Cleaned, false, true},
    {f::hotfax, Intake::Cleaned, false, true},
    {f::worldname, Intake::Cleaned, false, true},
    {f::Company, Intake::Cleaned, false, true},
    {f::add, Intake::Cleaned, false, true},
    {f::yb, Intake::Cleaned, false, true},
    {f::tarvonifuwu, Intake::Cleaned, false, true},
    {f::yhzh, Intake::Cleaned, false, true},
    {f::bank, Intake::Cleaned, false, true},
    {f::html_shtml, Intake::Cleaned, false, true},  // one of its two buttons is always marked
    {f::html_off, Intake::Cleaned, true, false},
    {f::Sort_off, Intake::Cleaned, true, false},
    {f::Userweb_off, Intake::Cleaned, true, false},
    {f::Sx_off, Intake::Cleaned, true, false},
    {f::Info_yzm_off, Intake::Cleaned, true, false},
    {f::cityinfokey, Intake::Cleaned, true, false},
    {f::cityVIPinfokey, Intake::Cleaned, true, false},
    {f::cityexpokey, Intake::Cleaned, true, false},
    {f::cityjobzpkey, Intake::Cleaned, true, false},
    {f::citycpkey, Intake::Cleaned, true, false},
    {f::bbs_off, Intake::Cleaned, true, false},
    {f::bbsUrl, Intake::Cleaned, false, false},  // only shown while its switch is 1
    {f::blog_off, Intake::Cleaned, true, false},
    {f::blogUrl, Intake::Cleaned, false, false},
    {f::news_off, Intake::Cleaned, true, false},
    {f::newsUrl, Intake::Cleaned, false, false},
    {f::Info_jj_off, Intake::Cleaned, true, false},
    {f::email_off, Intake::Cleaned, true, false},
};

// The approval switches copied into the session after a save (cityVIPinfokey is not).
const frame::Field* const kSessionSwitches[] = {&f::cityinfokey, &f::cityexpokey, &f::cityjobzpkey, &f::citycpkey};

// ---- Form markup -----------------------------------------------------------------------------

constexpr std::string_view kRow = "forumRow";
// The two row classes alternate to shade the table, and rows that share one label share one class.
// Outside the company section each call names its class by hand, so inserting a row means swapping
// the class of the rows after it.
constexpr std::string_view kHighlight = "forumRowHighlight";

// A cleaned setting as its input shows it: the cleaning doubled each apostrophe, so the form
// shows one and the next save's cleaning doubles it again, storing the text unchanged.
std::string Shown(PageObject& page, const frame::Field& field) {
  // Typing O'Brien stores O''Brien; here it becomes O'Brien again, and the next save stores
  // O''Brien once more. Without this step each save would double the apostrophes again, giving
  // two, then four, then eight.
  return vb::Replace(page[field].Text(), "''", "'");
}

// True when a stored switch, compared as a number, equals `value`; a text that is not a number
// marks no button.
bool SwitchIs(PageObject& page, const frame::Field& field, int value) {
  // The IsNumeric test must come first, because CDbl raises an error on text that is not a number.
  // A stored 1 matches only the button for 1; a stored 2 matches neither 0 nor 1, so the pair
  // appears with no button marked.
  const Variant& stored = page[field];
  return vb::IsNumeric(stored) && vb::CDbl(stored) == value;
}

// Title and text go into the double-quoted alt attribute as they are, so neither may contain a
// straight double quote; the help texts use curly quotes for that reason. With an empty title the
// red heading and its line break are left out.
std::string Help(std::string_view title, std::string_view text) {
  std::string alt;
  if (!title.empty()) alt = "<FONT color=#FF0000>" + std::string(title) + "</FONT><br>";
  alt += text;
  return "<a href=\"#\"><img src=\"images/help.gif\" width=\"45\" height=\"18\" border=\"0\" alt=\"" + alt +
         "\"></a>";
}

// The input is named after the field because the save looks up the posted value by that same name.
// A maxlength of 0 means no limit: size 10 with maxlength 7 writes both attributes, while a call
// with size 45 alone writes only the size.
std::string TextInput(PageObject& page, const frame::Field& field, int size, int maxlength = 0,
                      std::string_view css_class = {}) {
  std::string s = "<input name=\"" + field.name() + "\" type=\"text\"";
  if (!css_class.empty()) s += " class=\"" + std::string(css_class) + "\"";
  s += " value=\"" + Shown(page, field) + "\" size=\"" + std::to_string(size) + "\"";
  if (maxlength > 0) s += " maxlength=\"" + std::to_string(maxlength) + "\"";
  return s + ">";
}

// Both links hand the target to the page script admin_Size, with -5 for the minus picture and 5
// for the plus picture. The target stands between apostrophes inside the script call, so it must
// not contain one.
std::string ResizeLinks(std::string_view target) {
  const std::string t(target);
  return "<a href=\"javascript:admin_Size(-5,'" + t +
         "')\"><img src=\"images/minus.gif\" unselectable=\"on\" border=\"0\"></a> "
         "<a href=\"javascript:admin_Size(5,'" +
         t + "')\"><img src=\"images/plus.gif\" unselectable=\"on\" border=\"0\"></a>";
}

// The text is inserted as given, so the caller has to prepare it: the notice comes HTML-encoded,
// the other areas come through Shown. The id attribute is written only when one is passed.
std::string TextArea(std::string_view name, std::string_view text, int cols, int rows, std::string_view id = {}) {
  std::string s = "<textarea name=\"" + std::string(name) + "\"";
  if (!id.empty()) s += " id=\"" + std::string(id) + "\"";
  return s + " cols=\"" + std::to_string(cols) + "\" rows=\"" + std::to_string(rows) + "\">" + std::string(text) +
         "</textarea>";
}

// A radio pair; `spacing` follows the first caption.
struct Choice {
  // Only views are held, so the strings behind value and caption must live until the markup has
  // been built.
  std::string_view value;
  std::string_view caption;
};
// The two checked flags are independent. Both may be false, which leaves the pair unmarked, and
// the browser then posts nothing under this name until the administrator picks a button.
std::string RadioPair(std::string_view name, Choice first, bool first_checked, Choice second,
                      bool second_checked) {
  auto button = [&](Choice c, bool checked) {
    return "<input type=\"radio\" name=\"" + std::string(name) + "\" value=\"" + std::string(c.value) + "\"" +
           (checked ? " checked" : "") + ">" + std::string(c.caption);
  };
  return button(first, first_checked) + "&nbsp;&nbsp;&nbsp;" + button(second, second_checked);
}
// A numeric switch shown as a pair of buttons with the given values.
std::string SwitchPair(PageObject& page, const frame::Field& field, int v1, std::string_view caption1, int v2,
                       std::string_view caption2) {
  // Choice keeps views, so the digits are held in named strings that outlive the RadioPair call.
  // For a switch stored as 0 and drawn with the values 1 and 0, the first button stays plain and
  // the second one is marked.
  const std::string s1 = std::to_string(v1), s2 = std::to_string(v2);
  return RadioPair(field.name(), {s1, caption1}, SwitchIs(page, field, v1), {s2, caption2},
                   SwitchIs(page, field, v2));
}

// Writes pieces of the form as they are made: an error stops the form where it happened.
class FormWriter {
 public:
  explicit FormWriter(web::Response& out) : out_(out) {}

  // Nothing is encoded here; the text must already be finished markup.
  void Raw(std::string_view text) { out_.Write(Variant(text)); }
  // A section heading row; the first one's row was opened by the form's opening markup.
  void Heading(std::string_view text, bool first = false) {
    // Skipping the row start for the first heading avoids a second opening tr directly after the
    // one that WriteForm has already written.
    std::string s = first ? "" : "\r\n      <tr>\r\n";
    s += "        <th class=tableHeaderText colspan=2 height=25>" + std::string(text) + "</th>\r\n      </tr>";
    Raw(s);
  }
  // A setting row of the first four sections: bold underlined label, then the value cell.
  void Setting(std::string_view css, std::string_view label, const std::string& value, int label_rows = 1) {
    // The label_rows argument becomes the label cell's rowspan, so a call with n must be followed
    // by exactly n - 1 calls of Continued. The site name uses 2 with one further row, and the
    // watermark path uses 4 with three. The whole row is joined before it is written, so an error
    // while building it leaves no part of it in the page.
    Raw(RowStart() + LabelCell(css, label, label_rows) + ValueCell(css, value) + RowEnd());
  }
  // A further row under a label cell that spans several rows.
  void Continued(std::string_view css, const std::string& value) {
    Raw(RowStart() + ValueCell(css, value) + RowEnd());
  }
  // A row of the options section.
  void Option(std::string_view css, std::string_view label, bool bold, bool tall, const std::string& control) {
    // The tall flag adds the fixed height of 23. The three integration rows go without it, as
    // their control can grow a second line for the address.
    std::string s = RowStart() + "        <td" + (tall ? " height=23" : "") + " class=\"" + std::string(css) +
                    "\">" + (bold ? "<strong>" : "") + std::string(label) + (bold ? "</strong>" : "") +
                    "</td>\r\n";
    s += "        <td class=\"" + std::string(css) + "\">" + control + "</td>\r\n" + RowEnd();
    Raw(s);
  }

 private:
  static std::string RowStart() { return "\r\n      <tr>\r\n"; }
  static std::string RowEnd() { return "      </tr>"; }
  static std::string LabelCell(std::string_view css, std::string_view label, int rows) {
    return "        <td width=\"22%\"" + (rows > 1 ? " rowspan=\"" + std::to_string(rows) + "\"" : std::string()) +
           " class=\"" + std::string(css) + "\"><strong><u>" + std::string(label) + "</u></strong></td>\r\n";
  }
  static std::string ValueCell(std::string_view css, const std::string& value) {
    return "        <td width=\"78%\" class=\"" + std::string(css) + "\">" + value + "</td>\r\n";
  }

  // Borrowed, not owned: the response has to outlive the writer, which WriteForm creates for the
  // length of one call.
  web::Response& out_;
};

// The meaning of 0 and 1 differs from switch to switch. Here 0 stands for normal running and for
// allowing registration, while 1 closes the site or refuses new members, so the values must be
// checked against the captions before a pair is copied.
void WriteSiteSection(PageObject& page, FormWriter& w) {
  w.Heading("网站基本信息设置", /*first=*/true);
  w.Setting(kRow, "网站当前状态：", SwitchPair(page, f::weboff_on, 0, "正常运行", 1, "关闭"));
  // Encoding lets the box show the notice's tags as text: a stored <b> is sent as &lt;b&gt;, and
  // the browser posts <b> back. Unencoded, a closing textarea tag inside the notice would end the
  // box early.
  w.Setting(kHighlight, "维 护 说 明：",
            TextArea("StopReadme", frame::Server().HTMLEncode(page[f::Stopreadme].Text()), 55, 5) +
                ResizeLinks("Stopreadme") +
                Help("关于网站当前状态：", "网站正常情况下请设置为“正常运行”；需要临时关闭网站时请选择“关闭”，"
                                           "此功能只有在服务器默认文档的顺序中“index.asp”排在第一位时才有效；"
                                           "维护说明支持HTML代码。"));
  w.Setting(kRow, "网站META关键词：<br>（keywords）",
            TextArea("Web_keywords", Shown(page, f::Web_keywords), 55, 3) + ResizeLinks("Web_keywords") +
                Help("关于网站META关键词：", "提供给搜索引擎的关键词，如：供求信息，商业机会，进出口贸易；"
                                             "多个关键词请用“，”隔开。"));
  w.Setting(kHighlight, "<strong><u>网页</u></strong>META描述：<br>（description）",
            TextArea("web_description", Shown(page, f::Web_description), 55, 3) + ResizeLinks("Web_description") +
                Help("关于网页META描述：", "提供给搜索引擎的关键词，如：供求信息，商业机会，进出口贸易；"
                                           "多个关键词请用“，”隔开。"));
  w.Setting(kRow, "允许新会员注册：",
            SwitchPair(page, f::reg_y_n, 0, "是", 1, "否") + Help("关于是否允许新会员注册：", ""));
  w.Setting(kHighlight, "网 站 名 称：",
            TextInput(page, f::WebName, 45) + Help("", "请在这里填写你的网站名称，你不会说不知道吧！^_^"),
            /*label_rows=*/2);
  w.Continued(kHighlight, TextInput(page, f::WebName1, 45) +
                              "<font color=\"#FF0000\">在网页&lt;TITLE&gt;&lt;/TITLE&gt;处显示</font>");
  w.Setting(kRow, "网站地址（完整）：",
            TextInput(page, f::WebUrl, 45) + Help("关于网站完整地址：",
                                                  "填写网站的完整地址，必须与实际使用的地址一致，末尾不要加“/”；"
                                                  "在本机测试时请填写本机的IP地址，如 http://127.0.0.1；"
                                                  "不填写或填写错误网站将无法正常使用！"));
  w.Setting(kHighlight, "网站地址（简洁）：",
            TextInput(page, f::WebUrl1, 45) +
                Help("关于网站简洁地址：", "前面不要加“http://www”，末尾不要加“/”，即只填写网站的域名。"));
  w.Setting(kRow, "会员网站二级域名：",
            TextInput(page, f::userweb, 45, 0, kRow) + Help("关于自助二级域名：",
                                                            "为Zuv会员提供的二级域名，填写格式为“.网站域名/”，"
                                                            "会员的网站地址即为“http://会员名”加上此后缀；"
                                                            "此功能只适用于独立服务器，虚拟主机不能使用！"));
  w.Setting(
      kHighlight, "系统安装目录：",
      TextInput(page, f::strDir, 45) +
          Help("关于系统安装目录：", "默认为“/”；系统不在网站根目录时请填写目录名，前后都要加“/”，如“/B2B/”；"
                                     "只有以子目录方式访问系统时才需要修改！"));
  w.Setting(kRow, "后台管理目录：",
            TextInput(page, f::Web_manage, 45) +
                Help("关于后台管理目录：", "默认为“admin”；修改后必须把系统的“admin”目录改为相同的名称，"
                                           "只能使用字母和数字！"));
  w.Setting(kHighlight, "网站LOGO地址：",
            TextInput(page, f::Web_logo, 45) +
                Help("关于网站LOGO：", "填写网站LOGO图片的路径，支持GIF、JPG格式，不支持swf！"));
}

void WriteMailSection(PageObject& page, FormWriter& w) {
  w.Heading("邮件设置管理");
  // In this pair 0 means that mail verification is on and 1 that it is off.
  w.Setting(kHighlight, "会员注册邮件验证开关：",
            SwitchPair(page, f::email_off, 0, "开", 1, "关") +
                Help("关于会员注册邮件验证：", "开启后，会员注册的最后一步必须通过邮件中的链接才能完成！"));
  w.Setting(kRow, "SMTP Server地址：",
            TextInput(page, f::SMTPServer, 45) +
                Help("关于SMTP Server地址：", "发送邮件的服务器地址，如：smtp.example.com、mail.example.net等。"));
  w.Setting(kHighlight, "会员回邮件地址：",
            TextInput(page, f::SystemEmail, 45) + Help("关于会员回邮件地址：", "说明：填写会员回邮件到的地址！"));
  w.Setting(kRow, "邮件登录用户名：",
            TextInput(page, f::emailname, 45) + Help("关于邮件登录用户名：", "请填写会员回邮件到的地址！"));
  // The stored password never reaches the page: an empty box keeps it.
  w.Setting(kHighlight, "邮件登录密码：",
            "<input name=\"emailpass\" type=\"password\" value=\"\" size=\"45\">" +
                Help("关于邮件登录密码：", "请填写你的邮件登录密码！"));
  // The id given to the text area and the target given to ResizeLinks are the same word and must
  // be changed together.
  w.Setting(kRow, "发 邮 件 内 容：",
            TextArea("emailinfo", Shown(page, f::emailinfo), 55, 5, "TDEmailNr") + ResizeLinks("TDEmailNr") +
                Help("关于发邮件内容：", "请填写你要给会员的邮件内容！"));
}

void WriteWatermarkSection(PageObject& page, FormWriter& w) {
  constexpr std::string_view kBackgroundTitle = "关于去掉水印图片的底色：";
  constexpr std::string_view kBackgroundText = "只有填写水印图片的实际底色，会员产品图片上的LOGO才会透明";
  // Shared by the rows that need only the plain advice. The row for the background colour builds
  // its own text from the same beginning, which is why the constant ends without punctuation.
  const auto background_help = [&] { return Help(kBackgroundTitle, std::string(kBackgroundText) + "！"); };

  w.Heading("图片上传水印设置");
  w.Setting(
      kHighlight, "图片水印路径（运营商）：",
      "水印图片路径" + TextInput(page, f::UploadSetting, 12) + TextInput(page, f::Uploadjpg, 27) +
          Help("关于水印图片路径：", "会员上传的产品图片将加上网站的水印图片，请填写你制作好的水印图片的路径，"
                                     "建议放在网站根目录下的“image”目录中！"),
      /*label_rows=*/4);
  w.Continued(kHighlight, "去掉<span class=\"forumRowHighlight\">水印</span>图片的底色（按你的水印图片实际底色）" +
                              TextInput(page, f::Jstyle, 10, 7) +
                              Help(kBackgroundTitle,
                                   std::string(kBackgroundText) + "，不需要加“#”，填写错误将使此功能失效！"));
  w.Continued(kHighlight, "水印图片宽度：" + TextInput(page, f::Jcolor_Width, 8, 4) + "<b>pix</b> 水印图片高度：" +
                              TextInput(page, f::Jcolor_Height, 8) + "<b>pix</b>" + background_help());
  w.Continued(kHighlight, "水印图片坐标：上下" + TextInput(page, f::Jcolor_sx, 8) + " 左右" +
                              TextInput(page, f::Jcolor_zy, 8, 4) + background_help());

  static constexpr Choice kFonts[] = {
      {"宋体", "宋体"}, {"楷体_GB2312", "楷体"}, {"新宋体", "新宋体"}, {"黑体", "黑体"}, {"隶书", "隶书"}};
  // The stored font is compared with each option's value, not its caption, so 楷体_GB2312 selects
  // the entry displayed as 楷体. A name outside the list selects nothing, and the browser then shows
  // and posts the first entry, 宋体.
  const std::string font = page[f::Jfamily].Text();
  std::string fonts = "<select name=\"Jfamily\">";
  for (const Choice& c : kFonts) {
    fonts += "<option value=\"" + std::string(c.value) + "\"" + (font == c.value ? " selected" : "") + ">" +
             std::string(c.caption) + "</option>";
  }
  fonts += "</select>";
  w.Setting(kRow, "文字水印设置（会员）：",
            fonts + " 文字颜色：" + TextInput(page, f::Jtextcolor, 11, 7) + " 文字大小：" +
                TextInput(page, f::Jsize, 8, 4) + "<b>px</b>" + background_help());
  w.Setting(kHighlight, "自动生成缩略图规格：",
            "宽度：" + TextInput(page, f::Jpic_Width, 8, 4) + "<b>pix</b> 高度：" +
                TextInput(page, f::Jpic_Heigh, 8, 4) + "<b>pix</b>");
}

void WriteCompanySection(PageObject& page, FormWriter& w) {
  struct Entry {
    const frame::Field& field;
    std::string_view label;
  };
  // The order here is the order on the page, and the shading follows by itself because the loop
  // flips the class after each row. A new entry also needs a line in kColumns to be saved.
  const Entry entries[] = {
      {f::Systemtel, "客 服 电 话："}, {f::hottel, "热 线 电 话："},      {f::hotfax, "传 真 号 码："},
      {f::worldname, "公 司 名 称："}, {f::Company, "收 信 人："},        {f::add, "公 司 地 址："},
      {f::yb, "邮 政 编 码："},        {f::tarvonifuwu, "Zuv服务价格："}, {f::yhzh, "银 行 帐 号："},
      {f::bank, "开 户 银 行："},
  };
  w.Heading("网站运营公司设置");
  bool highlight = true;
  for (const Entry& e : entries) {
    w.Setting(highlight ? kHighlight : kRow, e.label, TextInput(page, e.field, 45));
    highlight = !highlight;
  }
}

// For the two rows that ask whether to turn static output off, yes is stored as 0 and no as 1. In
// the other switches of this section 1 is the yes or direct approval answer and 0 the no or review
// answer.
void WriteOptionsSection(PageObject& page, FormWriter& w) {
  w.Raw(
      "\r\n      <tr>\r\n        <th class=tableHeaderText colspan=2 height=25>网站选项配置</th>\r\n      </tr>");

  auto hint = [](std::string_view text) { return " <span class=\"style2\">" + std::string(text) + "</span>"; };
  // An integration switch with its address line while the switch is 1.
  auto integration = [&](const frame::Field& sw, const frame::Field& url, std::string_view caption,
                         std::string_view help_title, std::string_view help_text) {
    std::string s = SwitchPair(page, sw, 1, "是", 0, "否");
    // The stored value decides, not the button just clicked. Changing a switch from 0 to 1
    // therefore needs a save and a fresh load of the form before the address box appears.
    if (SwitchIs(page, sw, 1)) {
      s += "<br>" + std::string(caption) + TextInput(page, url, 45) + " " +
           Help(help_title, "说明：" + std::string(help_text));
    }
    return s;
  };
  constexpr std::string_view kApprove = "直接通过", kReview = "需要审核";

  // Any stored text other than exactly shtml, including an empty one, marks the html button. One
  // of the two is thus marked in every case, which lets kColumns demand this field from each post.
  const bool shtml = page[f::html_shtml].Text() == "shtml";
  w.Option(kHighlight, "全站生成静态的扩展名为", true, true,
           RadioPair("html_shtml", {"html", "html"}, !shtml, {"shtml", "shtml"}, shtml));
  w.Option(kRow, "关掉全站生成静态功能", true, true,
           SwitchPair(page, f::html_off, 0, "是", 1, "否") +
               hint("若选择“是”整站将为纯.Asp格式输出，虽节省空间但搜索引擎不容易找到！"));
  w.Option(kHighlight, "关掉各级目录HTML功能", true, true,
           SwitchPair(page, f::Sort_off, 0, "是", 1, "否") +
               hint("若选择“是”所有大类、二类、三类信息类别将不生成静态输出！"));
  w.Option(kRow, "是否开启二级域名", true, true,
           SwitchPair(page, f::Userweb_off, 1, "是", 0, "否") +
               hint("此功能只适用于独立主机，且服务器IP没有被其它域名占用的网站！"));
  w.Option(kHighlight, "是否开启防刷新机制", true, true,
           SwitchPair(page, f::Sx_off, 1, "是", 0, "否") +
               hint("若选择“是”对比较薄弱网页将不能频繁刷新，以防止恶意软件注入！"));
  w.Option(kRow, "发表信息是否需要验证码", true, true,
           SwitchPair(page, f::Info_yzm_off, 1, "是", 0, "否") +
               hint("若选择“是”会员发布供求信息和产品信息都需要验证码，以防止恶意软件注入！"));
  w.Option(
      kHighlight, "普通会员能否发布紧急求购", true, true,
      SwitchPair(page, f::Info_jj_off, 1, "能", 0, "否") + hint("若选择“否”普通会员将不能发布紧急求购信息！"));
  w.Option(kRow, "对普通会员供求是否需要确认", false, true,
           SwitchPair(page, f::cityinfokey, 1, kApprove, 0, kReview));
  w.Option(kHighlight, "对Zuv会员供求是否需要确认", false, true,
           SwitchPair(page, f::cityVIPinfokey, 1, kApprove, 0, kReview));
  w.Option(kRow, "对会员展会信息是否需要确认", false, true,
           SwitchPair(page, f::cityexpokey, 1, kApprove, 0, kReview));
  w.Option(kHighlight, "对Zuv企业招聘是否需要确认", false, true,
           SwitchPair(page, f::cityjobzpkey, 1, kApprove, 0, kReview));
  w.Option(kRow, "对Zuv产品是否需要确认", false, true, SwitchPair(page, f::citycpkey, 1, kApprove, 0, kReview));
  w.Option(kHighlight, "是否整合论坛", true, false,
           integration(f::bbs_off, f::bbsUrl, "论坛会员中心完整路径：", "关于论坛会员中心完整路径：",
                       "会员在自助平台中通过此链接进入论坛，管理自己的论坛信息，请正确填写！"));
  w.Option(kRow, "是否整合搏客", true, false,
           integration(f::blog_off, f::blogUrl, "搏客会员中心完整路径：", "搏客会员中心完整路径：",
                       "会员在自助平台中通过此链接进入博客，管理自己的博客信息，请正确填写！"));
  w.Option(kHighlight, "是否整合新闻系统", true, false,
           integration(f::news_off, f::newsUrl, "新闻系统会员中心路径：", "关于新闻系统会员中心路径：",
                       "当使用其它新闻系统代替本站的行业资讯频道时，会员在自助平台中通过此链接"
                       "进入该系统的会员中心，管理自己的信息！"));
}

// The opening markup ends inside an open table row that the first heading of WriteSiteSection
// completes, so that section has to come first. The action travels in the form's address, while
// the settings travel in the posted body.
void WriteForm(PageObject& page) {
  FormWriter w(frame::Response());
  w.Raw("   \r\n"
        "<form action=\"admin_setting.asp?action=save\" method=\"post\" name=\"form\">\r\n"
        "  <table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
        "    <tbody>\r\n"
        "      <tr>\r\n");
  WriteSiteSection(page, w);
  WriteMailSection(page, w);
  WriteWatermarkSection(page, w);
  WriteCompanySection(page, w);
  WriteOptionsSection(page, w);
  w.Raw(
      "\r\n"
      "      <td height=23 colspan=\"2\" class=\"forumRowHighlight\" align=\"center\"><input type=\"submit\" name=\"Submit\" value=\"保存设置\">\r\n"
      "  &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;\r\n"
      "        <input type=\"reset\" name=\"Submit2\" value=\"重&nbsp;&nbsp;&nbsp;&nbsp;置\"></td>\r\n"
      "    </tr>\r\n"
      "  </table>\r\n"
      "  <span class=\"forumRow\"> <span class=\"forumRowHighlight\"> &nbsp;&nbsp; </span></span>\r\n"
      "</form>\r\n");
}

// ---- Save ------------------------------------------------------------------------------------

// Only this page's own form is saved: a POST that carries every field the form always posts.
// Anything else (a link, a crafted request with a few fields) would blank the settings.
bool IsSettingsFormPost(web::Request& request) {
  // A link that merely carries action=save arrives as a GET and stops here, before any field is
  // read.
  if (!frame::RequestIsPost()) return false;
  const web::Collection& form = request.Form();
  for (const Column& c : kColumns) {
    // Presence is what counts, not content. A text box that was emptied is still posted under its
    // name, so an administrator can clear a setting, whereas a request lacking the name altogether
    // is refused.
    if (c.always_posted && !form.Has(c.field.name())) return false;
  }
  return true;
}

// The value a column receives. A switch the form left unmarked posts nothing: its integer column
// then holds NULL, which every page reads as the empty text.
Variant ColumnValue(const Column& c, const Variant& value) {
  // Text columns take their value unchanged, even when it is empty. Among the switches, a posted 0
  // is the text "0" and is stored as it is; only a switch with no text at all becomes NULL.
  if (!c.flag) return value;
  const std::string text = value.Text();
  if (text.empty()) return Variant::Null();
  return value;
}

// The result table of a save that stored nothing; its link steps back to the form as typed.
std::string SettingsNotSavedTable() {
  return "<table cellpadding=2 cellspacing=1 border=0 width=400 class=tableBorder align=center>"
         "<TR>"
         "<TH class=tableHeaderText colSpan=2 height=25>保存网站信息</TH>"
         "<TR><tr><td height=85 valign=top class=forumRow><div align=center><br><br>" +
         std::string(frame::kSaveFailedText) +
         "</div></td></tr>"
         "<tr align=center><td height=30 class=forumRowHighlight><a href='javascript:history.back()'>&lt;&lt; "
         "返回上一页</a></td>"
         "</tr>"
         "</table>"
         "<br><br>";
}

// The posted values go into the page fields first and into the row afterwards, so the row and the
// session are both filled from the same cleaned values. A request that fails the form check
// returns before any field or row is touched, without a message from this method.
void SaveSettings(PageObject& page) {
  web::Request& request = frame::Request();
  if (!IsSettingsFormPost(request)) return;

  const web::Collection& form = request.Form();
  for (const Column& c : kColumns) {
    Variant posted = form.Item(c.field.name());
    switch (c.intake) {
      case Intake::AsPosted: page[c.field] = Variant(posted.Text()); break;
      case Intake::Cleaned: page[c.field] = frame::Replace_Text(page, posted); break;
      case Intake::Password: {
        Variant cleaned = frame::Replace_Text(page, posted);
        // When nothing was typed, the page field is simply left alone, and the later loop writes
        // whatever it already holds back into the column.
        if (cleaned.Text() != "") page[c.field] = cleaned;
        break;
      }
    }
  }

  page[sql] = Variant("select * from Qv_web_config where id=1");
  auto row = std::make_shared<ado::Recordset>();
  page[f::rs] = Variant(vb::ObjectRef(row));
  auto conn = page[f::conn].As<ado::Connection>();
  // Update needs a recordset that can be edited, and ADO opens one read-only unless another lock
  // type is given. Optimistic locking holds the row only while Update runs. The open happens
  // outside StoreOrTell, so its failure is not covered by the result table prepared below.
  row->Open(page[sql].Text(), conn, ado::adOpenKeyset, ado::adLockOptimistic);
  // A refused row is told in a result table instead of the success one.
  const std::string not_saved = SettingsNotSavedTable();
  // Nothing is tested after this call: whenever it returns, the session is updated and the success
  // table is written. Assigning the columns belongs inside it along with Update, because a value
  // can be refused at either step.
  frame::StoreOrTell(
      [&] {
        for (const Column& c : kColumns) row->Set(c.field.name(), ColumnValue(c, page[c.field]));
        row->Update();
      },
      {not_saved, false});

  web::Session& session = frame::Session();
  // The session receives the page fields rather than the results of ColumnValue, so an unmarked
  // switch is copied as the page holds it, while its column was set to NULL.
  for (const frame::Field* sw : kSessionSwitches) session.Set(sw->name(), page[*sw]);

  // The recordset is closed before its connection, because closing an ADO connection also closes
  // its recordsets, and closing one a second time is an error. Both page fields are then set to
  // Nothing, so code that runs later in this page must not expect an open connection.
  row->Close();
  page[f::rs] = Variant::Nothing();
  conn->Close();
  page[f::conn] = Variant::Nothing();

  web::Response& out = frame::Response();
  // The link in this table carries no action, so following it loads the form afresh from the
  // stored settings.
  for (
      std::string_view piece : {
          "<table cellpadding=2 cellspacing=1 border=0 width=400 class=tableBorder align=center>",
          "<TR>",
          "<TH class=tableHeaderText colSpan=2 height=25>保存网站信息</TH>",
          "<TR><tr><td height=85 valign=top class=forumRow><div align=center><br><br>网站配置保存成功！</div></td></tr>",
          "<tr align=center><td height=30 class=forumRowHighlight><a href='admin_setting.asp'>&lt;&lt; 返回上一页</a></td>",
          "</tr>",
          "</table>",
          "<br><br>",
      }) {
    out.Write(Variant(piece));
  }
}

// Velmarto4: the form for no action, the save for "save", nothing for any other action.
void SettingsEditor(PageObject& page) {
  // The comparison is exact, so Save with a capital letter does nothing. An action cannot be both
  // empty and save, so at most one of the two branches runs for a request.
  const std::string action = frame::Request()("action").Text();
  if (action.empty()) WriteForm(page);
  if (action == "save") SaveSettings(page);
}

}  // namespace
}  // namespace qv::pages

// The company card of "\productshow\offerdetail\detail.asp". Member values go out escaped for
// where they land: the messenger number as digits only, addresses checked and escaped (those
// in unquoted attributes with their blanks encoded), the login name URL-encoded, the member's texts
// HTML-escaped. A missing lookup row leaves its title empty instead of failing the page.
#include "productshow/offerdetail/company_card.h"

#include <span>
#include <string>
#include <string_view>

#include "frame/fields.h"
#include "frame/writers.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"
#include "productshow/page_support.h"

namespace qv::pages::productshow {

namespace {

namespace f = frame::f;
using frame::PageObject;
using productshow::Put;
using vb::Variant;

using frame::f::sql;
// Builds five page fields of markup from the member columns of one joined product row. ReadMember
// first copies the columns into a Member, choosing there which texts are made ready for output at
// once and which are kept raw for escaping at the point of writing. BuildCompanyCard then fills
// the four short fields, runs two counts and three title lookups through the page's working
// fields, and appends the three-section card to one string. The sections depend on each other's
// markup: each helper closes tags that its caller opened, so pieces can't be moved alone.
const frame::Field c{"c"};
// Count opens its record set through totle and LookupTitle through rsc, so neither touches the
// page's rs field, which holds the product row while the card is built.
const frame::Field totle{"totle"};
const frame::Field rsc{"rsc"};
const frame::Field Qv_TM_H{"Qv_TM_H"};
const frame::Field Qv_TR_CORNAME{"Qv_TR_CORNAME"};
const frame::Field Qv_TR_LIANXI{"Qv_TR_LIANXI"};
const frame::Field Qv_TM_ONLINE{"Qv_TM_ONLINE"};
const frame::Field Qv_TR_CORCOUNT{"Qv_TR_CORCOUNT"};

// Ends at "id=", so the member's id has to follow directly.
constexpr std::string_view kMessagePage = "/member/getprice/message_product.asp?id=";
// Ends inside an open script string: whoever appends the number must also close the call with
// "')", as both uses in PresenceBox do.
constexpr std::string_view kMessenger = "javascript:SendMsg('Tencent://Message/?Menu=YES&Exe=TM&Uin=";
constexpr std::string_view kPointIcon =
    "<img src=../../images/icon_point.gif width=18 height=19 align=absmiddle border=0>";

// The member columns the card writes, read once as text (NULL as "").
struct Member {
  // Two kinds of text share this struct. The fields url, email, user and web are raw and need the
  // escaping of the place they are written to. Those filled through MemberText, such as qymc, name
  // and phone, are ready for output, and escaping them again would show the entities to the
  // visitor.
  std::string id, url, qymc, email, name, ch, zw, user, tm, trust_score, qylb;
  // Kept as variants, not text, because they are passed on as query parameters for the three title
  // lookups.
  Variant legal_status, employees, capital;
  std::string phone, fax, mobile, country, sf, city, address, post, web;
};

// The member row's columns the card reads (each found once per description: ReadMember).
constexpr std::string_view kMemberColumns[] = {"id",
                                               "url",
                                               "qymc",
                                               "email",
                                               "name",
                                               "ch",
                                               "zw",
                                               "user",
                                               "tm",
                                               "trust_score",
                                               "qylb",
                                               "p_z_Z_LegalStatus",
                                               "p_z_Z_EmployeesCount",
                                               "p_z_Z_RegCapital",
                                               "phone",
                                               "fax",
                                               "mobile",
                                               "Country",
                                               "sf",
                                               "city",
                                               "address",
                                               "post",
                                               "web"};

// The place of `name` in kMemberColumns, found when compiling (a name not listed does not compile).
consteval size_t Col(std::string_view name) {
  // The result is a position in kMemberColumns, not in the record set. Names are compared exactly,
  // so "Country" is found and "country" is not.
  for (size_t i = 0; i < std::size(kMemberColumns); ++i)
    if (kMemberColumns[i] == name) return i;
  // Reaching a throw during constant evaluation is a compile error, which is how a misspelt column
  // name stops the build.
  throw "not a member column";
}

// Turns the current record into a Member through two steps of indexing: Col("url") is 1 at compile
// time, and at[1] is the place of url in this record set. No column is searched for by name per
// field.
Member ReadMember(const ado::Recordset& row) {
  // Found once for the statement's description (every card reads this row).
  thread_local ado::ColumnIndexes member_columns(kMemberColumns);
  // The positions come in the order of kMemberColumns, which is what lets Col's result index them.
  // A column has to be in that list before it can be read below.
  const std::span<const int32_t> at = member_columns.Of(row);
  auto value = [&](size_t column) { return row.Get(at[column]); };
  auto text = [&](size_t column) { return value(column).Text(); };
  // What the card writes as it stands; the addresses and the user name go through their own
  // escaping when written.
  auto shown = [&](size_t column) { return MemberText(text(column)); };
  // Each assignment picks one of three readers: text for raw values, shown for values ready for
  // output, value for lookup ids. Changing the reader of a field means changing every place that
  // writes it.
  Member m;
  m.id = text(Col("id"));
  m.url = text(Col("url"));
  m.qymc = shown(Col("qymc"));
  m.email = text(Col("email"));
  m.name = shown(Col("name"));
  m.ch = shown(Col("ch"));
  m.zw = shown(Col("zw"));
  m.user = text(Col("user"));
  // Reduced to digits because PresenceBox puts it inside a script string within an attribute. A
  // value without a digit, such as "none", becomes "" and so counts as having no messenger.
  m.tm = labels::DigitsOnly(text(Col("tm")));
  m.trust_score = shown(Col("trust_score"));
  m.qylb = shown(Col("qylb"));
  m.legal_status = value(Col("p_z_Z_LegalStatus"));
  m.employees = value(Col("p_z_Z_EmployeesCount"));
  m.capital = value(Col("p_z_Z_RegCapital"));
  m.phone = shown(Col("phone"));
  m.fax = shown(Col("fax"));
  m.mobile = shown(Col("mobile"));
  m.country = shown(Col("Country"));
  m.sf = shown(Col("sf"));
  m.city = shown(Col("city"));
  m.address = shown(Col("address"));
  m.post = shown(Col("post"));
  // Left raw since it is written twice in different forms, once as a link address and once as
  // visible text.
  m.web = text(Col("web"));
  return m;
}

// One count of `table` for the member; always a number.
std::string Count(PageObject& page, std::string_view query, const Variant& member_id) {
  page[sql] = Variant(query);
  auto rs = OpenReadOnly(page, totle, query, {member_id});
  // A count without grouping gives one row even when nothing matches, so the first column is read
  // without an end-of-set test.
  const std::string n = rs->Get(int32_t{0}).Text();
  rs->Close();
  return n.empty() ? "0" : n;
}

// The title of lookup row `id` of `table`, "" when the id is empty or names no row.
std::string LookupTitle(PageObject& page, std::string_view query, const Variant& id) {
  page[c] = Variant(query);
  auto rs = OpenReadOnly(page, rsc, query, {id.Value()});
  std::string title;
  // No row leaves the title at "". A NULL id also ends up here, because "id=?" is not true for any
  // row when the parameter is NULL.
  if (!rs->Eof()) title = rs->Get("title").Text();
  rs->Close();
  return title;
}

// Without a number the box is a plain link to the site's message page. With one it is a script
// that picks the offline or online table in the visitor's browser, so the presence state is not
// known on the server. The script reads online[0], which the page must have defined before this
// markup runs.
std::string PresenceBox(const Member& m) {
  std::string box;
  if (m.tm.empty()) {
    Put(box, "<a href=", kMessagePage, m.id, " target=_blank class='lh15 S'>未使用TM通讯<br>请用网站留言</a>\r\n");
    return box;
  }
  // The number is written twice, in the offline and the online branch, and the id once; the
  // constant covers the fixed markup.
  box.reserve(1200 + 2 * m.tm.size() + m.id.size());
  Put(box,
      "<script>\r\nif (online[0]==0)\r\n"
      "document.write(\"<table width=100 border=0 cellspacing=0 cellpadding=0><tr><td align=center>"
      "<img src=/images/list_mytlogo_offline.gif border=0><br>"
      "<a href=javascript:void(null) class=lh15 onClick=\\\"if(document.getElementById('T0').style.display!='block')"
      "{document.getElementById('T0').style.display='block'}else{document.getElementById('T0').style.display='none'}\\\">"
      "我现在不在网上<br>给我留个消息吧!</a>"
      "<div id=T0 style='display:none'><table width=80 border=0 cellspacing=1 cellpadding=4 bgcolor=#000000>"
      "<tr bgcolor=#FFFFCC><td align=center class=s><a href=",
      kMessagePage, m.id, " target=_blank>网站留言</a></td><td align=center class=s><a href=", kMessenger, m.tm,
      "')>用TM留言</a></td></tr></table></div></td></tr></table>\");\r\n"
      "else\r\n"
      "document.write(\"<table width=100 border=0 cellspacing=0 cellpadding=0><tr><td align=center>"
      "<img src=/images/list_mytlogo_online.gif border=0><br><a href=",
      kMessenger, m.tm,
      "') class=lh15>我正在网上<br>马上和我洽谈!</a></td></tr></table>\");\r\n"
      "</SCRIPT>\r\n");
  return box;
}

// A contact row: `parts` (its label cell, then its value cell) between the row's tags.
template <class... Parts>
void PutContactRow(std::string& card, const Parts&... parts) {
  // The row tags are added here, so the parts must bring complete cells, including their closing
  // tags.
  Put(card, "<TR>", parts..., "</TR>");
}

// The end of one of the board's sections: the section's inner tables close, then the row with its
// "more" link cell (the point icon, `text` linked to the member's page `home`), then the section.
void PutSectionFoot(std::string& card, std::string_view cell_open, std::string_view home, std::string_view text) {
  // The caller must have left two nested tables open, the inner one in a row whose last cell is
  // closed. The argument text has to close the link and then whatever cell_open opened: the first
  // section passes "</a></div></td>" because its cell holds a div, the second only "</a></td>".
  Put(card, "</tr></table></td></tr><tr>", cell_open, kPointIcon, " <a href=", home, " target=_blank>", text,
      "</tr></table></td></tr></tbody>");
}

}  // namespace

// The four short fields are set before any query runs and the card field last. If a count or
// lookup raises, Qv_TR_CORCOUNT is not set by this call, while the others already are.
void BuildCompanyCard(PageObject& page, const ado::Recordset& row) {
  const Member m = ReadMember(row);
  const std::string web_url = page[f::WebUrl].Text();
  // This is the member's id, not the product's, because the product query aliases its own id as
  // proid. Renaming that alias would make the counts below run for the wrong record.
  const Variant member_id = row.Get("id");
  // The member's page on the site, in an unquoted attribute after "/".
  const std::string home = UnquotedUrl("/" + m.url);
  // Kept unescaped because it is used in three forms: an unquoted attribute through site_home, a
  // quoted attribute and visible text in the contact section.
  const std::string member_url = MemberSiteUrl(web_url, m.url);
  const std::string site_home = UnquotedUrl(member_url);

  // The colon is added even without a number: "12345" gives "12345:" and an empty number gives
  // ":".
  page[Qv_TM_H] = Variant(m.tm + ":");

  page[Qv_TR_CORNAME] =
      Variant("<A href=" + site_home + " target=_blank>" + m.qymc +
              "</A> <img src=../../images/trust.gif width=22 height=14 align=middle alt=Zuv会员>");

  // The mail address stands in a quoted attribute here and so goes through UrlAttribute. The
  // contact section writes the same address unquoted and needs UnquotedUrl instead.
  page[Qv_TR_LIANXI] =
      Variant("<A href=\"" + labels::UrlAttribute("mailto:" + m.email) + "\">" + m.name + "</A> " + m.ch +
              " &nbsp; <img src=../../images/icon_tianjiasy.gif width=13 height=12 align=absmiddle border=0> "
              "<a href=\"/member/myfriend/addfriend.asp?user=" +
              frame::Server().URLEncode(m.user) + "\" target=\"_blank\" >添加为商业伙伴</a>");

  page[Qv_TM_ONLINE] = Variant(PresenceBox(m));

  // Only rows with sh=1 are counted here, whereas the review count below takes all rows of the
  // member.
  const std::string certificates = Count(page, "select count(id) from Qv_bizre where gsid=? and sh=1", member_id);
  const std::string reviews = Count(page, "select count(id) from trustadv where bprid=?", member_id);
  // The three lookups share c and rsc. LookupTitle closes its record set before returning, so they
  // can run one after another, and c ends up holding the last query.
  const std::string legal_status = LookupTitle(page, "select title from Qv_cor_format where id=?", m.legal_status);
  const std::string employees = LookupTitle(page, "select title from Qv_cor_total where id=?", m.employees);
  const std::string capital = LookupTitle(page, "select title from Qv_cor_bank where id=?", m.capital);

  std::string card;
  // An estimate that spares regrowth while the pieces are appended; a longer card still fits,
  // since the string grows.
  card.reserve(6144);
  // Tab strip.
  Put(card,
      "<table border=0 cellspacing=0 cellpadding=0 width=100% id=secTable class=cardFont><tr align=center>"
      "<td width=140 height=27 class=cardSelected1 onclick='secCard(1);secBoard(0);'>Zuv指数"
      "<img src=../../images/trust.gif width=22 height=14 align=absmiddle border=0><strong>",
      m.trust_score,
      "</strong></td><td class=cardSpace width=6>&nbsp;</td>"
      "<td width=95 height=27 class=cardNormal onclick='secCard(2);secBoard(1);'>公司信息</td>"
      "<td class=cardSpace width=6>&nbsp;</td>"
      "<td width=95 height=27 class=cardNormal onclick='secCard(3);secBoard(2);' nowrap>"
      "<img src=../../images/icon_contact.gif width=23 height=15 align=absmiddle border=0 hspace=3>联系信息</td>"
      "</tr></table>");

  // Board.
  Put(card, "<table border=0 cellspacing=0 cellpadding=0 width=100% height=38 id=mainTable class=boardMain>");

  // Section 1: the trust index.
  Put(card,
      "<tbody style='display:blank;'><tr>"
      "<td width=100 align=center><img src=../../images/big_trustpass.gif width=75 height=75 align=absmiddle "
      "border=0></td>"
      "<td align=center valign=middle> <table width=95% align=left border=0 cellspacing=0 cellpadding=0><tr>"
      "<td><table width=100% border=0 cellspacing=0 cellpadding=0><tr>"
      "<td class=S  style='line-height:180%;padding-top:5px'> <strong>工商注册信息：</strong><a href=",
      UnquotedUrl("/" + m.url + "#av"),
      " target=_blank>已通过认证</a><br><strong>Zuv会员：</strong><a href=", UnquotedUrl("/" + m.url + "#histroy"),
      " target=_blank>第一年</a> <img src=\"/images/trustpass_logo_min1.gif\" width=\"44\" height=\"15\" "
      "align=\"absmiddle\"><br><strong>证书及荣誉：</strong><a href=",
      home, " target=_blank><FONT color=red><b>", certificates,
      "</b></font>项</a><br><strong>会员评价总数：</strong><a href=", home, " target=_blank><FONT color=red><b>",
      reviews, "</b></font>条</a> <a href=javascript:win=window.open('", web_url,
      "/trustadv/rempost.asp?id=", m.id,
      "','contact','width=600,height=600,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();>"
      "发表评价</a></td>");
  // Closes the first section. The tabs pass 0, 1 and 2 to secBoard in the order in which the three
  // sections are appended, so the sections must keep this order.
  PutSectionFoot(card, "<td height=20 class=S><div align=right>", home, "查看该公司Zuv档案</a></div></td>");

  // Section 2: the company information.
  Put(card,
      "<tbody style='display:none;'><tr><td align=center> <table width=90% border=0 cellspacing=0 cellpadding=0>"
      "<tr><td> <table width=100% border=0 cellspacing=0 cellpadding=0><tr><td class=\"S lh15\">"
      "<strong>企业类型：</strong> ",
      legal_status, " <br><strong>经营模式：</strong> ", m.qylb, " <br><strong>员工人数：</strong> ", employees,
      " <br><strong>注册资金：</strong> ", capital, "</td>");
  // The same foot for the second section, with the alignment on the cell itself, so no div has to
  // be closed.
  PutSectionFoot(card, "<td height=20 align=right class=S> ", home, "查看该公司详细资料</a></td>");

  // Section 3: the contact details.
  Put(card,
      "<tbody style='display:none;'><tr>"
      "<td align=center valign=top> <table width=90% border=0 cellpadding=0 cellspacing=0><tr><td height=22><A href=",
      UnquotedUrl("mailto:" + m.email), ">", m.name, "</A> ", m.ch);
  // The brackets belong to the value: with zw "经理" the line ends in "(经理)", and with an empty zw
  // nothing is added.
  if (!m.zw.empty()) Put(card, "(", m.zw, ")");
  // Ends the one-row name table and opens the table that the contact rows below go into. It stays
  // open until the last Put of the card.
  Put(card, "<br> </td></tr></table><TABLE cellSpacing=0 cellPadding=0 width=90% align=center border=0><TBODY>");
  // The contact rows are written even when their value is empty, so the labels keep their places
  // for every member.
  PutContactRow(card,
                "<TD class=text13 vAlign=top noWrap height=18><strong>电　　话：</strong></TD><TD class=text13>",
                m.phone, "</TD>");
  PutContactRow(card, "<TD class=text13 vAlign=top height=18><strong>传　　真：</strong></TD><TD class=text13>",
                m.fax, " </TD>");
  PutContactRow(card,
                "<TD class=text13 vAlign=top noWrap height=18><strong>移动电话：</strong></TD><TD class=text13>",
                m.mobile, "</TD>");
  // The four parts are joined without a separator: "中国", "浙江", "杭州" and a street come out as one
  // run of text.
  PutContactRow(card,
                "<TD class=text13 vAlign=top noWrap height=18><strong>办公地址：</strong></TD>"
                "<TD class=lh13><SPAN class=text13>",
                m.country, m.sf, m.city, m.address, "</SPAN></TD>");
  PutContactRow(card, "<TD class=text13 vAlign=top height=18><strong>邮　　编：</strong></TD><TD class=text13>",
                m.post, "</TD>");
  // Two links in one cell, each escaped for its own place: the site address in a single-quoted
  // attribute, the member's own web address in an unquoted one, and both again as HTML text
  // between the tags.
  PutContactRow(card,
                "<TD class=text13 vAlign=top height=18><strong>公司主页：</strong></TD>"
                "<TD class=text13 style='WORD-BREAK: break-all'> <a href='",
                labels::UrlAttribute(member_url), "' target=_blank> ", labels::HtmlEscape(member_url),
                "</a><br><a href=", UnquotedUrl(m.web), " target=_blank>", labels::HtmlEscape(m.web),
                "</a> </TD>");
  // The third section has no foot, so this closes the contact table, the section and finally the
  // board table opened after the tab strip.
  Put(card, "</TBODY></TABLE></td></tr></tbody></table>");

  page[Qv_TR_CORCOUNT] = Variant(card);
}

}  // namespace qv::pages::productshow

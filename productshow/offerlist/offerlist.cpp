// Class566, "\productshow\offerlist\offerlist.asp": the public list of the approved products of
// one third-level trade category, 20 a page with the category's pager, rendered from the
// product-list template; or a redirect to the category's static list when category lists are
// static. The prologue counts the site statistics.
#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/statements.h"
#include "frame/static_pages.h"
#include "frame/writers.h"
#include "labels/escape.h"
#include "labels/label_engine.h"
#include "labels/site_statistics.h"
#include "labels/template_store.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"
#include "productshow/page_support.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;
namespace ps = productshow;

void ProductList(PageObject& page);

const frame::Field pencat{"pencat"};
const frame::Field currentPage2{"currentPage2"};
const frame::Field MaxPerPage{"MaxPerPage"};
const frame::Field mpage{"mpage"};
const frame::Field ttid{"ttid"};
const frame::Field tytid{"tytid"};
const frame::Field sttid{"sttid"};
const frame::Field mpage2{"mpage2"};
const frame::Field rssort1{"rssort1"};
const frame::Field rssort{"rssort"};
const frame::Field rssort2{"rssort2"};
const frame::Field Qv_L_TRUST{"Qv_L_TRUST"};
const frame::Field next_id_slot{"t"};  // the slot of messenger_ids the next row with an id takes
const frame::Field tmon{"tmon"};
const frame::Field Qv_L_BODY{"Qv_L_BODY"};
const frame::Field messenger_ids{"e"};  // the rows' messenger ids, from slot 1
const frame::Field icolor{"icolor"};
const frame::Field gopage{"gopage"};
const frame::Field totalpage{"totalpage"};
const frame::Field blockPage{"blockPage"};
const frame::Field Startinfo{"Startinfo"};
const frame::Field Endinfo{"Endinfo"};
const frame::Field id_slot{"w"};  // the slot being copied into strarray
const frame::Field strarray{"strarray"};
const frame::Field Qv_TM_ONLINE{"Qv_TM_ONLINE"};
const frame::Field Qv_L_TITLE{"Qv_L_TITLE"};
const frame::Field Qv_L_LINKID{"Qv_L_LINKID"};
const frame::Field Qv_L_SEARID{"Qv_L_SEARID"};
const frame::Field Qv_L_LINKSORTID{"Qv_L_LINKSORTID"};
const frame::Field Qv_L_LINKTYPEID{"Qv_L_LINKTYPEID"};
const frame::Field Qv_L_SORT{"Qv_L_SORT"};
const frame::Field Qv_L_TYPE{"Qv_L_TYPE"};
const frame::Field Qv_L_TOTALPRO{"Qv_L_TOTALPRO"};
const frame::Field Qv_L_TOTALCOR{"Qv_L_TOTALCOR"};

const frame::PageClass kClass566{
    {
        .class_name = "Class566",
        .page_path = "\\productshow\\offerlist\\offerlist.asp",
        .fields = frame::Fields(frame::kPrologueFields, f::rs, pencat, f::currentPage, currentPage2, MaxPerPage,
                                mpage, ttid, tytid, sttid, f::msg_per_page, f::totalrec, mpage2, f::rowcount,
                                "tttid", f::n, rssort1, rssort, rssort2, Qv_L_TRUST, "Qv_Qv_L_BODY", next_id_slot,
                                tmon, Qv_L_BODY, messenger_ids, icolor, gopage, totalpage, blockPage, "strTemp",
                                "lenstrTemp", f::i, Startinfo, Endinfo, id_slot, strarray, Qv_TM_ONLINE,
                                Qv_L_TITLE, Qv_L_LINKID, Qv_L_SEARID, Qv_L_LINKSORTID, Qv_L_LINKTYPEID, Qv_L_SORT,
                                Qv_L_TYPE, Qv_L_TOTALPRO, Qv_L_TOTALCOR, f::todayinfot, "linkfile"),
        .blocks = {{1, labels::StatisticsPrologue},
                   {2, frame::EmptyBlock},
                   {3, frame::EmptyBlock},
                   {4, ProductList}},  // static redirect, or category, rows, pager, template
        .helpers = labels::Helpers(labels::TemplateHelpers(), labels::StatisticsHelpers(),
                                   labels::CategoryCounterHelpers(),
                                   frame::helpers::kCheckStr, frame::helpers::kFormatDate),
        .on_create =
            [](PageObject& page) {
              page[messenger_ids] = ps::EmptySlots();
              page[strarray] = ps::EmptySlots();
            },
    }};
QV_PAGE_CLASS(kClass566);

constexpr std::string_view kCategoryQuery =
    "select * from Qv_Class_3 where sortid=? and typeid=? and typeid_2=? order by typeid_2 desc";
// The approved products of a category with their members; a product without its member row is
// not listed. No order: rows come as the database returns them, in the order of the index that
// serves the category and review mark (db/schema/*/94_list_indexes.sql) or of the table itself.
//
// Page 1 reads its rows and the count from the joined statement. A page further in reads keys
// first: its window steps over the rows before the page in the products' keys alone, read from
// that index, and only the page's own products are then read whole with their members, put back
// in the order of their keys. The keys are those of reading the joined statement page by page
// because Qv_User.id is the member table's primary key: each product joins at most one member
// row, so the join repeats no product, and the joined keys statement has one row for each row
// of the joined statement, in its place. When, moreover, the category has as many approved
// products as the joined count (every one has its member), the join drops none either, and the
// keys are read from the product table alone.
constexpr std::string_view kProductColumns =
    "select productshow.*,Qv_User.id as corid,Qv_User.flag as corflag,Qv_User.qymc,Qv_User.tm,"
    "Qv_User.[user],Qv_User.country,Qv_User.sf,Qv_User.city,Qv_User.web,Qv_User.url,"
    "Qv_User.trust_score";
constexpr std::string_view kProductKeysQuery =
    "select productshow.id from productshow inner join Qv_User on Qv_User.id=productshow.gsid "
    "where productshow.typeid_2=? and productshow.flag=1";
constexpr std::string_view kCategoryKeysQuery =
    "select productshow.id from productshow where productshow.typeid_2=? and productshow.flag=1";
// The category's approved products, as the category counter counts them (so that one of the two
// counts is answered from the other's result).
constexpr std::string_view kCategoryCountQuery = "select count(id) from productshow where typeid_2=? and flag=1";

// The category's approved products with their members: page 1 reads its rows from here.
const std::string& ProductsQuery() {
  static const std::string sql = std::string(kProductColumns) +
                                 " from productshow inner join Qv_User on Qv_User.id=productshow.gsid " +
                                 "where productshow.typeid_2=? and productshow.flag=1";
  return sql;
}

// The products with the `keys` and their members, in the order of the keys.
std::string PageRowsQuery(size_t keys) {
  std::string in, order;
  for (size_t k = 1; k <= keys; ++k) {
    in += k == 1 ? "?" : ",?";
    order += " when ? then " + std::to_string(k);
  }
  return std::string(kProductColumns) + " from productshow inner join Qv_User on Qv_User.id=productshow.gsid " +
         "where productshow.id in (" + in + ") order by case productshow.id" + order + " end";
}

constexpr std::string_view kEmptyCategory = "<br><br><div align='center' class='s'>此类暂无产品信息</div><br>";
constexpr std::string_view kMessagePage = "/member/getprice/message_product.asp?id=";
constexpr std::string_view kMessenger = "javascript:SendMsg('Tencent://Message/?Menu=YES&Exe=TM&Uin=";

// The member values of one product row, as the row cells write them.
struct ProductRow {
  std::string id, detail_label, cpmc, qymc, url, trust_score, place, tm;
  std::string thumb, picture;
  bool paid_member = false;
};

// The columns a row reads, by name; their positions are found once for each description of the
// rows' statements (a missing column raises as a read of it by name does).
constexpr std::string_view kRowColumnNames[] = {"id",   "sortid", "typeid",       "typeid_2", "cpmc",
                                                "qymc", "url",    "trust_score",  "country",  "sf",
                                                "city", "tm",     "picture_summ", "picture",  "corflag"};
enum RowColumn : size_t {
  kId,
  kSortId,
  kTypeId,
  kTypeId2,
  kCpmc,
  kQymc,
  kUrl,
  kTrustScore,
  kCountry,
  kSf,
  kCity,
  kTm,
  kPictureSumm,
  kPicture,
  kCorFlag
};

// A whole number read as CLng reads it, without the conversion for a Long or an Integer.
int32_t LongOf(const Variant& v) {
  if (v.type() == vb::VarType::Long) return v.as_long();
  if (v.type() == vb::VarType::Integer) return v.as_integer();
  return vb::CLng(v);
}

// Whether `v` equals the number `n` as vb::Equals compares them, without the conversion for a
// Long or an Integer.
bool EqualsNumber(const Variant& v, int32_t n) {
  if (v.type() == vb::VarType::Long) return v.as_long() == n;
  if (v.type() == vb::VarType::Integer) return v.as_integer() == n;
  return vb::Equals(v, Variant(n));
}

ProductRow ReadRow(const ado::Recordset& rs, std::span<const int32_t> c) {
  auto text = [&](RowColumn column) { return rs.Get(c[column]).Text(); };
  ProductRow r;
  r.id = text(kId);
  {
    const std::string sort = text(kSortId), type = text(kTypeId), type2 = text(kTypeId2);
    std::string& d = r.detail_label;
    d.reserve(16 + sort.size() + type.size() + type2.size() + r.id.size());
    d.append("{Qv_href(4,").append(sort).append(1, ',').append(type).append(1, ',').append(type2);
    d.append(1, ',').append(r.id).append(")}");
  }
  r.cpmc = ps::MemberText(text(kCpmc));
  r.qymc = ps::MemberText(text(kQymc));
  r.url = text(kUrl);
  r.trust_score = ps::MemberText(text(kTrustScore));
  std::string country = text(kCountry);
  r.place = ps::MemberText(country == "中国" ? text(kSf) + text(kCity) : std::move(country));
  r.tm = labels::DigitsOnly(text(kTm));
  r.thumb = ps::PictureName(rs.Get(c[kPictureSumm]));
  r.picture = ps::PictureName(rs.Get(c[kPicture]));
  r.paid_member = EqualsNumber(rs.Get(c[kCorFlag]), 1);
  return r;
}

using ps::Put;

// Appends the messenger cell's lines; `n` is the row's number among the rows with a messenger id.
// Adjacent literal parts are written as one literal.
void PutMessengerCell(std::string& cell, const ProductRow& r, std::string_view n, std::string_view k) {
  Put(cell, "<TD class=text13 align=middle width=12%><div align=center>\r\n");
  if (r.tm.empty()) {
    Put(cell, "<a href=", kMessagePage, r.id,
        " target=_blank class='lh15 S'>未使用TM通讯<br>请用网站留言</a>\r\n");
  } else {
    // The display style of the row's message box: document.getElementById('Tn').style.display
    Put(cell, "<script>\r\nif (online[", k,
        "]==0)\r\n"
        "document.write(\"<a href=javascript:void(null) class='lh15 s' onClick=\\\"if("
        "document.getElementById('T",
        n, "').style.display!='block'){document.getElementById('T", n,
        "').style.display='block'}else{document.getElementById('T", n,
        "').style.display='none'}\\\">"
        "<img SRC=/images/list_mytlogo_offline.gif border=0><br>发送留言</a><br>"
        "<div id=T",
        n,
        " style='display:none'>"
        "<table width=80 border=0 cellspacing=1 cellpadding=4 bgcolor=#000000><tr bgcolor=#FFFFCC>"
        "<td align=center class=s><a href=",
        kMessagePage, r.id,
        " target=_blank>网站留言</a></td>"
        "<td align=center class=s><a href=",
        kMessenger, r.tm,
        "')>用TM留言</a></td></tr></table></div>\");\r\n"
        "else\r\n"
        "document.write(\"<a href=",
        kMessenger, r.tm,
        "') class='lh15 s'><img SRC=/images/list_mytlogo_online.gif border=0><br>立即洽谈</a>\");\r\n"
        "</SCRIPT>\r\n");
  }
  Put(cell, "</div></TD>");
}

// Appends one product's small table. Adjacent literal parts are written as one literal.
void PutRow(std::string& html, const ProductRow& r, bool white, const std::string& web_url, std::string_view n,
            std::string_view k) {
  const std::string& d = r.detail_label;
  Put(html, "<TABLE width=100% height=85 border=0 align=center cellPadding=0 cellSpacing=1><TBODY><TR",
      white ? " bgColor=#ffffff>" : " bgColor=#f6f6f6>",
      "<TD align=middle width=15%\\>"
      "<TABLE class=porductborder height=64 cellSpacing=0 cellPadding=0 width=64 border=0><TBODY><TR>"
      "<TD align=middle>");
  if (!r.thumb.empty()) {
    Put(html, "<A href='../offerdetail/", d, "' target=_blank class=s><IMG src=../../picture/", r.thumb,
        " border=0></A>");
  } else if (!r.picture.empty()) {
    Put(html, "<A class=s href=../offerdetail/", d, " target=_blank><IMG src=../../picture/", r.picture,
        " onload=\"javascript:if(this.height>this.width){this.height=64}else{this.width=64}\" border=0> </A>");
  } else {
    Put(html, "<FONT class=C color=#cecfce>无图</FONT>");
  }
  Put(html, "</TD></TR></TBODY></TABLE></TD><TD class=cate width=40%><A class=M href=\"../offerdetail/", d,
      "\" target=_blank><SPAN class=lh15>", r.cpmc, "</SPAN></A><BR><FONT color=#009900>");
  if (r.paid_member) {
    // The member's own address, escaped once into the row: quoted as it is, unquoted for the
    // trust link.
    Put(html, "<A href=\"");
    const size_t home_at = html.size();
    labels::AppendUrlAttribute(html, "/" + r.url);
    const size_t home_size = html.size() - home_at;
    Put(html, "\" target=_blank><FONT color=#666666>", r.qymc, "</FONT></A><FONT color=#666666><BR><A href=\"");
    html.append(html, home_at, home_size);
    Put(html, "\" target=_blank><FONT color=#666666>该会员所有产品</FONT></A> <A href=\"");
    labels::AppendUrlAttribute(html, ps::MemberSiteUrl(web_url, r.url));
    Put(html, "\" target=_blank><FONT color=#666666>查看该会员企业网站</FONT></A></FONT></FONT></TD>"
              "<TD align=middle width=10%\\>"
              "<IMG height=14 alt=Zuv指数 src=/images/trust1.gif width=22 align=absMiddle border=0><BR><a href=");
    ps::AppendUnquotedEscapedUrl(html, home_at, home_size);
    Put(html, " target=_blank title=Zuv指数><FONT class=c><b>", r.trust_score, "</b></FONT></A></TD>");
  } else {
    Put(html, "<FONT color=#666666><BR></FONT></FONT></TD><TD align=middle width=10%\\></TD>");
  }
  Put(html, "<TD class=s align=middle width=15%\\><div align=center>", r.place, "</div></TD>");
  PutMessengerCell(html, r, n, k);
  Put(html, "</TR></TBODY></TABLE><br>");
}

// The pager of the list: blocks of ten page numbers, a page choice and the totals.
std::string ListPager(PageObject& page) {
  const int64_t current = vb::CLng(page[currentPage2]);
  const int64_t pages = vb::CLng(page[mpage2]);
  const int64_t per_page = vb::CLng(page[f::msg_per_page]);
  const int64_t total = vb::CLng(page[f::totalrec]);
  page[gopage] = page[currentPage2];
  page[totalpage] = page[mpage2];
  const std::string ids = page[sttid].Text() + "," + page[tytid].Text() + "," + page[ttid].Text();
  std::string bar;
  // A link's label: {Qv_hrefnext(3,<ids>,0,<n>)}.
  auto link = [&](int64_t n) { Put(bar, "{Qv_hrefnext(3,", ids, ",0,", std::to_string(n), ")}"); };
  // About 60 bytes for each page choice, besides the rest.
  bar.reserve(1024 + 64 * static_cast<size_t>(std::clamp<int64_t>(pages, 0, 100000)));

  int64_t block = 10 * ((current - 1) / 10) + 1;
  if (block == 1) {
    Put(bar, "<span disabled>【←前10页</span>&nbsp;");
  } else {
    Put(bar, "<span disabled>【</span><a href=");
    link(block - 10);
    Put(bar, ">←前10页</a>&nbsp;");
  }
  for (int i = 1; i <= 10 && block <= pages; ++i, ++block) {
    page[f::i] = Variant(int32_t{i});
    if (block == current) {
      Put(bar, "<font color=#FF0000>[<b>", std::to_string(block), "</b>]</font>");
    } else {
      Put(bar, " <a href=");
      link(block);
      Put(bar, ">[", std::to_string(block), "]</a> ");
    }
  }
  page[blockPage] = Variant(block);
  if (block > pages) {
    Put(bar, "&nbsp;<span disabled>后10页→】");
  } else {
    Put(bar, "&nbsp;<a href=");
    link(block);
    Put(bar, ">后10页→</a><span disabled>】");
  }

  Put(bar, " 直接到第 ");
  Put(bar,
      "<select onchange=if(this.options[this.selectedIndex].value!=''){location=this.options[this.selectedIndex].value;}>");
  for (int64_t n = 1; n <= pages; ++n) {
    Put(bar, "<option value=");
    link(n);
    if (n == current) Put(bar, "selected");
    Put(bar, ">", std::to_string(n), "</option>");
  }
  Put(bar, "</select>");
  Put(bar, " 页<Br><Br>");

  const int64_t first = (current - 1) * per_page + 1;
  const int64_t last = std::min(current * per_page, total);
  page[Startinfo] = Variant(first);
  page[Endinfo] = Variant(last);
  Put(bar, "&nbsp;&nbsp;共 ", std::to_string(total), " 条信息 当前显示第 ", std::to_string(first), " - ",
      std::to_string(last), " 条 每页 ", std::to_string(per_page), " 条信息 共 ", std::to_string(pages), " 页");
  return bar;
}

// The record set and the connection go.
void Release(PageObject& page) {
  page[f::rs] = Variant::Nothing();
  ps::PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();
}

void ProductList(PageObject& page) {
  // The category ids of the request.
  const int32_t sort = frame::RequireNumericId(page, frame::Request()("sortid"));
  const int32_t type = frame::RequireNumericId(page, frame::Request()("typeid"));
  const int32_t type2 = frame::RequireNumericId(page, frame::Request()("typeid2"));

  // The static category list, in this page's folder.
  frame::RedirectToStaticCopy(page, frame::StaticCaller::ListPage, frame::StaticPageKind::ProductList,
                              {"sortid", "typeid", "typeid2"});

  // The template.
  page[pencat] = labels::ReadTemplate(page, "productshow_type2");

  // The category position and the list page.
  page[f::currentPage] = Variant(ps::RequestedPosition("page"));
  page[currentPage2] = Variant(ps::RequestedListPage("page2"));

  // The category; none at that position: nothing is written.
  page[MaxPerPage] = Variant(int16_t{1});
  {
    auto rs = ps::OpenReadOnly(page, f::rs, kCategoryQuery, {Variant(sort), Variant(type), Variant(type2)});
    const int64_t position = vb::CLng(page[f::currentPage]);
    if (!rs->Eof()) {
      rs->SetPageSize(vb::CLng(page[MaxPerPage]));
      page[mpage] = Variant(rs->PageCount());
      rs->Move(position - 1);
      if (position <= page[mpage].as_long()) {
        page[ttid] = rs->Get("typeid_2");
        page[tytid] = rs->Get("typeid");
        page[sttid] = rs->Get("sortid");
      }
    }
    rs->Close();
    const int64_t categories = page[mpage].is_empty() ? 0 : vb::CLng(page[mpage]);
    if (position > categories) {
      Release(page);
      return;
    }
  }

  // The keys of the approved products of the category with their members.
  page[f::msg_per_page] = Variant(int16_t{20});
  auto products = ps::OpenReadOnly(page, f::rs, ProductsQuery(), {page[ttid].Value()});
  const bool has_rows = !products->Eof();

  // Paging. With a list page asked for and rows to show, the rest of the block passes over
  // failing statements; its row loop still ends after its row count or at a cursor failure.
  frame::Statements step;
  if (has_rows) {
    page[f::totalrec] = Variant(products->RecordCount());
    products->SetPageSize(vb::CLng(page[f::msg_per_page]));
    page[mpage2] = Variant(products->PageCount());
    if ((vb::CLng(page[currentPage2]) - 1) * int64_t{vb::CLng(page[f::msg_per_page])} >=
        vb::CLng(page[f::totalrec])) {
      page[currentPage2] = Variant(int16_t{1});
    }
    if (vb::CLng(page[currentPage2]) == 1) {
      products->SetAbsolutePage(1);
    } else {
      // A page further in: its keys first, then its products whole, in the order of their keys
      // (none when the rows went since they were counted: the keys' set, at its end, is the
      // page's then).
      auto counted = ps::PageConnection(page)->Execute(kCategoryCountQuery, {Variant(vb::CLng(page[ttid]))});
      const bool all_have_members = vb::CLng(counted->Fields(0)->Value()) == vb::CLng(page[f::totalrec]);
      counted->Close();
      products->Close();
      products = ps::OpenReadOnly(page, f::rs, all_have_members ? kCategoryKeysQuery : kProductKeysQuery,
                                  {page[ttid].Value()});
      products->SetPageSize(vb::CLng(page[f::msg_per_page]));
      products->SetAbsolutePage(vb::CLng(page[currentPage2]));
      ado::Params keys;
      for (int32_t k = 0; k < products->PageSize() && !products->Eof(); ++k, products->MoveNext())
        keys.push_back(products->Get("id"));
      if (!keys.empty()) {
        products->Close();
        ado::Params params = keys;
        params.insert(params.end(), keys.begin(), keys.end());
        products = ps::OpenReadOnly(page, f::rs, PageRowsQuery(keys.size()), params);
        products->SetPageSize(vb::CLng(page[f::msg_per_page]));
      }
    }
    page[f::rowcount] = Variant(products->PageSize());
    if (!ps::IsBlank(frame::Request()("page2"))) step.PassOverFailures();
  }

  // The category rows of the three levels.
  step([&] { ps::OpenReadOnly(page, rssort1, "select * from Qv_Class_1 where sortid=?", {page[sttid].Value()}); });
  step([&] { ps::OpenReadOnly(page, rssort, "select * from Qv_Class_2 where typeid=?", {page[tytid].Value()}); });
  step(
      [&] { ps::OpenReadOnly(page, rssort2, "select * from Qv_Class_3 where typeid_2=?", {page[ttid].Value()}); });

  // The trust-index sort link.
  step([&] {
    frame::Append(page[Qv_L_TRUST],
                  "<A href='/search/searchproduct.asp?typeid_2=" + page[ttid].Text() +
                      "&show=trust_score' class=S><font color=#666666>按Zuv<br>指数排序</font></A>");
  });

  // The rows of this list page.
  std::string body;
  if (!has_rows) {
    body += kEmptyCategory;
  } else {
    const std::string web_url = page[f::WebUrl].Text();
    step([&] { page[next_id_slot] = Variant(int32_t{1}); });
    step([&] { page[tmon] = Variant(int32_t{0}); });
    const int32_t rows = page[f::rowcount].as_long();
    // A row's table is some 2,500 bytes; the pager's frame follows.
    body.reserve(2600 * static_cast<size_t>(std::max(rows, 0)) + 4096);
    thread_local ado::ColumnIndexes row_columns(kRowColumnNames);
    std::span<const int32_t> columns;  // found at the first row (the set is the page's by then)
    for (int32_t shown = 0; shown < rows; ++shown) {
      // The end test and the move: once failures are passed over, a cursor failure ends the loop.
      if (!step.Test([&] { return !products->Eof(); }, /*on_failure=*/false)) break;
      step([&] {
        if (columns.empty()) columns = row_columns.Of(*products);
        const ProductRow r = ReadRow(*products, columns);
        Variant& color = page[icolor];
        const bool white = color.is_empty() || EqualsNumber(color, 0);
        Variant& slot = page[next_id_slot];
        Variant& online = page[tmon];
        PutRow(body, r, white, web_url, slot.Text(), online.Text());
        if (!r.tm.empty()) {
          ps::ArraySlot(page[messenger_ids], LongOf(slot)) = Variant(r.tm);
          slot = Variant(LongOf(slot) + 1);
          online = Variant(LongOf(online) + 1);
        }
        color = Variant(LongOf(color) + 1);
        if (LongOf(color) > 1) color = Variant(int32_t{0});
      });
      page[f::rowcount] = Variant(rows - shown - 1);
      if (!step([&] { products->MoveNext(); })) break;
    }
  }

  // The pager frame.
  Put(body,
      "<br><TABLE width=100% border=0 align=center cellPadding=1 cellSpacing=0 style='BORDER-TOP: #9C9A9C 1px "
      "solid;BORDER-Bottom: #9C9A9C 1px solid'><TBODY><TR><TD><TABLE cellSpacing=0 cellPadding=4 width=100% "
      "border=0><TBODY><TR><TD class=M noWrap align=middle>");
  if (has_rows) step([&] { body += ListPager(page); });
  Put(body, "</TD></TR></TBODY></TABLE></TD></TR></TBODY></TABLE>");
  step([&] {
    // frame::Append's join, without two copies of the rows: an empty field takes them as they are.
    Variant& field = page[Qv_L_BODY];
    std::string joined = field.Text();
    if (joined.empty())
      joined = std::move(body);
    else
      joined += body;
    field = Variant(std::move(joined));
  });

  // The messenger ids of the rows shown, for the presence script.
  if (has_rows) {
    step([&] {
      const int64_t slots = vb::CLng(page[next_id_slot]) - 1;
      std::string ids;
      for (int64_t slot = 1; slot <= slots; ++slot) {
        page[id_slot] = Variant(slot);
        ps::ArraySlot(page[strarray], slot) = ps::ArraySlot(page[messenger_ids], slot);
        ids += ps::ArraySlot(page[strarray], slot).Text() + ":";
      }
      frame::Append(page[Qv_TM_ONLINE], ids);
    });
  }

  // The category fields.
  step([&] { frame::Append(page[Qv_L_TITLE], page[rssort2].As<ado::Recordset>()->Get("typename_2").Text()); });
  step([&] {
    frame::Append(page[Qv_L_LINKID], page[sttid].Text() + "-" + page[tytid].Text() + "-" + page[ttid].Text());
  });
  step([&] { frame::Append(page[Qv_L_SEARID], page[ttid].Text()); });
  step([&] { frame::Append(page[Qv_L_LINKSORTID], page[sttid].Text()); });
  step([&] { frame::Append(page[Qv_L_LINKTYPEID], page[sttid].Text() + "-" + page[tytid].Text()); });
  step([&] { frame::Append(page[Qv_L_SORT], page[rssort1].As<ado::Recordset>()->Get("sort").Text()); });
  step([&] { frame::Append(page[Qv_L_TYPE], page[rssort].As<ado::Recordset>()->Get("typename").Text()); });

  // The category counts.
  step([&] { frame::Append(page[f::Qv_L_TOTALREC], "(" + labels::listcount_sale_html_2(page).Text() + ")"); });
  step([&] { frame::Append(page[Qv_L_TOTALPRO], "(" + labels::listcount_pro_html_2(page).Text() + ")"); });
  step([&] { frame::Append(page[Qv_L_TOTALCOR], "(" + labels::listcount_cor_html_2(page).Text() + ")"); });

  // Expansion and output.
  step([&] { page[f::rs].As<ado::Recordset>()->Close(); });
  step([&] { page[rssort].As<ado::Recordset>()->Close(); });
  step([&] { page[rssort1].As<ado::Recordset>()->Close(); });
  step([&] { page[rssort2].As<ado::Recordset>()->Close(); });
  step([&] { page[pencat] = labels::Yult_HtmlResult(page, page[pencat]); });
  step([&] { frame::Response().Write(page[pencat]); });

  // Closing.
  step([&] { Release(page); });
}

}  // namespace
}  // namespace qv::pages

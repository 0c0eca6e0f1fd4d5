// Class565, "\productshow\offerdetail\detail.asp": the public page of one approved product,
// rendered from the product-detail template (category trail, pictures, parameter table,
// description, company card, the member's other sell offers), or a redirect to the product's
// static copy when static pages are on. A dynamic view marks the product's html_pass.
#include <memory>
#include <optional>
#include <string>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "frame/static_pages.h"
#include "labels/escape.h"
#include "labels/html_sanitizer.h"
#include "labels/label_engine.h"
#include "labels/template_store.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"
#include "productshow/offerdetail/company_card.h"
#include "productshow/page_support.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;
namespace ps = productshow;
using ps::Put;

// Answers a request for one product by filling page fields and expanding the template once at the
// end. ProductDetail takes the request's ids, lets the static redirect go first, then finds the
// position, builds the category trail and reads the product joined with its member. The helpers
// each return or set one piece of markup, and they share state through the page: FindPosition
// replaces the requested ids with those of the record, and gsid must be set before OtherOffers
// queries by it. The rs field serves three record sets in turn, so each is closed before the next
// is opened. When no product or member row is found, the block returns without writing anything.
void ProductDetail(PageObject& page);

// These constants are the keys for page[...]. Each one is also listed in kClass565.fields, so a
// new field takes an entry in both places.
const frame::Field pencat{"pencat"};
const frame::Field currentPage{"currentPage"};
const frame::Field TopNew{"TopNew"};
const frame::Field MaxPerPage{"MaxPerPage"};
const frame::Field mpage{"mpage"};
const frame::Field ttid{"ttid"};
const frame::Field sortid{"sortid"};
const frame::Field type_id{"typeid"};  // `typeid` is a C++ keyword
const frame::Field typeid_2{"typeid_2"};
const frame::Field showname{"showname"};
const frame::Field gsid{"gsid"};
const frame::Field sorttype{"sorttype"};
const frame::Field rssorttype{"rssorttype"};
using frame::f::sql;
const frame::Field j{"j"};
const frame::Field Qv_L_SORT{"Qv_L_SORT"};
const frame::Field Qv_L_TYPE{"Qv_L_TYPE"};
const frame::Field Qv_TR_PIC{"Qv_TR_PIC"};
const frame::Field Qv_TR_COUNTINFO{"Qv_TR_COUNTINFO"};
const frame::Field Qv_TR_BC{"Qv_TR_BC"};
const frame::Field Qv_TR_INFOPICTURE{"Qv_TR_INFOPICTURE"};
const frame::Field Qv_TR_XG{"Qv_TR_XG"};
const frame::Field Qv_L_TRADEINFO{"Qv_L_TRADEINFO"};
const frame::Field Qv_L_TRADINFOID{"Qv_L_TRADINFOID"};
const frame::Field Qv_L_TRADESEAR{"Qv_L_TRADESEAR"};
const frame::Field search{"search"};

// The names given as plain strings in the field list, such as "totle" and "Qv_TM_H", include those
// whose constants are local to company_card.cpp. BuildCompanyCard works on this page, so its
// fields have to be declared here. The block table refers to ProductDetail, which is why that
// function is declared ahead of it.
const frame::PageClass kClass565{{
    .class_name = "Class565",
    .page_path = "\\productshow\\offerdetail\\detail.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, pencat, currentPage, TopNew, MaxPerPage,
                            mpage, ttid, sortid, type_id, typeid_2, showname, gsid, sorttype, rssorttype, f::rs,
                            sql, "totle", "c", "rsc", j, Qv_L_SORT, Qv_L_TYPE, Qv_TR_PIC, Qv_TR_COUNTINFO,
                            Qv_TR_BC, Qv_TR_INFOPICTURE, "Qv_TM_H", "Qv_TR_CORNAME", "Qv_TR_LIANXI",
                            "Qv_TM_ONLINE", "Qv_TR_CORCOUNT", Qv_TR_XG, Qv_L_TRADEINFO, Qv_L_TRADINFOID,
                            Qv_L_TRADESEAR, "Qv_TR_COPNAME", "TRADINFOID", search),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, ProductDetail}},  // static redirect, or the product page from its template
    .helpers =
        labels::Helpers(labels::TemplateHelpers(), frame::helpers::kChkrequest, frame::helpers::kFormatDate),
}};
QV_PAGE_CLASS(kClass565);

// All four ids must agree with the stored row. A correct product id under another category finds
// nothing, and neither does a product whose flag is not 1.
constexpr std::string_view kPositionQuery =
    "select id,sortid,typeid,Jysm,Cpbh,typeid_2,gsid,cpmc from productshow "
    "where sortid=? and typeid=? and typeid_2=? and id=? and flag=1 order by idate";
// For products without a third level. Only typeid is asked for; the sort above it comes from the
// join, not from the request.
constexpr std::string_view kTwoLevelQuery =
    "select Qv_Class_1.sortid,Qv_Class_1.sort,Qv_Class_2.typeid,Qv_Class_2.typename "
    "from Qv_Class_2 inner join Qv_Class_1 on Qv_Class_1.sortid=Qv_Class_2.sortid "
    "where Qv_Class_2.typeid=?";
// Starts from the third level and reaches both upper levels by joins, adding typeid_2 and
// typename_2 to the columns of the two-level query.
constexpr std::string_view kThreeLevelQuery =
    "select Qv_Class_1.sortid,Qv_Class_1.sort,Qv_Class_2.typeid,Qv_Class_2.typename,"
    "Qv_Class_3.typeid_2,Qv_Class_3.typename_2 "
    "from Qv_Class_3 inner join Qv_Class_2 on Qv_Class_2.typeid=Qv_Class_3.typeid "
    "inner join Qv_Class_1 on Qv_Class_1.sortid=Qv_Class_2.sortid "
    "where Qv_Class_3.typeid_2=?";
// The product's own id and flag are aliased, so `id` and `flag` of this row are the member's; its
// generation mark comes last, as `promark`, so that a product already marked is not written again.
constexpr std::string_view kProductQuery =
    "select productshow.id as proid,productshow.flag as proflag,productshow.gsid,"
    "productshow.sortid as prosortid,productshow.typeid as protypeid,productshow.Jysm,"
    "productshow.cpmc,productshow.Cpbh,productshow.cpgg,productshow.cpcd,productshow.xxsm,"
    "productshow.cpsb,productshow.Quantity,productshow.Packaging,productshow.Cpjg,"
    "productshow.idate,productshow.picture,productshow.picture_summ,productshow.picture,Qv_User.*,"
    "productshow.html_pass as promark "
    "from productshow inner join Qv_User on Qv_User.id=productshow.gsid "
    "where productshow.id=? and productshow.flag=1";
constexpr std::string_view kMarkUpdate = "update productshow set html_pass=1 where id=?";
// The aliases infosortid, infotypeid and infotypeid_2 are looked up by name in OfferColumns, so
// renaming one here means renaming it there too. They keep the offer's columns apart from those
// that Qv_User.* brings in.
constexpr std::string_view kOffersQuery =
    "select top 6 info.info_id,info.flag as infoflag,info.gsid,info.sortid as infosortid,"
    "info.typeid as infotypeid,info.typeid_2 as infotypeid_2,info.type,info.showname,info.content,"
    "info.period,info.dateandtime,info.picture,info.picture_summ,info.Specifications,info.Quantity,"
    "info.Packaging,info.PriceTerms,Qv_User.* "
    "from info inner join Qv_User on Qv_User.id=info.gsid "
    "where info.gsid=? and info.flag=1 and info.type='卖'";

// Shared by SmallPicture and the offers box for rows that have neither a thumbnail nor a picture.
constexpr std::string_view kNoPictureText = "<FONT class=C color=#cecfce>无图</FONT>";
// Continues an IMG tag after its file name, hence the leading space and the closing bracket. The
// longer side is set to 64 and the browser scales the other: 800 by 600 becomes 64 by 48.
// SmallPicture carries the same script in its own string.
constexpr std::string_view kThumbOnload =
    " onload=\"javascript:if(this.height>this.width){this.height=64}else{this.width=64}\" border=0>";
constexpr std::string_view kPointIcon =
    "<IMG height=19 src=../../images/icon_point.gif width=18 align=absMiddle border=0>";

// The position query; true when a product stands at the requested position.
bool FindPosition(PageObject& page, int32_t sort, int32_t type, int32_t type2, int32_t id) {
  // The parameters are bound by place, so their order must follow the question marks in
  // kPositionQuery. MaxPerPage, currentPage and TopNew have to be set before the call.
  auto rs =
      ps::OpenReadOnly(page, f::rs, kPositionQuery, {Variant(sort), Variant(type), Variant(type2), Variant(id)});
  bool found = false;
  if (!rs->Eof()) {
    // The page size has to be set before PageCount is read, because the count is derived from it.
    // With one matching row and a MaxPerPage of 1, mpage becomes 1.
    rs->SetPageSize(vb::CLng(page[MaxPerPage]));
    page[mpage] = Variant(rs->PageCount());
    if (!ps::IsBlank(page[TopNew])) {
      // TopNew counts back from the last page and replaces the position asked for by page. With an
      // mpage of 1, a TopNew of 1 gives position 0, which the range test below turns down.
      page[currentPage] = Variant(page[mpage].as_long() - vb::CDbl(page[TopNew]));
    }
    const double position = vb::CDbl(page[currentPage]);
    // Positions start at 1, so position 1 moves by 0 and stays on the first record.
    rs->Move(Variant((position - 1) * vb::CDbl(page[MaxPerPage])));
    // The move may have left the records, for instance at position 2 of 1. The columns are
    // therefore read only inside this range; otherwise found stays false.
    if (position >= 1 && position <= page[mpage].as_long()) {
      // From here the fields hold the record's own ids. The later queries use these, not the
      // values parsed from the request.
      page[ttid] = rs->Get("id");
      page[sortid] = rs->Get("sortid");
      page[type_id] = rs->Get("typeid");
      page[typeid_2] = rs->Get("typeid_2");
      // Passed through MemberText once here; ProductDetail later copies it unchanged into the
      // title field.
      page[showname] = Variant(ps::MemberText(rs->Get("cpmc").Text()));
      found = true;
    }
  }
  rs->Close();
  return found;
}

// The linked category trail.
void CategoryTrail(PageObject& page) {
  // A typeid_2 of 0 stands for a product filed directly under its second level. The three-level
  // query would find no row to start from.
  const bool two_levels = vb::Equals(page[typeid_2], Variant(int32_t{0}));
  page[sql] = Variant(two_levels ? kTwoLevelQuery : kThreeLevelQuery);
  // The key has to match the query chosen: typeid for the two-level form, typeid_2 for the
  // three-level one.
  auto rs = ps::OpenReadOnly(page, rssorttype, two_levels ? kTwoLevelQuery : kThreeLevelQuery,
                             {two_levels ? page[type_id].Value() : page[typeid_2].Value()});
  page[sorttype] = page[sql];
  const std::string sort_id = rs->Get("sortid").Text();
  // This local string hides the field constant type_id for the rest of the function, so
  // page[type_id] can only be used above this line.
  const std::string type_id = rs->Get("typeid").Text();
  // Links are written as template labels whose first argument is the depth. For sort 5, type 12
  // and third level 40 the labels are Qv_href(1,5,0,0,0), Qv_href(2,5,12,0,0) and
  // Qv_href(3,5,12,40,0).
  page[Qv_L_SORT] = Variant("<a href='/tradeinfo/trade/{Qv_href(1," + sort_id + ",0,0,0)}'>" +
                            rs->Get("sort").Text() + "</a>" + " <small>></small> ");
  std::string trail =
      "<a href='../trade/{Qv_href(2," + sort_id + "," + type_id + ",0,0)}'>" + rs->Get("typename").Text() + "</a>";
  if (!two_levels) {
    trail += " <small>></small> ";
    trail += "<a href='../offerlist/{Qv_href(3," + sort_id + "," + type_id + "," + rs->Get("typeid_2").Text() +
             ",0)}'>" + rs->Get("typename_2").Text() + "</a>";
  }
  page[Qv_L_TYPE] = Variant(trail);
  // Closed only after the last column has been taken, since the trail is built straight from the
  // open row.
  rs->Close();
}

// Prefers the stored thumbnail, then the full picture shrunk by the browser, then the placeholder
// text. Both links jump to the "zoom" anchor, which LargePicture writes when the product has a
// picture.
std::string SmallPicture(const ado::Recordset& row) {
  // An empty name means that there is nothing to show, and the next choice is tried.
  const std::string thumb = ps::PictureName(row.Get("picture_summ"));
  if (!thumb.empty()) return "<A class=s href=#zoom><IMG src=../../picture/" + thumb + " border=0></A>";
  const std::string picture = ps::PictureName(row.Get("picture"));
  if (!picture.empty()) {
    return "<A class=s href=#zoom><IMG src=../../picture/" + picture +
           " onload=\"javascript:if(this.height>this.width){this.height=64}else{this.width=64}\" border=0></A>";
  }
  return std::string(kNoPictureText);
}

std::string ParameterTable(const ado::Recordset& row) {
  struct Item {
    std::string_view column;
    std::string_view label;
  };
  // The order here is the order of the rows in the table. A new entry needs its column in
  // kProductQuery.
  static constexpr Item kItems[] = {
      {"cpgg", "产品型号："},           {"cpcd", "原 产 地："},      {"cpsb", "产品品牌："},
      {"Quantity", "产品数量："},       {"Packaging", "包装说明："}, {"Cpjg", "价格说明："},
      {"Cpbh", "价  &nbsp;&nbsp;格："},
  };
  std::string table;
  table.reserve(1024);
  Put(table, "<TABLE width=\"98%\" border=0 align=\"center\" cellPadding=3 cellSpacing=1 bgColor=#eaeaea>");
  for (const Item& item : kItems) {
    const std::string value = ps::MemberText(row.Get(item.column).Text());
    // An empty value drops the whole row, label included, so a product with only two values filled
    // gets two rows.
    if (value.empty()) continue;
    Put(table, "<TR><TD class=M align=right width=\"16%\" bgColor=#f9f9f9>", item.label,
        "</TD><TD class=C width=\"84%\" bgColor=#ffffff>", value);
    // Only this row carries a unit, taken from Jysm: "25" with "台" is shown as "25 元/台". Because
    // of the skip above, the unit doesn't appear without a value.
    if (item.column == "Cpbh") Put(table, " 元/", ps::MemberText(row.Get("Jysm").Text()));
    Put(table, "</TD></TR>");
  }
  Put(table, "</TABLE>");
  return table;
}

// Without a picture the result is still a table, only without rows, so the field never ends up
// empty.
std::string LargePicture(const ado::Recordset& row) {
  std::string html;
  Put(html, "<TABLE width=100% border=0 align=center cellPadding=0 cellSpacing=0><TBODY>");
  const std::string picture = ps::PictureName(row.Get("picture"));
  if (!picture.empty()) {
    // The anchor is the target of the small picture's link. The browser narrows an image wider
    // than 650 to that width and leaves smaller ones at their own size.
    Put(html,
        "<TR><TD align=center> <a name=zoom></a>"
        "<TABLE width=600 height=350 border=0 align=center cellPadding=0 cellSpacing=0 class=porductborder>"
        "<TBODY><TR><TD align=middle> <div align=center><IMG src=../../picture/",
        picture,
        " NAME=prodView onload=\"javascript:if(this.width>650){this.width=650;}\" border=0>"
        "</TD></TR></TBODY></TABLE></TD></TR>");
  }
  Put(html, "</TBODY></TABLE>");
  return html;
}

// The columns an offer of the member's other offers reads, found by name once for the set (a
// missing column raises as a read of it by name does, at the first offer).
struct OfferColumns {
  int32_t sort, type, type2, id, thumb, picture, when, showname;

  // Looks each column up by name in the open set, so it needs a set built from kOffersQuery. The
  // numbers hold only for that set.
  explicit OfferColumns(const ado::Recordset& offers) {
    auto at = [&](std::string_view column) { return offers.Fields(column)->Index(); };
    sort = at("infosortid");
    type = at("infotypeid");
    type2 = at("infotypeid_2");
    id = at("info_id");
    thumb = at("picture_summ");
    picture = at("picture");
    when = at("dateandtime");
    showname = at("showname");
  }
};

// Appends the detail label of one offer, for the folder "/tradeinfo/offerdetail/".
void PutOfferLabel(std::string& out, const ado::Recordset& offer, const OfferColumns& c) {
  // The arguments are depth 4, then sort, type, third level and offer id, for example
  // {Qv_href(4,5,12,0,77)}. The label contains no blank, so it can also stand in the unquoted
  // links.
  Put(out, "{Qv_href(4,", offer.Get(c.sort).Text(), ",", offer.Get(c.type).Text(), ",", offer.Get(c.type2).Text(),
      ",", offer.Get(c.id).Text(), ")}");
}

// The box of the member's other approved sell offers, up to six, two a row.
void OtherOffers(PageObject& page, bool paid_member, const std::string& member_url) {
  // The markup leaves the heading cell open on purpose: the links for a paid member, the message
  // for an empty set, or the tags that close the heading table follow inside it.
  std::string box;
  box.reserve(4096);
  Put(box, "<table width=98%  border=0 align=center cellpadding=0 cellspacing=0 class=prmcontentborder>"
           "<tr><td><TABLE width=100% border=0 align=center cellPadding=0 cellSpacing=0><TBODY>"
           "<TR><TD class=smallheader align=middle colSpan=2>&nbsp;该公司其他信息</TD></TR>"
           "<TR align=middle bgColor=#efefef><TD class=C bgColor=#efefef height=30>");
  if (paid_member) {
    // Here member_url is the bare url column, so the slash in front makes it a path on this site.
    // The variable of the same name in company_card.cpp already holds the full address.
    const std::string home = ps::UnquotedUrl("/" + member_url);
    Put(box, "<FONT color=#333333>该公司供求信息推荐 </FONT>", kPointIcon, "<A href=", home,
        " target=_blank>全部产品目录</A>&nbsp;&nbsp; ", kPointIcon, "<A href=", home,
        " target=_blank>全部供求信息</A>");
  }

  page[sql] = Variant(kOffersQuery);
  // Reuses the page's rs field and the gsid stored from the product row, so the product's record
  // set must have been released by now.
  auto offers = ps::OpenReadOnly(page, f::rs, kOffersQuery, {page[gsid].Value()});
  if (offers->Eof()) {
    Put(box, "<br><br><br><div align='center' class=s>该公司暂无其他供应信息</div>");
  } else {
    // Ends the heading table and starts a second one with its first row already open, which the
    // first offer's cells go into.
    Put(box, "</TD></TR></TBODY></TABLE>"
             "<TABLE width=100% height=85 border=0 cellPadding=5 cellSpacing=5 align=left><TBODY><TR>");
    // Counts offers from 1, so that the even ones are the second of a row.
    page[j] = Variant(int32_t{1});
    std::optional<OfferColumns> columns;
    std::string label;
    while (!offers->Eof()) {
      // Resolved at the first offer and then reused for the rest, so the names are searched once
      // for up to six offers and not at all for an empty set.
      if (!columns) columns.emplace(*offers);
      const OfferColumns& c = *columns;
      // Emptied for each offer, since PutOfferLabel appends; without this the links would carry
      // the labels of the earlier offers as well.
      label.clear();
      PutOfferLabel(label, *offers, c);
      Put(box, "<TD width=100 align=middle>"
               "<TABLE class=porductborder height=64 cellSpacing=0 cellPadding=0 width=64 border=0><TBODY><TR>"
               "<TD align=middle>");
      const std::string thumb = ps::PictureName(offers->Get(c.thumb));
      const std::string picture = ps::PictureName(offers->Get(c.picture));
      // The same choice as in SmallPicture, but the link leads to the offer's own page, and the
      // placeholder stands without a link.
      if (!thumb.empty()) {
        Put(box, "<A class=s href=/tradeinfo/offerdetail/", label, "><IMG src=../../picture/", thumb,
            " border=0> </A>");
      } else if (!picture.empty()) {
        Put(box, "<A class=s href=/tradeinfo/offerdetail/", label, "><IMG src=../../picture/", picture,
            kThumbOnload, " </A>");
      } else {
        Put(box, kNoPictureText);
      }
      Variant when = offers->Get(c.when);
      Variant style{int16_t{2}};
      Put(box, "</TD></TR></TBODY></TABLE></TD><TD class=cate><A class=M href='/tradeinfo/offerdetail/", label,
          "'><SPAN class=lh15>", ps::MemberText(offers->Get(c.showname).Text()),
          "</SPAN></a><BR><FONT color=#666666>", frame::FormatDate(page, when, style).Text(), "</FONT></TD>");
      // Starts a new table row after the second, fourth and sixth offer.
      if (page[j].as_long() % 2 == 0) Put(box, "</TR><tr>");
      page[j] = Variant(page[j].as_long() + 1);
      // The loop ends only through this move, so any early continue added above must advance the
      // set as well.
      offers->MoveNext();
    }
  }
  // Serves both branches: it closes whichever inner table is still open, the heading table for an
  // empty set or the offers table, and then the outer box.
  Put(box, "</TBODY></TABLE></td></tr></table>");
  offers->Close();
  page[Qv_TR_XG] = Variant(std::move(box));
}

void ProductDetail(PageObject& page) {
  // The ids of the request.
  const int32_t sort = frame::RequireNumericId(page, frame::Request()("sortid"));
  const int32_t type = frame::RequireNumericId(page, frame::Request()("typeid"));
  const int32_t type2 = frame::RequireNumericId(page, frame::Request()("typeid2"));
  const int32_t id = frame::RequireNumericId(page, frame::Request()("ttid"));
  // The parsed ids are stored before the position is looked up; FindPosition gets them as
  // arguments and overwrites the fields once a record is found.
  page[sortid] = Variant(sort);
  page[type_id] = Variant(type);
  page[typeid_2] = Variant(type2);
  page[ttid] = Variant(id);

  // The static copy, in this page's folder; nothing is read or written for it.
  frame::RedirectToStaticCopy(page, frame::StaticCaller::DetailPage, frame::StaticPageKind::Product,
                              {"sortid", "typeid", "typeid2", "ttid"});

  // The template.
  page[pencat] = labels::ReadTemplate(page, "productshow_detail");

  // The position.
  page[currentPage] = Variant(ps::RequestedPosition("page"));
  const Variant top_new = frame::Request()("TopNew");
  // Left out when blank, because FindPosition takes any value in TopNew as an order to replace the
  // requested position. The text is checked to be numeric before it is stored, as it is later
  // converted with CDbl.
  if (!ps::IsBlank(top_new)) {
    frame::RequireNumeric(page, top_new);
    page[TopNew] = top_new;
  }
  // One product per page, which makes the position and the page number the same thing.
  page[MaxPerPage] = Variant(int16_t{1});

  // The product at that position; none: nothing is written or marked.
  if (!FindPosition(page, sort, type, type2, id)) return;

  // The category trail.
  CategoryTrail(page);

  // The product with its member row.
  page[sql] = Variant(kProductQuery);
  auto row = ps::OpenReadOnly(page, f::rs, kProductQuery, {page[ttid].Value()});
  // The inner join yields no row when the product's gsid matches no member. Nothing has been
  // written or marked yet, so the view ends without output.
  if (row->Eof()) return;
  page[gsid] = row->Get("gsid");

  // The generation mark, before anything of the page is built. A product that already holds it
  // is left as it is: the update would write the same value again, and every write on a view
  // costs the other readers their caches (and PostgreSQL a dead row version).
  if (!frame::HoldsGenerationMark(row->Get("promark"))) {
    // Uses the record's own id and runs only once both the product and its member are known to
    // exist.
    ps::PageConnection(page)->Execute(kMarkUpdate, {page[ttid].Value()});
  }

  // Pictures, company card, description, parameters.
  page[Qv_TR_PIC] = Variant(SmallPicture(*row));
  // Passes the open row; the card reads the member's columns from its current record, so the row
  // must not be moved or closed before this returns.
  ps::BuildCompanyCard(page, *row);
  // The description is sanitized once for the process and kept: later views of the same text
  // take the kept result.
  page[Qv_TR_COUNTINFO] = Variant(labels::SanitizeHtmlKept(row->Get("xxsm").Text()));
  page[Qv_TR_BC] = Variant(ParameterTable(*row));
  page[Qv_TR_INFOPICTURE] = Variant(LargePicture(*row));

  // The member's other offers; the product's record set goes first.
  const bool paid_member = vb::Equals(row->Get("flag"), Variant(int32_t{1}));
  // The flag above and this url are copied out while the row is still open, because OtherOffers
  // needs both after it has been closed.
  const std::string member_url = row->Get("url").Text();
  row->Close();
  row.reset();
  // The local pointer and the page field both refer to the record set, so both are cleared before
  // OtherOffers opens its own through the same field.
  page[f::rs] = Variant::Nothing();
  OtherOffers(page, paid_member, member_url);

  // Title fields.
  page[Qv_L_TRADEINFO] = page[showname];
  page[Qv_L_TRADINFOID] = page[ttid];
  // Like the two fields above, this has to be set before the expansion, which works on the page as
  // it stands at that moment.
  page[Qv_L_TRADESEAR] = page[search];

  // Expansion and output.
  page[pencat] = labels::Yult_HtmlResult(page, page[pencat]);
  // The only write of this block. An error in any earlier step therefore leaves no half-finished
  // page behind.
  frame::Response().Write(page[pencat]);

  // Closing.
  page[f::rs] = Variant::Nothing();
  // The mark update runs on this same connection, so the close stays last. The record set field is
  // emptied first, and the connection field only after the close, since PageConnection still has
  // to find it.
  ps::PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();
}

}  // namespace
}  // namespace qv::pages

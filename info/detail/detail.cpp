// Class394, "\info\detail\detail.asp": the public page of one news item, rendered from the
// info_detail template (body, headline, date, source, category link), or a redirect to the
// item's static copy typeid-ttid.<extension> when static pages are on. Every dynamic view that
// finds the item and its category marks the item's static page as produced (html_pass = 1).
// The item's body is the news administration's stored HTML and is written as stored.
#include <memory>
#include <string>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "frame/static_pages.h"
#include "info/news_support.h"
#include "labels/label_engine.h"
#include "labels/template_store.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void NewsDetail(PageObject& page);

const frame::Field pencat{"pencat"};
const frame::Field currentPage{"currentPage"};
const frame::Field TopNew{"TopNew"};
const frame::Field MaxPerPage{"MaxPerPage"};
const frame::Field mpage{"mpage"};
const frame::Field ttid{"ttid"};
const frame::Field type_id{"typeid"};  // `typeid` is a C++ keyword
const frame::Field Qv_L_BODY{"Qv_L_BODY"};
const frame::Field sqltype{"sqltype"};
const frame::Field rstype{"rstype"};
const frame::Field Qv_L_TYPE{"Qv_L_TYPE"};
const frame::Field newsid{"newsid"};
const frame::Field Qv_L_TITLE{"Qv_L_TITLE"};
const frame::Field Qv_L_DATE{"Qv_L_DATE"};
const frame::Field Qv_L_TTID{"Qv_L_TTID"};
const frame::Field Qv_L_NFORM{"Qv_L_NFORM"};
const frame::Field Qv_L_TYPID{"Qv_L_TYPID"};
const frame::Field Qv_L_PL{"Qv_L_PL"};
const frame::Field news_com{"news_com"};

const frame::PageClass kClass394{{
    .class_name = "Class394",
    .page_path = "\\info\\detail\\detail.asp",
    .fields = frame::Fields(frame::kPrologueFields, f::rs, pencat, currentPage, TopNew, MaxPerPage, mpage, ttid,
                            type_id, Qv_L_BODY, sqltype, rstype, Qv_L_TYPE, newsid, Qv_L_TITLE, Qv_L_DATE,
                            Qv_L_TTID, Qv_L_NFORM, Qv_L_TYPID, Qv_L_PL, frame::kCounterFields, news_com),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, NewsDetail}},  // static redirect, or the item from its template
    .helpers =
        labels::Helpers(labels::TemplateHelpers(), frame::helpers::kChkrequest, frame::helpers::kFormatDate),
}};
QV_PAGE_CLASS(kClass394);

// The item at the asked position; both ids bound, an absent one as NULL (no row).
constexpr std::string_view kItemQuery = "select * from news where newsid=? and typeid=? order by dateandtime";
constexpr std::string_view kCategoryQuery = "select * from newstype where typeid=";
constexpr std::string_view kMarkUpdate = "update news set htmL_pass=1 where newsid=?";
// Category 0 is the general category, which has no newstype row.
constexpr std::string_view kGeneralCategory = "所有咨讯信息";

// The content block up to the item's body: a right-aligned advertisement picture. The closing
// IFRAME tag without an opening one is part of the page as the templates expect it.
constexpr std::string_view kBodyHead = "<table width=\"100%\" border=\"0\" cellspacing=\"0\">\r\n"
                                       "        <tr>\r\n"
                                       "          <td colspan=\"2\" align=\"left\" class=\"lh15\">\r\n"
                                       "<table border=0 cellspacing=0 cellpadding=0 align=right>\r\n"
                                       "<tr>\r\n"
                                       "<td><img src='/ad/images/morvi.jpg' width=320 height=242>\r\n"
                                       "\r\n"
                                       "</IFRAME></td>\r\n"
                                       "</tr>\r\n"
                                       "</table>\r\n";
constexpr std::string_view kBodyTail = "\r\n"
                                       "          </td>\r\n"
                                       "        </tr>\r\n"
                                       "          </table>\r\n";

// An id read from a row, as the number a statement is built from; a row id that was never read
// (or is NULL) gives no statement.
std::string RowNumber(const Variant& v) {
  const Variant x = v.Value();
  if (x.is_empty() || x.is_null()) throw vb::ScriptError(vb::err::kTypeMismatch);
  return std::to_string(vb::CLng(x));
}

void NewsDetail(PageObject& page) {
  web::Response& response = frame::Response();

  // The ids; a malformed one is refused before anything else.
  const Variant item_id = frame::WholeIdIfGiven(frame::Request()("ttid"), frame::WholeForm::Signed);
  const Variant category_id = frame::WholeIdIfGiven(frame::Request()("typeid"), frame::WholeForm::Signed);

  // The static copy, in this page's folder; nothing is read or written for it.
  frame::RedirectToStaticCopy(page, frame::StaticCaller::DetailPage, frame::StaticPageKind::NewsItem,
                              {"typeid", "ttid"});

  // The template.
  page[pencat] = labels::ReadTemplate(page, "info_detail", &f::rs);

  // The position asked for.
  page[currentPage] = Variant(news::RequestedPosition("page"));

  // "TopNew" counts the position back from the last one.
  const Variant top_new = frame::Request()("TopNew");
  if (!top_new.Text().empty()) {
    frame::RequireNumeric(page, top_new);
    page[TopNew] = top_new;
  }

  // One row per position.
  page[MaxPerPage] = Variant(int16_t{1});

  // The item.
  auto item = news::OpenReadOnly(page, f::rs, kItemQuery, {item_id, category_id});

  // The position; only position 1 stands on the item.
  if (!item->Eof()) {
    item->SetPageSize(page[MaxPerPage]);
    page[mpage] = Variant(item->PageCount());
    if (!page[TopNew].is_empty()) {
      page[currentPage] = Variant(vb::CDbl(page[mpage]) - vb::CDbl(page[TopNew]));
    }
    item->Move(Variant(vb::CDbl(page[MaxPerPage]) * (vb::CDbl(page[currentPage]) - 1)));
    if (vb::Compare(page[mpage], page[currentPage]) != vb::CompareResult::Less) {
      page[ttid] = item->Get("newsid");
      page[type_id] = item->Get("typeid");
    }
  }

  // The content block; without a current row the read of the body fails here.
  news::Append(page[Qv_L_BODY], kBodyHead);
  news::Append(page[Qv_L_BODY], item->Get("content").Text() + std::string(kBodyTail));

  // The category: the general one by name, any other as a link to its list.
  page[sqltype] = Variant(std::string(kCategoryQuery) + RowNumber(page[type_id]));
  std::shared_ptr<ado::Recordset> category = news::PageConnection(page)->Execute(page[sqltype].Text());
  page[rstype] = Variant(category);
  if (page[type_id].Text() == "0") {
    news::Append(page[Qv_L_TYPE], kGeneralCategory);
  } else {
    news::Append(page[Qv_L_TYPE], "<a href='../community/{Qv_href(2,0," + category->Get("typeid").Text() +
                                      ",0,0)}'>" + category->Get("type").Text() + "资讯</a>");
  }
  category->Close();

  // The mark: the item's page has been produced. An item that already holds it is left as it is:
  // the update would write the same value again, and every write on a view costs the other
  // readers their caches (and PostgreSQL a dead row version).
  if (!frame::HoldsGenerationMark(item->Get("html_pass"))) {
    news::PageConnection(page)->Execute(kMarkUpdate, {page[ttid].Value()});
  }

  // Title fields, expansion and output.
  if (vb::Compare(page[mpage], page[currentPage]) != vb::CompareResult::Less) {
    page[newsid] = page[ttid];
    news::Append(page[Qv_L_TITLE], item->Get("title").Text());
    news::Append(page[Qv_L_DATE], item->Get("dateandtime").Text());
    news::Append(page[Qv_L_TTID], page[ttid].Text());
    news::Append(page[Qv_L_NFORM], item->Get("nform").Text());
    news::Append(page[Qv_L_TYPID], page[type_id].Text());
    news::Append(page[Qv_L_PL], page[news_com].Text());
    page[pencat] = labels::Yult_HtmlResult(page, page[pencat]);
    response.Write(page[pencat]);
  }

  // Closing.
  page[f::rs] = Variant::Nothing();
  news::CloseConnection(page);
}

}  // namespace
}  // namespace qv::pages

// Class14, "\admin\ad\Advertisement.asp": the preview of one advertisement through the site's
// ad server page, addressed by the advertisement number "adid" of the query string.
#include <string>

#include "admin/ad/ad_record.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void ReadNumber(PageObject& page);
void WritePreview(PageObject& page);

const frame::PageClass kClass14{{
    .class_name = "Class14",
    .page_path = "\\admin\\ad\\Advertisement.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "adid"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class14")},  // login and code 113
               {6, ReadNumber},
               {7, WritePreview},
               {9, frame::SiteFooter}},
    .helpers = {frame::helpers::kFormatDate},
}};
QV_PAGE_CLASS(kClass14);

const frame::Field adid{"adid"};

// Velmarto6: "adid" of the query string as the request gives it; nothing is tested here.
void ReadNumber(PageObject& page) {
  frame::resume_next([&] { page[adid] = frame::Request().QueryString().Item("adid"); });
}

// Velmarto7: the script element that loads the advertisement; the value reaches its source
// only URL-encoded, so it stays one quoted attribute whatever it holds.
void WritePreview(PageObject& page) {
  frame::Write("<script language='javascript' src='" + page[f::Web_url].Text() +
               "ad/ad.asp?adid=" + frame::Server().URLEncode(page[adid].Text()) + "'>");
  frame::Write("</script>");
}

}  // namespace
}  // namespace qv::pages

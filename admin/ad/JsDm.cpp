// Class20, "\admin\ad\JsDm.asp": the name of one advertisement, chosen by its number "adid",
// and the two snippets that place it in a page template: the call of the ad server page and
// the advertisement's own script file. Both name the site by the label "{Qv_Web_Url}", which
// the template's label engine expands; this page writes it as it stands. The name is written as
// text wherever it appears (escaped for HTML); the snippets carry only the number.
#include <memory>
#include <string>

#include "admin/ad/ad_record.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void OpenName(PageObject& page);
void WriteName(PageObject& page);
void WriteServerSnippet(PageObject& page);
void WriteFileSnippet(PageObject& page);
void CloseAll(PageObject& page);

const frame::PageClass kClass20{{
    .class_name = "Class20",
    .page_path = "\\admin\\ad\\JsDm.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "adid", "sql", "rs"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class20")},  // login and code 113
               {6, OpenName},
               {7, WriteName},
               {8, WriteServerSnippet},
               {9, WriteName},
               {10, WriteName},
               {11, WriteFileSnippet},
               {12, WriteName},
               {13, CloseAll},
               {15, frame::SiteFooter}},
    .helpers = {frame::helpers::kFormatDate},
}};
QV_PAGE_CLASS(kClass20);

const frame::Field adid{"adid"};
using frame::f::sql;

constexpr std::string_view kNameQuery = "select Name from Qv_ad where ADID=?";

// Velmarto6: the number from the query string (a form field or cookie does not count), then
// the name query, whose failures are passed over.
void OpenName(PageObject& page) {
  Variant requested;
  frame::resume_next([&] { requested = frame::Request().QueryString().Item("adid"); });
  const int32_t number = frame::RequireWholeId(requested, frame::WholeForm::Blanks);
  page[adid] = Variant(number);
  auto name = std::make_shared<ado::Recordset>();
  frame::resume_next([&] { page[f::rs] = Variant(vb::ObjectRef(name)); });
  frame::resume_next([&] { page[sql] = Variant(kNameQuery); });
  frame::resume_next([&] {
    name->Open(kNameQuery, frame::PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly, {Variant(number)});
  });
}

// Velmarto7, 9, 10 and 12: the advertisement's name, escaped: it is stored as posted.
void WriteName(PageObject& page) {
  frame::Write(frame::Server().HTMLEncode(page[f::rs].As<ado::Recordset>()->Get("Name").Text()));
}

std::string NumberText(PageObject& page) { return std::to_string(vb::CLng(page[adid])); }

void WriteServerSnippet(PageObject& page) {
  frame::Write("<script src='{Qv_Web_Url}ad/ad.asp?adid=" + NumberText(page) + "'></script>");
}

void WriteFileSnippet(PageObject& page) {
  frame::Write("<script src='{Qv_Web_Url}ad/Js/" + NumberText(page) + ".js'></script>");
}

// Velmarto13: closes and releases the record set, then the connection.
void CloseAll(PageObject& page) {
  page[f::rs].As<ado::Recordset>()->Close();
  page[f::rs] = Variant::Nothing();
  frame::PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();
}

}  // namespace
}  // namespace qv::pages

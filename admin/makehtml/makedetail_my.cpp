// Class188, "\admin\makehtml\makedetail_my.asp": how far static-page generation has come. For
// each of nine kinds of content it counts the rows whose copy has been written (html_pass 1) and
// the rows still without one (html_pass 0), and writes the bare figures where the host page
// calls its figure blocks (the second figure twice). The page only reads.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "admin/makehtml/console_page.h"
#include "frame/page_values.h"
#include "platform/ado/ado.h"
#include "platform/vb/script_error.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using vb::Variant;

// One kind: its six fields (record set, statement, figure; with copy, then without) and its
// two statements.
struct CountedKind {
  std::string_view rs1, sql1, figure1, rs2, sql2, figure2;
  std::string_view with_copy, without_copy;
};

constexpr CountedKind kKinds[] = {
    {"rss", "sql", "xx", "rssx", "sqlx", "xy", "select * from info where html_pass=1 and flag=1 and type='卖'",
     "select * from info where html_pass=0 and flag=1 and type='卖'"},
    {"rss2", "sql2", "xx2", "rssx2", "sqlx2", "xy2",
     "select * from info where html_pass=1 and flag=1 and type='买'",
     "select * from info where html_pass=0 and flag=1 and type='买'"},
    {"rssp", "sqlp", "pxp", "rssp2", "sqlp2", "py2", "select * from productshow where html_pass=1 and flag=1",
     "select * from productshow where html_pass=0 and flag=1"},
    {"rssz", "sqlz", "zxz", "rssz2", "sqlz2", "zy2", "select * from vipinfo where html_pass=1",
     "select * from vipinfo where html_pass=0"},
    {"rssc", "sqlc", "cxc", "rssc2", "sqlc2", "cy2",
     "select * from Qv_User where html_pass=1 and flag=0 and cflag=1",
     "select * from Qv_User where html_pass=0 and flag=0 and cflag=1"},
    {"rsszh", "sqlzh", "zhxzh", "rsszh2", "sqlzh2", "zhy2", "select * from expo where sh=1 and html_pass=1",
     "select * from expo where sh=1 and html_pass=0"},
    {"rsszx", "sqlzx", "zxxzx", "rsszx2", "sqlzx2", "zxy2", "select * from expoinfo where html_pass=1",
     "select * from expoinfo where html_pass=0"},
    {"rssn", "sqln", "nxn", "rssn2", "sqln2", "ny2", "select * from news where html_pass=1",
     "select * from news where html_pass=0"},
    {"rsshelp", "sqlhelp", "cxhelp", "rsshelp2", "sqlhelp2", "helpy2", "select * from help where html_pass=1",
     "select * from help where html_pass=0"},
};

// A statement that fails leaves its record set closed, whether it fails when the set opens or
// when its rows are counted (the data layer counts a keyset set only when asked).
void CountInto(frame::PageObject& page, std::string_view rs_field, std::string_view sql_field,
               std::string_view figure_field, std::string_view statement) {
  auto rs = std::make_shared<ado::Recordset>();
  page.field(rs_field) = Variant(vb::ObjectRef(rs));
  page.field(sql_field) = Variant(statement);
  rs->Open(statement, frame::PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly);
  int32_t count = 0;
  try {
    count = rs->RecordCount();
  } catch (...) {
    rs->Close();
    throw;
  }
  page.field(figure_field) = Variant(count);
}

// A set that is not open (its statement failed) cannot be closed: the close block stops there,
// leaving that set and everything after it as it is.
void CloseField(frame::PageObject& page, std::string_view rs_field) {
  const std::shared_ptr<ado::Recordset> rs = page.field(rs_field).As<ado::Recordset>();
  if (rs->State() != ado::adStateOpen)
    throw vb::ScriptError(ado::err::kObjectClosed, "Operation is not allowed when the object is closed.");
  rs->Close();
  page.field(rs_field) = Variant::Nothing();
}

// Writes a figure as it stands: its digits, or nothing when its count failed.
frame::BlockFn WriteFigure(std::string_view figure) {
  return [figure](frame::PageObject& page) { frame::Response().Write(page.field(figure)); };
}

std::vector<std::string> KindFields() {
  std::vector<std::string> names;
  for (const CountedKind& k : kKinds) {
    for (std::string_view n : {k.rs1, k.sql1, k.figure1, k.rs2, k.sql2, k.figure2}) names.emplace_back(n);
  }
  return names;
}

frame::PageClassSpec Spec() {
  frame::PageClassSpec spec = ConsolePage("Class188", "\\admin\\makehtml\\makedetail_my.asp");
  for (std::string& name : KindFields()) spec.fields.push_back(std::move(name));
  spec.blocks.pop_back();  // the shells' footer block; this page's footer follows the kinds
  int n = 5;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const CountedKind& kind = kKinds[k];
    const bool last = k + 1 == std::size(kKinds);
    spec.blocks.push_back({n++, [&kind](frame::PageObject& page) {
                             CountInto(page, kind.rs1, kind.sql1, kind.figure1, kind.with_copy);
                             CountInto(page, kind.rs2, kind.sql2, kind.figure2, kind.without_copy);
                           }});
    spec.blocks.push_back({n++, WriteFigure(kind.figure1)});
    spec.blocks.push_back({n++, WriteFigure(kind.figure2)});
    spec.blocks.push_back({n++, WriteFigure(kind.figure2)});  // the second figure is written twice
    spec.blocks.push_back({n++, [&kind, last](frame::PageObject& page) {
                             CloseField(page, kind.rs1);
                             CloseField(page, kind.rs2);
                             if (last) {
                               frame::PageConnection(page)->Close();
                               page.field("conn") = Variant::Nothing();
                             }
                           }});
  }
  spec.blocks.push_back({51, frame::SiteFooter});
  return spec;
}

const frame::PageClass kClass188{Spec()};
QV_PAGE_CLASS(kClass188);

}  // namespace
}  // namespace qv::pages

// Class259, "\admin\admin_spacesee.asp": the disk-space page. For each of a fixed list of site
// folders it writes the length of a usage bar (the folder's share of the whole site, the site
// measuring 350) and the folder's size, then the size of the whole site.
// Sizes are whole byte counts held in 64 bits; a helper writes its output in one piece, so a
// failure never leaves half a size text in the page.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "admin/maintenance_site.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "platform/fso/fso.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;

constexpr std::string_view kSpaceFolders[] = {
    "../bizrepic",    "../UploadFile",  "../picture", "../tradeinfo", "../seller",
    "../corporation", "../productshow", "../vipinfo", "../service",   "../info",
    "../help",        "../company",     "../image",   "../images",    "../member",
};

constexpr double kBarScale = 350;

// The size of the folder at `site_path` (the site's root for "\"), from a new file-system object.
int64_t FolderSize(std::string_view site_path) {
  vb::ObjectRef obj = frame::Server().CreateObject("scripting.filesystemobject");
  auto fsys = std::dynamic_pointer_cast<fso::FileSystemObject>(obj);
  if (!fsys) throw vb::ScriptError(429);  // ActiveX component can't create object
  return fsys->GetFolder(frame::Server().MapPath(site_path))->Size();
}

// "<font face=verdana>", the size text of `bytes` (none when it was not measured) and "</font>".
std::string SizeText(std::optional<int64_t> bytes) {
  std::string number = bytes ? std::to_string(*bytes) : "";
  std::string unit = "&nbsp;Byte";
  if (bytes && *bytes > 1024) {
    const int64_t kb = *bytes / 1024;
    number = std::to_string(kb);
    unit = "&nbsp;KB";
    if (kb > 1024) {
      const double mb = static_cast<double>(kb) / 1024;
      number = vb::FormatNumber(Variant(mb), 2);
      unit = "&nbsp;MB";
      if (mb > 1024) {
        number = vb::FormatNumber(Variant(mb / 1024), 2);
        unit = "&nbsp;GB";
      }
    }
  }
  return "<font face=verdana>" + number + unit + "</font>";
}

void ShowSpaceInfo(PageObject&, const Variant& drvpath) {
  const std::string text = SizeText(FolderSize(drvpath.Value().Text()));
  frame::Write(text);
}

void Showspecialspaceinfo(PageObject&, const Variant& method) {
  std::optional<int64_t> bytes;
  if (method.Value().Text() == "All") bytes = FolderSize("\\");
  frame::Write(SizeText(bytes));
}

void Drawbar(PageObject&, const Variant& drvpath, Variant& result) {
  const int64_t site = FolderSize("\\");
  const int64_t folder = FolderSize(drvpath.Value().Text());
  if (site == 0) throw vb::ScriptError(vb::err::kDivisionByZero);
  const double length = static_cast<double>(folder) / static_cast<double>(site) * kBarScale;
  result = Variant(vb::CInt(Variant(length)));
}

// The bar block of a folder: its bar length in digits, nothing when it could not be measured.
frame::BlockFn BarBlock(std::string_view folder) {
  return [folder](PageObject& page) {
    const Variant length = page.CallHelper("Drawbar", {Variant(folder)});
    frame::Response().Write(length);
  };
}

// The size block of a folder: its size text and a line break.
frame::BlockFn SizeBlock(std::string_view folder) {
  return [folder](PageObject& page) {
    page.CallHelper("ShowSpaceInfo", {Variant(folder)});
    frame::Write("\r\n");
  };
}

void TotalBlock(PageObject& page) {
  page.CallHelper("Showspecialspaceinfo", {Variant("All")});
  frame::Write("\r\n");
}

std::vector<frame::Block> Blocks() {
  std::vector<frame::Block> blocks = {{1, frame::GuardedPagePrologue},
                                      {2, frame::EmptyBlock},
                                      {3, frame::AdminAccessCheckFor("Class259")}};  // login, code 141
  int n = 4;
  for (std::string_view folder : kSpaceFolders) {
    blocks.push_back({n++, BarBlock(folder)});
    blocks.push_back({n++, SizeBlock(folder)});
  }
  blocks.push_back({34, TotalBlock});
  blocks.push_back({36, frame::SiteFooter});
  return blocks;
}

const frame::PageClass kClass259{{
    .class_name = "Class259",
    .page_path = "\\admin\\admin_spacesee.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields),
    .blocks = Blocks(),
    .helpers = {{"ShowSpaceInfo",
                 {"drvpath"},
                 [](PageObject& p, frame::HelperArgs& a, Variant&) { ShowSpaceInfo(p, a[0]); }},
                {"Showspecialspaceinfo",
                 {"method"},
                 [](PageObject& p, frame::HelperArgs& a, Variant&) { Showspecialspaceinfo(p, a[0]); }},
                {"Drawbar",
                 {"drvpath"},
                 [](PageObject& p, frame::HelperArgs& a, Variant& r) { Drawbar(p, a[0], r); }}},
}};
QV_PAGE_CLASS(kClass259);

}  // namespace

std::span<const std::string_view> SpaceFolders() { return kSpaceFolders; }

}  // namespace qv::pages

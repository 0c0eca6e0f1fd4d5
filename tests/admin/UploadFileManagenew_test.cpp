// Page tests of the uploaded-file manager (Class270, /admin/UploadFileManagenew.asp) on real
// files under the harness's temporary site root: root selection and its codes, the path test
// (also through symbolic links), the listing's markup, icons and colours, the size texts, and
// the two-step delete with its POST token and return page, on both engines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "frame/page_object.h"
#include "platform/vb/variant.h"
#include "platform/web/web.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

namespace fs = std::filesystem;
using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kPage = "Quelvarin.Class270";
constexpr std::string_view kNotFound = "找不到文件夹！可能是配置有误！";
constexpr std::string_view kRefusedFile = "非法连接和本文件不允许删除！";
// The listing of root 1, and the fallback return page: the delete tests expect a redirect here
// when the request has no Referer or one that is refused. Another root needs its own id in the
// address, so the test with root 2 spells it out.
constexpr std::string_view kListing = "/admin/UploadFileManagenew.asp?action=viewfolder&id=1";

// The parameter is the engine a test's harnesses are built with, so the same expected bytes must
// hold on both.
class FileManagerTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// A file under the site root with `size` bytes, last changed 2008-07-05 10:30:00 local time.
void MakeFile(PageHarness& h, const std::string& site_path, size_t size = 0) {
  // The leading slash has to go: joining a path with an absolute one discards the left side, and
  // the file would land outside the temporary root. site_path must therefore start with "/", and
  // an empty one makes substr throw.
  const fs::path p = h.SiteRoot() / site_path.substr(1);
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement. A stream
  // still open when the time is set below could write later and move the time to now.
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so 108 and 6 mean July 2008. With tm_isdst at -1,
  // mktime works out daylight saving itself, and 10:30 stays 10:30 local time in any zone.
  tm.tm_year = 108, tm.tm_mon = 6, tm.tm_mday = 5, tm.tm_hour = 10, tm.tm_min = 30, tm.tm_isdst = -1;
  // The first entry is the access time, the second the modification time that the listing shows.
  const timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Gives a folder the same fixed time as MakeFile gives a file. Creating an entry in a folder
// changes its time, so a test that checks the time must call this after filling the folder.
// Parents created on the way keep the current time.
void MakeFolder(PageHarness& h, const std::string& site_path) {
  fs::create_directories(h.SiteRoot() / site_path.substr(1));
  std::tm tm{};
  tm.tm_year = 108, tm.tm_mon = 6, tm.tm_mday = 5, tm.tm_hour = 10, tm.tm_min = 30, tm.tm_isdst = -1;
  const timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  const fs::path p = h.SiteRoot() / site_path.substr(1);
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

bool Exists(PageHarness& h, const std::string& site_path) {
  // symlink_status looks at the link itself, so a link counts as existing even when its target is
  // gone. The test of links out of the root relies on this to see that the link was not removed.
  return fs::exists(fs::symlink_status(h.SiteRoot() / site_path.substr(1)));
}

// Runs the page as a host does, up to the manager's own block, and returns what it wrote.
std::string RunManager(PageHarness& h) {
  h.Create(kPage);
  // A request stopped in blocks 1 to 5 gives the same empty string as a block 6 that writes
  // nothing, so a test expecting "" should check Location too.
  if (h.RunBlocks(1, 5).aborted) return "";
  return h.RunBlockText(6);
}

std::string Session(std::string_view key) { return frame::Session().Get(key).Text(); }

// The listing starts with exactly these bytes, line ends included. Tests use it as the head of a
// whole expected page, and as a prefix that tells a listing from a delete page or a refusal.
const std::string kHeader =
    "\r\n"
    "      <table width=\"720\" border=\"0\" align=\"center\" cellpadding=\"2\" cellspacing=\"1\" bgcolor=\"#000000\" class=\"border\">\r\n"
    "        <tr bgcolor=\"A4B6D7\" class=\"title\"> \r\n"
    "          <td width=\"258\" height=\"25\" align=\"center\">文件名</td>\r\n"
    "          <td width=\"84\" height=\"20\" align=\"center\">文件大小</td>\r\n"
    "          <td width=\"134\" height=\"20\" align=\"center\">文件类型</td>\r\n"
    "          <td width=\"119\" height=\"20\" align=\"center\">最后修改时间</td>\r\n"
    "          <td width=\"43\" height=\"20\" align=\"center\">操作</td>\r\n"
    "        </tr>\r\n";

// ---- Root selection and the path test ------------------------------------------------------------

TEST_P(FileManagerTest, OnlyAnExactRootIdOpensARootAndOnlyWithItsCode) {
  // In a query both "+1" and "%201" decode to a blank followed by 1. Like "01", they would pass a
  // numeric comparison with 1, so the root must be chosen by comparing text.
  for (std::string id : {"", "12", "01", "+1", "%201"}) {
    SCOPED_TRACE(id);
    PageHarness h(GetParam());
    // Code 36 opens root 1 in the tests below, so the refusal here comes from the id and not from
    // the login.
    h.Query("id=" + id).AdminLogin("admin", {"36", "141"});
    EXPECT_EQ(RunManager(h), kNotFound);
    // A bad id ends the request, whereas a bad path under a valid root, tested below, writes the
    // same text and lets the page go on.
    EXPECT_TRUE(h.Ended());
    EXPECT_TRUE(Session("foldername").empty());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  PageHarness h(GetParam());
  // 1410 contains 141 and 14 is its beginning, but neither equals it. Looking for a code inside a
  // longer text would let one of them through.
  h.Query("id=0").AdminLogin("admin", {"1410", "14"});
  EXPECT_EQ(RunManager(h), "");
  EXPECT_EQ(h.Location(), "err.asp");
}

TEST_P(FileManagerTest, ComposesThePathsOfTheChosenRoot) {
  PageHarness h(GetParam());
  MakeFolder(h, "/corporation");
  h.Query("id=3").AdminLogin("admin", {"18"});
  RunManager(h);
  EXPECT_EQ(h.FieldValue("sPath").Text(), "/corporation");
  // Without a path parameter csPath stays empty, and sFile and sFolder are just sPath with a slash
  // added.
  EXPECT_EQ(h.FieldValue("csPath").Text(), "");
  EXPECT_EQ(h.FieldValue("sFile").Text(), "/corporation/");
  EXPECT_EQ(h.FieldValue("sFolder").Text(), "/corporation/");
  EXPECT_EQ(Session("foldername"), "/corporation");
  EXPECT_EQ(h.FieldValue("errornum").Text(), "0");

  PageHarness nested(GetParam());
  // The folder must exist, because listing a folder that is not there writes a log line and the
  // check for an empty log would fail.
  MakeFolder(nested, "/UploadFile/infouppic/2008/05");
  nested.Query("id=8&path=2008/05").AdminLogin("admin", {"66"});
  RunManager(nested);
  EXPECT_EQ(nested.FieldValue("sPath").Text(), "/UploadFile/infouppic/2008/05");
  // The path is joined to the root with a slash. csPath carries a trailing slash, ready for a name
  // to follow, and csPath1 is the same path without it.
  EXPECT_EQ(nested.FieldValue("csPath").Text(), "2008/05/");
  EXPECT_EQ(nested.FieldValue("csPath1").Text(), "2008/05");
  EXPECT_TRUE(nested.ErrorLog().empty());
}

// Every way out of the root is refused with the same text; nothing is listed or remembered.
TEST_P(FileManagerTest, PathsThatLeaveTheRootAreRefused) {
  // %5C decodes to a backslash, so "..\x" and "\x" are tried beside the slash forms, and "c:x" is
  // the drive form. "sub/x.jpg" stays inside the root but is refused too: file must be a bare
  // name, with its folder given in path. The folder parameter is checked even when no action uses
  // it.
  const std::string refused[] = {
      "path=../admin",
      "path=a/../b",
      "path=..%5Cx",
      "path=/x",
      "path=%5Cx",
      "path=c:x",
      "action=deletefile&file=../x.asp",
      "action=deletefile&file=sub/x.jpg",
      "action=deletefile&file=C:x.jpg",
      "action=deletefile&file=..",
      "folder=../x",
      "path=out",  // out: a link to another root
  };
  for (const std::string& q : refused) {
    SCOPED_TRACE(q);
    PageHarness h(GetParam());
    MakeFolder(h, "/tradeinfo/a");
    MakeFolder(h, "/seller");
    // The text "out" has nothing suspicious in it and its target is still inside the site, so
    // comparing the resolved path with the chosen root is what catches it. /tradeinfo must already
    // exist for the link to be made.
    fs::create_directory_symlink(h.SiteRoot() / "seller", h.SiteRoot() / "tradeinfo" / "out");
    // The seeded value shows that a refused request leaves the session alone; with an empty
    // session, a value that was cleared would look the same.
    h.Query("id=1&" + q).AdminLogin("admin", {"36"}).SessionValue("foldername", Variant("before"));
    EXPECT_EQ(RunManager(h), kNotFound);
    EXPECT_EQ(h.FieldValue("errornum").Text(), "1");
    EXPECT_EQ(h.FieldValue("errorcode").Text(),
              "<li><b>Invalid use of \"../\"</b>. You can only edit your own folders.</li>");
    EXPECT_EQ(Session("foldername"), "before");
    EXPECT_FALSE(h.Ended());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(FileManagerTest, OnlyTheExactDeleteActionDeletes) {
  for (std::string action : {"ViewFolder", "DELETEFILE", "", "x"}) {
    SCOPED_TRACE(action);
    PageHarness h(GetParam());
    MakeFile(h, "/tradeinfo/a.jpg", 10);
    // file names an existing picture, so an action compared without regard to case would start a
    // delete for "DELETEFILE" instead of listing.
    h.Query("id=1&action=" + action + "&file=a.jpg").AdminLogin("admin", {"36"});
    const std::string out = RunManager(h);
    EXPECT_EQ(out.rfind(kHeader, 0), 0u) << out;  // the listing
  }
}

// ---- The listing ---------------------------------------------------------------------------------

TEST_P(FileManagerTest, ListsASubfolderAndAFileRowByRow) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/2008/sub/inner.txt", 10);
  // This comes after inner.txt because writing that file changed the folder's time. The folder
  // row's "10 bytes" is the size of that one file inside it.
  MakeFolder(h, "/tradeinfo/2008/sub");
  MakeFile(h, "/tradeinfo/2008/PHOTO.JPG", 1500);
  // The port is part of the host value and must survive into the preview address and the picture
  // address in the title.
  h.Query("id=1&path=2008").AdminLogin("admin", {"36"}).ServerVariable("HTTP_HOST", "example.com:8080");
  // The folder comes before the file, and the background changes from #FFFFFF to #f0f0f0 between
  // the two entries. PHOTO.JPG shows three treatments of one extension: the icon is "unknown"
  // because of its capitals, the type cell keeps "JPG", and the delete link carries "jpg". Its
  // 1500 bytes are 1.5 thousand, shown as "2 Kb".
  const std::string expected =
      kHeader +
      "  \r\n  2008/"
      "<tr bgcolor=\"#FFFFFF\"><font face=\"verdana\" size=\"1\">\r\n"
      "<td bgcolor=\"#FFFFFF\" align=\"left\" valign=\"bottom\"><img src=images/sc/folder.gif> "
      "<a href=\"/admin/UploadFileManagenew.asp?action=viewfolder&id=1&path=2008%2Fsub\">sub</a></td>\r\n"
      "<td bgcolor=\"#FFFFFF\" align=\"center\" valign=\"bottom\">\r\n10 bytes</td>\r\n"
      "<td bgcolor=\"#FFFFFF\" align=\"center\" valign=\"bottom\">folder"
      "<td bgcolor=\"#FFFFFF\" align=\"center\" valign=\"bottom\">2008-7-5 10:30:00</td>\r\n"
      "<td bgcolor=\"#FFFFFF\" align=\"center\" valign=\"bottom\"> <!-- <a href=\"/admin/UploadFileManagenew.asp"
      "?action=deletefolder&path=%2Ftradeinfo%2F2008&folder=sub\">-->删除<!--</a>--></td>\r\n"
      "</tr>\r\n"
      "<tr>\r\n\r\n  "
      "<td bgcolor=\"#f0f0f0\" align=\"left\" valign=\"bottom\"><img src=images/sc/unknown.gif > "
      "<a title=\"预览文件（图片直接显示，静态网页点击预览）：&lt;br&gt;&lt;img src=http://example.com:8080/tradeinfo/2008/PHOTO.JPG \" "
      "href=http://example.com:8080/tradeinfo/2008/PHOTO.JPG target=_blank>PHOTO.JPG</a></td>\r\n"
      "<td bgcolor=\"#f0f0f0\" align=\"center\" valign=\"bottom\">\r\n2 Kb</td>\r\n"
      "<td bgcolor=\"#f0f0f0\" align=\"center\" valign=\"bottom\">JPG</td>\r\n"
      "<td bgcolor=\"#f0f0f0\" align=\"center\" valign=\"bottom\">2008-7-5 10:30:00</td>\r\n"
      "<td bgcolor=\"#f0f0f0\" align=\"center\" valign=\"bottom\"> <a href=\"/admin/UploadFileManagenew.asp"
      "?action=deletefile&id=1&path=2008&file=PHOTO.JPG&filetype=jpg\">删除</a></td>\r\n"
      "</tr>\r\n"
      "</table>\r\n";
  EXPECT_EQ(RunManager(h), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(FileManagerTest, HiddenEntriesTakeTheirColourButGetNoRow) {
  PageHarness h(GetParam());
  MakeFolder(h, "/tradeinfo/IMAGES");
  MakeFile(h, "/tradeinfo/notes.asp.bak", 5);
  h.Query("id=1").AdminLogin("admin", {"36"});
  const std::string out = RunManager(h);
  EXPECT_EQ(out.find("IMAGES"), std::string::npos);
  // notes.asp.bak is the one row written, yet it has the second colour: the hidden IMAGES folder
  // has already used #FFFFFF. Skipping hidden entries before the colour changes would break this.
  EXPECT_NE(out.find("<td bgcolor=\"#f0f0f0\" align=\"left\" valign=\"bottom\"><img src=images/sc/unknown.gif > "),
            std::string::npos)
      << out;
  // The type is what follows the last dot, so the ".asp" in the middle neither hides the file nor
  // shows as its type.
  EXPECT_NE(out.find("valign=\"bottom\">bak</td>"), std::string::npos);

  PageHarness files(GetParam());
  MakeFile(files, "/tradeinfo/index.asp", 5);
  MakeFile(files, "/tradeinfo/DATA.MDB", 5);
  MakeFolder(files, "/tradeinfo/deep/images");
  files.Query("id=1&path=deep").AdminLogin("admin", {"36"});
  // The folder holds nothing but a hidden subfolder, so the table closes right after the path
  // line.
  EXPECT_EQ(RunManager(files), kHeader + "  \r\n  deep/</table>\r\n");
  files.Query("id=1").AdminLogin("admin", {"36"});
  const std::string top = RunManager(files);
  EXPECT_EQ(top.find("index.asp"), std::string::npos);
  // Hiding ignores letter case, as DATA.MDB here and IMAGES above show, while the choice of icon
  // does not.
  EXPECT_EQ(top.find("DATA.MDB"), std::string::npos);
  EXPECT_NE(top.find(">deep</a>"), std::string::npos);
}

// The icon follows the extension exactly, letter case included; an unmatched one is "unknown".
TEST_P(FileManagerTest, IconsFollowTheExactExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.gif", "gif"},     {"b.pdf", "pdf"},     {"c.css", "css"},     {"d.doc", "word"}, {"e.xls", "xls"},
      {"f.exe", "exe"},     {"g.zip", "zip"},     {"h.jpg", "jpg"},     {"i.jpeg", "jpg"}, {"j.htm", "htm"},
      {"k.html", "htm"},    {"l.swf", "swf"},     {"m.txt", "file"},    {"n.inc", "inc"},  {"o.js", "js"},
      {"p.GIF", "unknown"}, {"noext", "unknown"}, {"q.png", "unknown"},
  };
  PageHarness h(GetParam());
  // The files share one folder and so one listing, which means the check below has to tie an icon
  // to its own row.
  for (const auto& [name, icon] : cases) MakeFile(h, "/help/bin/" + name, 1);
  h.Query("id=11").AdminLogin("admin", {"93"});
  const std::string out = RunManager(h);
  for (const auto& [name, icon] : cases) {
    SCOPED_TRACE(name);
    // The title may not contain a quote and the href may not contain a blank, so a match cannot
    // begin in one row and end at a name in another.
    const std::regex row("<img src=images/sc/" + icon + "\\.gif > <a title=\"[^\"]*\" href=[^ ]* target=_blank>" +
                         name + "</a>");
    EXPECT_TRUE(std::regex_search(out, row)) << out;
  }
  EXPECT_NE(out.find("&file=noext&filetype=\">"), std::string::npos);
  // filetype is put in lower case while file keeps its spelling. The icon must be chosen before
  // that step, or p.GIF would get the gif icon.
  EXPECT_NE(out.find("&file=p.GIF&filetype=gif\">"), std::string::npos);
}

TEST_P(FileManagerTest, NamesAreEscapedInTextAndEncodedInAddresses) {
  PageHarness h(GetParam());
  // One blank and four special characters go through three encodings: HTML escapes in visible
  // text, %20 for the blank in a site address, and + for the blank in a query value. Swapping the
  // encodings would give links that do not lead back to the file.
  MakeFile(h, "/tradeinfo/a b/x&y<z>\".txt", 3);
  h.Query("id=1&path=a+b").AdminLogin("admin", {"36"});
  const std::string out = RunManager(h);
  EXPECT_NE(out.find("  \r\n  a b/<tr>"), std::string::npos) << out;
  EXPECT_NE(out.find("target=_blank>x&amp;y&lt;z&gt;&quot;.txt</a>"), std::string::npos) << out;
  EXPECT_NE(out.find("href=http://localhost/tradeinfo/a%20b/x%26y%3Cz%3E%22.txt target"), std::string::npos)
      << out;
  EXPECT_NE(out.find("&path=a+b&file=x%26y%3Cz%3E%22.txt&filetype=txt\">"), std::string::npos) << out;
  // The raw name may not appear anywhere, which covers the title attribute as well as the link
  // text.
  EXPECT_EQ(out.find("<z>"), std::string::npos);
}

// A link that leads out of the chosen root is not listed, even when it stays inside the site.
TEST_P(FileManagerTest, LinksOutOfTheRootGetNoRow) {
  PageHarness h(GetParam());
  MakeFile(h, "/seller/secret.jpg", 4);
  MakeFile(h, "/tradeinfo/own.jpg", 4);
  fs::create_symlink(h.SiteRoot() / "seller" / "secret.jpg", h.SiteRoot() / "tradeinfo" / "link.jpg");
  fs::create_directory_symlink(h.SiteRoot() / "seller", h.SiteRoot() / "tradeinfo" / "away");
  h.Query("id=1").AdminLogin("admin", {"36"});
  const std::string out = RunManager(h);
  // Finding own.jpg proves that rows were written; without it an empty page would satisfy the two
  // checks for absence.
  EXPECT_NE(out.find(">own.jpg</a>"), std::string::npos);
  EXPECT_EQ(out.find("link.jpg"), std::string::npos);
  EXPECT_EQ(out.find("away"), std::string::npos);
}

TEST_P(FileManagerTest, AMissingFolderLeavesTheHeadAndOneLogLine) {
  PageHarness h(GetParam());
  h.Query("id=4&path=gone").AdminLogin("admin", {"19"});
  // The head and the path line are written before the folder is opened, so they remain when
  // opening fails, and the closing table tag is never reached. This differs from a refused path,
  // which writes the not-found text and no table.
  EXPECT_EQ(RunManager(h), kHeader + "  \r\n  gone/");
  EXPECT_EQ(h.ErrorLogTexts(),
            std::vector<std::string>{"\\admin\\UploadFileManagenew.asp, ShowList: Path not found"});
}

TEST_P(FileManagerTest, SizeTextsCountDigits) {
  // The number of digits picks the unit: up to three are bytes, four to six Kb, seven to nine Mb,
  // and ten or more give an empty text. That is why 999999 is "1000 Kb" and not "1 Mb". The units
  // are steps of 1000, and halves round to the even number: 1500 gives 2, 2500 also 2, and 3500
  // gives 4.
  const std::pair<Variant, std::string> cases[] = {
      {Variant(int32_t{0}), "0 bytes"},         {Variant(int32_t{999}), "999 bytes"},
      {Variant(int32_t{1000}), "1 Kb"},         {Variant(int32_t{1499}), "1 Kb"},
      {Variant(int32_t{1500}), "2 Kb"},         {Variant(int32_t{2500}), "2 Kb"},
      {Variant(int32_t{3500}), "4 Kb"},         {Variant(int32_t{999999}), "1000 Kb"},
      {Variant(int32_t{1000000}), "1 Mb"},      {Variant(int32_t{2500000}), "2 Mb"},
      {Variant(int32_t{999999999}), "1000 Mb"}, {Variant(int64_t{1000000000}), ""},
      {Variant(int64_t{5368709120}), ""},
  };
  PageHarness h(GetParam());
  h.Create(kPage);
  // The helper is called directly with no block run before it, so the row colour it writes has to
  // be set by hand.
  h.Page().field("bgcolor") = Variant("#f0f0f0");
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(text);
    // The body keeps growing from call to call, so the length is noted first and just the new part
    // is compared.
    const size_t before = h.Body().size();
    h.Page().CallHelper("Size", {bytes});
    EXPECT_EQ(h.Body().substr(before),
              "<td bgcolor=\"#f0f0f0\" align=\"center\" valign=\"bottom\">\r\n" + text + "</td>\r\n");
  }
  const size_t before = h.Body().size();
  // The opening tag is already written when the text fails to convert to a number, so the cell
  // stays open. The error is logged under the helper's name and does not reach the caller.
  h.Page().CallHelper("Size", {Variant("big")});
  EXPECT_EQ(h.Body().substr(before), "<td bgcolor=\"#f0f0f0\" align=\"center\" valign=\"bottom\">\r\n");
  EXPECT_EQ(h.ErrorLogTexts(), std::vector<std::string>{"\\admin\\UploadFileManagenew.asp, Size: Type mismatch"});
}

// ---- The delete ----------------------------------------------------------------------------------

// The first step for `file` in root 1; returns what the block wrote.
std::string FirstStep(PageHarness& h, const std::string& file, const std::string& filetype = "",
                      const std::string& path = "") {
  // file and path are pasted into the query as they are, so callers pass them already encoded,
  // such as "a+b.jpg" or "a%3F.gif". Setting an empty form and GET clears what an earlier Confirm
  // left, which lets one harness alternate between the two steps.
  h.Query("action=deletefile&id=1&path=" + path + "&file=" + file + "&filetype=" + filetype)
      .AdminLogin("admin", {"36", "37"})
      .Form("")
      .Method("GET");
  return RunManager(h);
}

// The confirming request with `token`, as a POST (or as a GET with `post` false).
void Confirm(PageHarness& h, const std::string& token, bool post = true, const std::string& id = "1") {
  // No file name is sent: the file to delete is the one the first step stored in the session under
  // sFile.
  h.Query("action=deletefile&id=" + id + "&commit=yes").AdminLogin("admin", {"36", "37"});
  // With post false the form is empty, so the token argument is not sent at all.
  h.Form(post ? "token=" + token : "").Method(post ? "POST" : "GET");
  RunManager(h);
}

std::string TokenOf(const std::string& page) {
  std::smatch m;
  static const std::regex kToken("name=\"token\" value=\"([0-9a-f]+)\"");
  // A page without a token, such as a refusal, gives "". Posting that deletes nothing, so a first
  // step that failed shows up as a file that is still there.
  return std::regex_search(page, m, kToken) ? m[1].str() : "";
}

TEST_P(FileManagerTest, RefusesScriptDatabaseStyleAndImageFiles) {
  // The ending is compared by its last three letters, dot or no dot and in any case: "wasp" ends
  // in asp and is refused, while "page.aspx" ends in spx and passes. "images" is refused anywhere
  // in the folder or file name, so imagesold.jpg is caught as well.
  struct Case {
    std::string file, path;
    bool refused;
  } cases[] = {
      {"A.ASP", "", true},      {"data.MDB", "", true},    {"style.CSS", "", true},
      {"wasp", "", true},       {"x.jpg", "Images", true}, {"imagesold.jpg", "", true},
      {"page.aspx", "", false}, {"a.jpg", "", false},      {"x.jpg", "pic", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PageHarness h(GetParam());
    MakeFile(h, "/tradeinfo/" + (c.path.empty() ? "" : c.path + "/") + c.file, 3);
    // An earlier remembered file must survive a refusal, while an accepted file replaces it.
    h.SessionValue("sFile", Variant("/tradeinfo/earlier.jpg"));
    const std::string out = FirstStep(h, c.file, "", c.path);
    if (c.refused) {
      EXPECT_EQ(out, "<br>" + std::string(kRefusedFile));
      EXPECT_TRUE(h.Ended());
      EXPECT_EQ(Session("sFile"), "/tradeinfo/earlier.jpg");
    } else {
      EXPECT_EQ(out.rfind("<br><p>你即将删除的文件是:  /tradeinfo/", 0), 0u) << out;
      EXPECT_NE(Session("sFile"), "/tradeinfo/earlier.jpg");
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(FileManagerTest, TheConfirmationPageShowsThePictureOnlyForJpgAndGif) {
  // The filetype parameter decides, not the name, which is a .jpg in each case, and it must be
  // exactly "jpg" or "gif". The listing sends it in lower case, so a file named .JPG still gets
  // its picture when reached from there.
  for (std::string type : {"jpg", "gif", "JPG", "jpeg", ""}) {
    SCOPED_TRACE(type);
    PageHarness h(GetParam());
    MakeFile(h, "/tradeinfo/2008/a b.jpg", 3);
    h.ServerVariable("HTTP_REFERER", "http://localhost/admin/UploadFileManagenew.asp?id=1&path=2008");
    const std::string out = FirstStep(h, "a+b.jpg", type, "2008");
    const std::string token = TokenOf(out);
    // The token differs from run to run, so it is read from the page and put into the expected
    // text. Its length is checked first, because an empty one would make the comparison below fail
    // in a confusing way.
    ASSERT_EQ(token.size(), 32u);
    const std::string picture =
        type == "jpg" || type == "gif" ? "<p><img src=\"http://localhost/tradeinfo/2008/a%20b.jpg\"></p>" : "";
    EXPECT_EQ(
        out,
        "<br><p>你即将删除的文件是:  /tradeinfo/2008/a b.jpg. " + picture +
            "<b>注意：除开静态网页文件外，其他文件删除后将不可恢复！</b></p><UL>"
            "<LI><form method=\"post\" action=\"/admin/UploadFileManagenew.asp?action=deletefile&id=1&commit=yes\">"
            "<input type=\"hidden\" name=\"token\" value=\"" +
            token +
            "\"><input type=\"submit\" value=\"继续操作?\"></form></LI>"
            "<LI><a href=\"http://localhost/admin/UploadFileManagenew.asp?id=1&amp;path=2008\">停止操作？</a></LI>"
            "</UL>");
    // The session holds the decoded site path, blank included, and not the encoded form used in
    // the picture's address.
    EXPECT_EQ(Session("sFile"), "/tradeinfo/2008/a b.jpg");
  }
}

TEST_P(FileManagerTest, APostWithTheTokenDeletesOnce) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/a.jpg", 3);
  MakeFile(h, "/tradeinfo/b.jpg", 3);
  h.ServerVariable("HTTP_REFERER", "http://localhost/admin/UploadFileManagenew.asp?id=1");
  const std::string token = TokenOf(FirstStep(h, "a.jpg", "jpg"));
  Confirm(h, token);
  EXPECT_FALSE(Exists(h, "/tradeinfo/a.jpg"));
  EXPECT_TRUE(Exists(h, "/tradeinfo/b.jpg"));
  EXPECT_EQ(h.Location(), "http://localhost/admin/UploadFileManagenew.asp?id=1");
  Confirm(h, token);  // again: the file is gone, nothing else goes
  EXPECT_TRUE(Exists(h, "/tradeinfo/b.jpg"));
  // The redirect is the same whether or not a file was deleted, so only looking at the files tells
  // the two apart.
  EXPECT_EQ(h.Location(), "http://localhost/admin/UploadFileManagenew.asp?id=1");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The token is spent by the post that uses it: the same file made again, and the same token
// posted again, is refused and stays; a new confirmation page gives a new token that works.
TEST_P(FileManagerTest, ASpentTokenDeletesNothingWhenTheFileComesBack) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/a.jpg", 3);
  const std::string token = TokenOf(FirstStep(h, "a.jpg"));
  Confirm(h, token);
  ASSERT_FALSE(Exists(h, "/tradeinfo/a.jpg"));

  // Without the file back in place, a token accepted twice would go unnoticed, since there would
  // be nothing left to delete.
  MakeFile(h, "/tradeinfo/a.jpg", 3);
  Confirm(h, token);
  EXPECT_TRUE(Exists(h, "/tradeinfo/a.jpg"));
  EXPECT_EQ(h.Location(), std::string(kListing));

  const std::string fresh = TokenOf(FirstStep(h, "a.jpg"));
  ASSERT_NE(fresh, token);
  Confirm(h, fresh);
  EXPECT_FALSE(Exists(h, "/tradeinfo/a.jpg"));
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A GET, a wrong token and the token of an older confirmation page delete nothing.
TEST_P(FileManagerTest, ConfirmationsWithoutTheCurrentTokenDeleteNothing) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/a.jpg", 3);
  MakeFile(h, "/tradeinfo/b.jpg", 3);
  const std::string older = TokenOf(FirstStep(h, "a.jpg"));
  // The second first step replaces both the remembered file and the token, so from here the
  // session stands for b.jpg.
  const std::string current = TokenOf(FirstStep(h, "b.jpg"));
  ASSERT_NE(older, current);
  Confirm(h, current, /*post=*/false);
  EXPECT_EQ(h.Location(), std::string(kListing));
  Confirm(h, "0123456789abcdef0123456789abcdef");
  Confirm(h, "");
  Confirm(h, older);
  EXPECT_TRUE(Exists(h, "/tradeinfo/a.jpg"));
  EXPECT_TRUE(Exists(h, "/tradeinfo/b.jpg"));
  EXPECT_EQ(h.Location(), std::string(kListing));
  // The GET and the three bad posts have not used up the current token. It still works, and it
  // deletes b.jpg, the file of the page that issued it.
  Confirm(h, current);
  EXPECT_FALSE(Exists(h, "/tradeinfo/b.jpg"));
  EXPECT_TRUE(Exists(h, "/tradeinfo/a.jpg"));
}

TEST_P(FileManagerTest, TheRememberedFileMustLieInTheConfirmingRoot) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/a.jpg", 3);
  const std::string token = TokenOf(FirstStep(h, "a.jpg"));
  // The token is right, but the remembered path lies in root 1, so nothing is deleted. The
  // redirect follows the id of the confirming request, not the root of the file.
  Confirm(h, token, true, "2");  // another root
  EXPECT_TRUE(Exists(h, "/tradeinfo/a.jpg"));
  EXPECT_EQ(h.Location(), "/admin/UploadFileManagenew.asp?action=viewfolder&id=2");
}

TEST_P(FileManagerTest, AReadOnlyFileStaysAndTheRedirectIsTheSame) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/ro.jpg", 3);
  // On POSIX systems removing a file needs write permission on its folder, not on the file. The
  // file therefore stays only if the page itself heeds the file's mode.
  fs::permissions(h.SiteRoot() / "tradeinfo" / "ro.jpg", fs::perms::owner_read, fs::perm_options::replace);
  const std::string token = TokenOf(FirstStep(h, "ro.jpg"));
  Confirm(h, token);
  EXPECT_TRUE(Exists(h, "/tradeinfo/ro.jpg"));
  EXPECT_EQ(h.Location(), std::string(kListing));
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(FileManagerTest, AWildcardNameIsNeverAPattern) {
  PageHarness h(GetParam());
  MakeFile(h, "/tradeinfo/a*.jpg", 3);
  MakeFile(h, "/tradeinfo/ab.jpg", 3);
  MakeFile(h, "/tradeinfo/a?.gif", 3);
  MakeFile(h, "/tradeinfo/ax.gif", 3);
  Confirm(h, TokenOf(FirstStep(h, "a*.jpg")));
  Confirm(h, TokenOf(FirstStep(h, "a%3F.gif")));
  // As patterns, "a*.jpg" would also take ab.jpg and "a?.gif" would take ax.gif, so these
  // neighbours show whether a name was expanded.
  EXPECT_TRUE(Exists(h, "/tradeinfo/ab.jpg"));
  EXPECT_TRUE(Exists(h, "/tradeinfo/ax.gif"));
}

// A remembered file whose real path leaves the root is never deleted through, nor its link.
TEST_P(FileManagerTest, NeverDeletesThroughALinkOutOfTheRoot) {
  PageHarness h(GetParam());
  MakeFile(h, "/seller/secret.jpg", 3);
  MakeFile(h, "/tradeinfo/swap.jpg", 3);
  // The token is issued while swap.jpg is still a real file, and the link takes its place
  // afterwards. The check made in the first step is out of date by then, so the confirming request
  // has to resolve the path again.
  const std::string token = TokenOf(FirstStep(h, "swap.jpg"));
  fs::remove(h.SiteRoot() / "tradeinfo" / "swap.jpg");
  fs::create_symlink(h.SiteRoot() / "seller" / "secret.jpg", h.SiteRoot() / "tradeinfo" / "swap.jpg");
  Confirm(h, token);
  EXPECT_TRUE(Exists(h, "/seller/secret.jpg"));
  EXPECT_TRUE(Exists(h, "/tradeinfo/swap.jpg"));
  // The first step itself refuses such a link.
  EXPECT_EQ(FirstStep(h, "swap.jpg"), kNotFound);
}

TEST_P(FileManagerTest, TheReturnPageIsAnAddressOfThisHostOnly) {
  // Scheme and host are compared without regard to case, and an accepted address is kept as it was
  // written. The host must match as a whole: "localhost.other.example" merely begins with it, and
  // "user@localhost" puts a user name before it. A backslash or a tab also sends the user to the
  // listing.
  const std::pair<std::string, std::string> cases[] = {
      {"http://localhost/admin/x.asp?a=1", "http://localhost/admin/x.asp?a=1"},
      {"HTTPS://LOCALHOST/y", "HTTPS://LOCALHOST/y"},
      {"http://other.example/x", std::string(kListing)},
      {"http://localhost.other.example/x", std::string(kListing)},
      {"http://user@localhost/x", std::string(kListing)},
      {"//x", std::string(kListing)},
      {"javascript:alert(1)", std::string(kListing)},
      {"http://localhost\\x", std::string(kListing)},
      {"http://localhost/x\ty", std::string(kListing)},
      {"", std::string(kListing)},
  };
  for (const auto& [referer, target] : cases) {
    SCOPED_TRACE(referer);
    PageHarness h(GetParam());
    MakeFile(h, "/tradeinfo/a.jpg", 3);
    // For the empty case the variable is left unset, which stands for a request without a Referer.
    if (!referer.empty()) h.ServerVariable("HTTP_REFERER", referer);
    const std::string out = FirstStep(h, "a.jpg");
    std::string href = target;  // as an attribute value: "&" escaped
    // Replacing the first "&" is enough here because no target holds more than one; a case with
    // two would need a loop.
    if (size_t amp = href.find('&'); amp != std::string::npos) href.replace(amp, 1, "&amp;");
    EXPECT_NE(out.find("<LI><a href=\"" + href + "\">停止操作？</a></LI>"), std::string::npos) << out;
    Confirm(h, TokenOf(out));
    EXPECT_EQ(h.Location(), target);
    // An unacceptable Referer changes just the return page; the delete itself still goes through.
    EXPECT_FALSE(Exists(h, "/tradeinfo/a.jpg"));
  }
}

// Without this line the TEST_P bodies above would have no engine to run on. A new TEST_P of this
// fixture is picked up here with no further change.
INSTANTIATE_TEST_SUITE_P(Db, FileManagerTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages

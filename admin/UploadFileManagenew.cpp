// Class270, "\admin\UploadFileManagenew.asp": the uploaded-file manager. An administrator opens
// one of the fixed upload roots (each behind its own permission code), walks down its
// subfolders and deletes single files in two steps: a confirmation page, then a POST that
// carries the confirmation's one-time token (a confirming post spends it).
// What must stay true: nothing is listed or deleted outside the chosen root, neither by the
// text of a path nor through a symbolic link; a delete happens only on a POST whose token is
// the one the session holds; every request value written into the page is escaped.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "platform/fso/file_names.h"
#include "platform/fso/fso.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/paths.h"
#include "platform/web/secrets.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using frame::Write;
using vb::Variant;
namespace fs = std::filesystem;

// Velmarto6 drives each request: it loads the query values into page fields, picks the root by id,
// composes the site paths and hands over to ShowList or DeleteFile, which read those fields
// instead of taking arguments. Its order matters: root and permission first, then the composed
// paths and their checks, and only then the file system object. The two delete steps are separate
// requests joined by the session, where FirstStep leaves the return page, file and token for
// ConfirmingStep. Their work runs under resume_next, and the flags permitting a delete start as
// false, so a failed check refuses.
const frame::Field f_fs{"fs"}, f_sAction{"sAction"}, f_sFile{"sFile"}, f_sPath{"sPath"}, f_sFolder{"sFolder"},
    f_sFileType{"sFileType"}, f_scriptname{"scriptname"}, f_fileobject{"fileobject"},
    f_filecollection{"filecollection"}, f_file{"file"}, f_lineid{"lineid"}, f_bgcolor{"bgcolor"},
    f_bgcolor_on{"bgcolor_on"}, f_bgcolor_off{"bgcolor_off"}, f_foldercollection{"foldercollection"},
    f_folder{"folder"}, f_errornum{"errornum"}, f_errorcode{"errorcode"}, f_id{"id"}, f_csPath{"csPath"},
    f_csPath1{"csPath1"};

constexpr std::string_view kNotFound = "找不到文件夹！可能是配置有误！";
constexpr std::string_view kPathError =
    "<li><b>Invalid use of \"../\"</b>. You can only edit your own folders.</li>";
constexpr std::string_view kNotDeletable = "非法连接和本文件不允许删除！";
constexpr std::string_view kBadConfirmation = "非法连接";
// The session keys of the two-step delete.
constexpr std::string_view kReturnPageKey = "lastpage";
constexpr std::string_view kRememberedKey = "sFile";
constexpr std::string_view kTokenKey = "sFileToken";

void Velmarto6(PageObject& page);
void DeleteFile(PageObject& page);
void Size(PageObject& page, const Variant& itemsize);
void ShowList(PageObject& page);
void DisplayErrors(PageObject& page);

// Block 5 can check no more than the login, because the permission code depends on the id that
// Velmarto6 reads in block 6. Velmarto6 and the row writers reach the helpers by name through
// CallHelper, so the names here and the strings in those calls have to agree.
const frame::PageClass kClass270{{
    .class_name = "Class270",
    .page_path = "\\admin\\UploadFileManagenew.asp",
    .fields = frame::Fields(frame::kPrologueFields, f_fs, f_sAction, f_sFile, f_sPath, f_sFolder, f_sFileType,
                            f_scriptname, f_fileobject, f_filecollection, f_file, f_lineid, f_bgcolor,
                            f_bgcolor_on, f_bgcolor_off, f_foldercollection, f_folder, f_errornum, f_errorcode,
                            f_id, f_csPath, f_csPath1, frame::kCounterFields),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class270")},  // login only
               {6, Velmarto6}},
    .helpers = {{"DeleteFile", {}, [](PageObject& p, frame::HelperArgs&, Variant&) { DeleteFile(p); }},
                {"Size", {"itemsize"}, [](PageObject& p, frame::HelperArgs& a, Variant&) { Size(p, a[0]); }},
                {"ShowList", {}, [](PageObject& p, frame::HelperArgs&, Variant&) { ShowList(p); }},
                {"DisplayErrors", {}, [](PageObject& p, frame::HelperArgs&, Variant&) { DisplayErrors(p); }},
                frame::helpers::kFormatDate},
}};
QV_PAGE_CLASS(kClass270);

std::string Html(std::string_view text) { return web::HtmlEscape(text); }

// A query value inside a link.
std::string Query(std::string_view text) { return web::UrlEncode(text); }

// `text` with every byte outside A-Z, a-z, 0-9 and `kept` percent-encoded.
std::string PercentEncode(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15; as signed values, the
  // bytes of a Chinese UTF-8 name could be negative and index outside kHex. Byte 0xE4 splits into
  // 14 and 4 and gives "%E4"; a "%" in a name becomes "%25", so it is not read as an escape.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       (c != 0 && kept.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A path inside a link address: each segment percent-encoded, the "/" between them kept.
std::string PathEncode(std::string_view path) { return PercentEncode(path, "-_.~/"); }

// The request's host inside a link address: letters, digits, ".", "-", ":", "[" and "]" kept.
std::string HostEncode(std::string_view host) { return PercentEncode(host, ".-:[]"); }

std::string Text(PageObject& page, const frame::Field& f) { return page[f].Text(); }

// ---- Roots and paths ---------------------------------------------------------------------------

const frame::FileManagerRoot* FindRoot(std::string_view id) {
  for (const frame::FileManagerRoot& root : frame::FileManagerRoots()) {
    // The ids are compared as text, so "01" or "1 " does not find root 1, and an empty id finds
    // nothing.
    if (std::to_string(root.id) == id) return &root;
  }
  return nullptr;
}

// The levels of a path, "/" and "\" both separating.
std::vector<std::string> Levels(std::string_view path) {
  std::vector<std::string> out;
  std::string level;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      out.push_back(level);
      level.clear();
    } else {
      level.push_back(c);
    }
  }
  // The last level is pushed even when it is empty, so the result has at least one element:
  // "a//b/" gives "a", "", "b", "".
  out.push_back(level);
  return out;
}

// A "path" or folder value: relative, without a drive or a ".." level.
bool IsRelativeWithoutParent(std::string_view value) {
  if (!value.empty() && (value.front() == '/' || value.front() == '\\')) return false;
  // A colon is refused wherever it stands, since "c:x" has no leading slash and would pass the
  // test above although it names a drive.
  if (value.find(':') != std::string_view::npos) return false;
  for (const std::string& level : Levels(value)) {
    // Whole levels are compared, so "a/../b" is refused while a name such as "a..b" passes. An
    // empty value passes too, which is how the root itself is opened.
    if (level == "..") return false;
  }
  return true;
}

// A site path with "\" read as "/".
std::string Slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// True when `path`, with "." and ".." applied, is `root` or continues it after a "/".
bool WithinRootText(std::string_view path, std::string_view root) {
  // This test looks at the text alone and needs no existing file. With the root "/up",
  // "/up/a/../b" is inside, while "/up/../x" and "/up2/x" are not. WithinRootReally adds the test
  // that follows links.
  return web::IsInside(Slashes(path), Slashes(root), web::Links::kIgnore);
}

// The physical path of a site path; nullopt when it cannot be mapped.
std::optional<fs::path> Mapped(std::string_view site_path) {
  std::optional<fs::path> out;
  // When MapPath raises an error the assignment does not happen and the result stays empty, which
  // WithinRootReally takes as a refusal.
  frame::resume_next([&] { out = fs::path(frame::Server().MapPath(site_path)); });
  return out;
}

// True when every one of `paths`, links followed, lies inside `root`.
bool WithinRootReally(const std::vector<std::string>& paths, std::string_view root) {
  const std::optional<fs::path> mapped_root = Mapped(root);
  if (!mapped_root) return false;
  for (const std::string& p : paths) {
    const std::optional<fs::path> mapped = Mapped(p);
    // One path that is outside or cannot be mapped refuses the whole set. The default link mode is
    // used here, unlike the kIgnore of WithinRootText.
    if (!mapped || !web::IsInside(*mapped, *mapped_root)) return false;
  }
  return true;
}

// The request's path values pass the path test and the composed paths stay inside the root.
bool PathsAccepted(PageObject& page, std::string_view path, std::string_view folder_name,
                   std::string_view file_name, std::string_view root) {
  // The raw request values are tested before the composed paths, because a composed path can hide
  // what was sent: "a/../b" under the root still ends inside it, yet it is refused here. Velmarto6
  // must have set sPath, sFile and sFolder before this call, as they are read from the page below.
  if (!IsRelativeWithoutParent(path) || !IsRelativeWithoutParent(folder_name) || !fso::HasNoFolderPart(file_name))
    return false;
  const std::vector<std::string> composed = {Text(page, f_sPath), Text(page, f_sFile), Text(page, f_sFolder)};
  for (const std::string& p : composed) {
    if (!WithinRootText(p, root)) return false;
  }
  return WithinRootReally(composed, root);
}

// A request value of the query string, or of the form when the query string's is empty.
std::string QueryOrForm(std::string_view key) {
  std::string value = frame::Request().QueryString().ItemText(key);
  if (value.empty()) value = frame::Request().Form().ItemText(key);
  return value;
}

// ---- Velmarto6: intake, root, paths, dispatch -------------------------------------------------

void Velmarto6(PageObject& page) {
  page[f_errornum] = Variant(int16_t{0});
  page[f_errorcode] = Variant("");
  web::Request& request = frame::Request();
  page[f_scriptname] = Variant(request.ServerVariable("Script_Name"));
  const web::Collection& query = request.QueryString();
  page[f_sAction] = Variant(query.ItemText("action"));
  page[f_sFileType] = Variant(query.ItemText("filetype"));
  page[f_id] = Variant(query.ItemText("id"));
  const std::string path = query.ItemText("path");
  // csPath and csPath1 start equal but part below: csPath gets a trailing "/" so that a subfolder
  // name can be appended to it, while csPath1 keeps the path as sent, for the delete links.
  page[f_csPath] = Variant(path);
  page[f_csPath1] = Variant(path);

  const frame::FileManagerRoot* root = FindRoot(Text(page, f_id));
  // An unknown id has to end the request here, since root is dereferenced from the next statement
  // on.
  if (!root) {
    Write(kNotFound);
    frame::Response().End();
    frame::RaiseAbort();
  }
  // Each root has its own code, so the permission is checked for the root of this very request.
  // The confirming POST passes here too, with the id carried in its form address.
  frame::RequireAdminPermission(page, root->code);
  page[f_sPath] = Variant(root->folder);

  // For the root "/up", path "a" and file "b.jpg", sPath becomes "/up/a" and sFile "/up/a/b.jpg".
  // Without a path, sPath stays "/up" with no trailing slash; without a file, sFile is the folder
  // with a trailing slash, which WriteFileRow builds on.
  if (!path.empty()) {
    page[f_sPath] = Variant(Text(page, f_sPath) + "/" + path);
    page[f_csPath] = Variant(path + "/");
  }
  const std::string file_name = QueryOrForm("file");
  const std::string folder_name = QueryOrForm("folder");
  page[f_sFile] = Variant(Text(page, f_sPath) + "/" + file_name);
  page[f_sFolder] = Variant(Text(page, f_sPath) + "/" + folder_name);

  // This has to stay ahead of the session write and of both helpers: ShowList opens sPath and
  // FirstStep remembers sFile without testing them against the root again.
  if (!PathsAccepted(page, path, folder_name, file_name, root->folder)) {
    page[f_errornum] = Variant(int16_t{1});
    page[f_errorcode] = Variant(Text(page, f_errorcode) + std::string(kPathError));
    page.CallHelper("DisplayErrors", {});
    return;
  }

  frame::Session().Set("foldername", page[f_sPath]);
  page[f_fs] = Variant(frame::Server().CreateObject("Scripting.FileSystemObject"));
  // Any action other than "deletefile", an empty one included, shows the listing.
  if (Text(page, f_sAction) == "deletefile") {
    page.CallHelper("DeleteFile", {});
  } else {
    page.CallHelper("ShowList", {});
  }
  page[f_fs] = Variant::Nothing();
}

void DisplayErrors(PageObject&) { Write(kNotFound); }

// ---- The listing -------------------------------------------------------------------------------

std::shared_ptr<fso::FileSystemObject> FileSystem(PageObject& page) {
  return page[f_fs].As<fso::FileSystemObject>();
}

// The colour of the next entry met, whether it gets a row or not.
void NextColour(PageObject& page) {
  // The first entry is white and the second grey. A hidden entry takes its turn as well, so white,
  // hidden, white puts two white rows together. ShowList resets lineid once, so the files carry on
  // the alternation from the last folder.
  if (page[f_lineid].Text() == "0") {
    page[f_bgcolor] = page[f_bgcolor_off];
    page[f_lineid] = Variant(int16_t{1});
  } else {
    page[f_bgcolor] = page[f_bgcolor_on];
    page[f_lineid] = Variant(int16_t{0});
  }
}

// A data cell's start tag.
std::string Cell(PageObject& page, std::string_view align) {
  // The colour comes from the page field, so NextColour must have run for the entry before any of
  // its cells is written.
  return "<td bgcolor=\"" + Html(Text(page, f_bgcolor)) + "\" align=\"" + std::string(align) +
         "\" valign=\"bottom\">";
}

std::string_view IconOf(std::string_view ext) {
  struct Icon {
    std::string_view ext, img;
  };
  static constexpr Icon kIcons[] = {
      {"gif", "<img src=images/sc/gif.gif >"},  {"pdf", "<img src=images/sc/pdf.gif >"},
      {"css", "<img src=images/sc/css.gif >"},  {"doc", "<img src=images/sc/word.gif >"},
      {"xls", "<img src=images/sc/xls.gif >"},  {"exe", "<img src=images/sc/exe.gif >"},
      {"zip", "<img src=images/sc/zip.gif >"},  {"jpg", "<img src=images/sc/jpg.gif >"},
      {"jpeg", "<img src=images/sc/jpg.gif >"}, {"htm", "<img src=images/sc/htm.gif >"},
      {"html", "<img src=images/sc/htm.gif >"}, {"swf", "<img src=images/sc/swf.gif >"},
      {"txt", "<img src=images/sc/file.gif >"}, {"inc", "<img src=images/sc/inc.gif >"},
      {"js", "<img src=images/sc/js.gif >"},
  };
  for (const Icon& icon : kIcons) {
    // The extension is matched exactly as given; one that is not in the table, or an empty one,
    // falls through to the unknown icon.
    if (icon.ext == ext) return icon.img;
  }
  return "<img src=images/sc/unknown.gif >";
}

void WriteHeader() {
  Write("\r\n");
  Write("      <table width=\"720\" border=\"0\" align=\"center\" cellpadding=\"2\" cellspacing=\"1\" "
        "bgcolor=\"#000000\" class=\"border\">\r\n");
  Write("        <tr bgcolor=\"A4B6D7\" class=\"title\"> \r\n");
  Write("          <td width=\"258\" height=\"25\" align=\"center\">文件名</td>\r\n");
  Write("          <td width=\"84\" height=\"20\" align=\"center\">文件大小</td>\r\n");
  Write("          <td width=\"134\" height=\"20\" align=\"center\">文件类型</td>\r\n");
  Write("          <td width=\"119\" height=\"20\" align=\"center\">最后修改时间</td>\r\n");
  Write("          <td width=\"43\" height=\"20\" align=\"center\">操作</td>\r\n");
  Write("        </tr>\r\n");
}

void WriteFolderRow(PageObject& page, const fso::Folder& folder) {
  const std::string script = Html(Text(page, f_scriptname));
  const std::string name = folder.Name();
  Write("<tr bgcolor=\"" + Html(Text(page, f_bgcolor)) + "\"><font face=\"verdana\" size=\"1\">\r\n");
  // csPath is either empty or ends in "/", so in folder "a" the subfolder "b" links to path "a/b",
  // and at the root just to "b". That is the relative form IsRelativeWithoutParent accepts when
  // the link is followed.
  Write(Cell(page, "left") + "<img src=images/sc/folder.gif> <a href=\"" + script +
        "?action=viewfolder&id=" + Query(Text(page, f_id)) + "&path=" + Query(Text(page, f_csPath) + name) +
        "\">" + Html(name) + "</a></td>\r\n");
  // Size writes a whole cell by itself, start and end tag included, so the call must stand between
  // the name cell and the type cell.
  page.CallHelper("Size", {Variant(folder.Size())});
  Write(Cell(page, "center") + "folder");
  Write(Cell(page, "center") + Html(Variant(folder.DateLastModified()).Text()) + "</td>\r\n");
  // The link tags sit inside HTML comments, so the browser shows the word without a link;
  // Velmarto6 has no branch for "deletefolder" either.
  Write(Cell(page, "center") + " <!-- <a href=\"" + script + "?action=deletefolder&path=" +
        Query(Text(page, f_sPath)) + "&folder=" + Query(name) + "\">-->删除<!--</a>--></td>\r\n");
  Write("</tr>\r\n");
}

void WriteFileRow(PageObject& page, const fso::File& file, const std::string& ext) {
  const std::string script = Html(Text(page, f_scriptname));
  const std::string name = file.Name();
  // In a listing reached without a file value, sFile is the current folder with its trailing
  // slash, so appending the name gives the file's address. The host and both path parts are
  // encoded because the href is written without quotes, where a space would end it.
  const std::string preview = HostEncode(frame::Request().ServerVariable("HTTP_HOST")) +
                              PathEncode(Text(page, f_sFile)) + PathEncode(name);
  Write("<tr>\r\n\r\n  ");
  Write(Cell(page, "left") + std::string(IconOf(ext)) +
        " <a title=\"预览文件（图片直接显示，静态网页点击预览）：&lt;br&gt;&lt;img src=http://" + Html(preview) +
        " \" href=http://" + Html(preview) + " target=_blank>" + Html(name) + "</a></td>\r\n");
  page.CallHelper("Size", {Variant(file.Size())});
  Write(Cell(page, "center") + Html(ext) + "</td>\r\n");
  Write(Cell(page, "center") + Html(Variant(file.DateLastModified()).Text()) + "</td>\r\n");
  // The path sent is csPath1, without a trailing slash, because Velmarto6 puts the "/" before the
  // file name itself. The type is sent in lower case since FirstStep compares it with "jpg" and
  // "gif", so "A.JPG" still gets its preview.
  Write(Cell(page, "center") + " <a href=\"" + script + "?action=deletefile&id=" + Query(Text(page, f_id)) +
        "&path=" + Query(Text(page, f_csPath1)) + "&file=" + Query(name) + "&filetype=" + Query(vb::LCase(ext)) +
        "\">删除</a></td>\r\n");
  Write("</tr>\r\n");
}

void ShowList(PageObject& page) {
  WriteHeader();
  Write("  \r\n  " + Html(Text(page, f_csPath)));
  auto fsys = FileSystem(page);
  auto folder = fsys->GetFolder(frame::Server().MapPath(Text(page, f_sPath)));
  page[f_fileobject] = Variant(folder);
  auto subfolders = folder->SubFolders();
  page[f_foldercollection] = Variant(subfolders);
  page[f_lineid] = Variant(int16_t{0});
  page[f_bgcolor] = Variant("");
  page[f_bgcolor_off] = Variant("#FFFFFF");
  page[f_bgcolor_on] = Variant("#f0f0f0");
  // An entry whose link leads out of the chosen root is not part of it: no row, no colour.
  const frame::FileManagerRoot* root = FindRoot(Text(page, f_id));
  // Velmarto6 has already resolved the same id; the check keeps the dereference below valid when
  // the helper is reached in another way.
  if (!root) throw vb::ScriptError(vb::err::kPathNotFound);
  const std::optional<fs::path> mapped_root = Mapped(root->folder);
  // The root is resolved to its real path once, before the loops. If it cannot be mapped or
  // resolved, inside_root is false for each entry and the table shows no rows.
  const std::optional<fs::path> real_root = mapped_root ? web::RealPath(*mapped_root) : std::nullopt;
  auto inside_root = [&](const std::string& physical) {
    return real_root && web::IsInside(fs::path(physical), *real_root, web::Links::kIgnore);
  };

  for (const auto& sub : subfolders->Items()) {
    if (!inside_root(sub->Path())) continue;
    page[f_folder] = Variant(sub);
    NextColour(page);
    // The folder is left out at every depth, as this method lists each level, and the name is
    // compared without regard to case. The test comes after NextColour, so the hidden folder still
    // uses up a colour.
    if (vb::LCase(sub->Name()) == "images") continue;
    WriteFolderRow(page, *sub);
  }
  page[f_foldercollection] = Variant::Nothing();

  auto files = folder->Files();
  page[f_filecollection] = Variant(files);
  for (const auto& file : files->Items()) {
    if (!inside_root(file->Path())) continue;
    page[f_file] = Variant(file);
    NextColour(page);
    const std::string ext = fso::FileSystemObject::GetExtensionName(file->Name());
    const std::string lower = vb::LCase(ext);
    // Script and database files get no row, and so no delete link. Style files are listed,
    // although Deletable refuses them.
    if (lower == "asp" || lower == "mdb") continue;
    WriteFileRow(page, *file, ext);
  }
  Write("</table>\r\n");
}

void Size(PageObject& page, const Variant& itemsize) {
  Write("<td bgcolor=\"" + Html(Text(page, f_bgcolor)) + "\" align=\"center\" valign=\"bottom\">\r\n");
  const Variant size = itemsize.Value();
  // The size may come as any Variant, so text that is not a number is stopped here before CDbl
  // converts it.
  if (!vb::IsNumeric(size)) throw vb::ScriptError(vb::err::kTypeMismatch);
  const std::string digits = vb::CStr(size);
  const double bytes = vb::CDbl(size);
  const int32_t count = vb::Len(digits);
  // The unit follows from the number of digits, not from a comparison of values: 999 has three and
  // is written in bytes as it is, 1000 has four and is divided by 1000 for Kb, and 2400000 has
  // seven and gives 2.4, rounded, for Mb. The divisors are decimal, not 1024.
  if (count >= 1 && count <= 3) {
    Write(digits + " bytes");
  } else if (count >= 4 && count <= 6) {
    Write(std::to_string(vb::Round(bytes / 1000)) + " Kb");
  } else if (count >= 7 && count <= 9) {
    Write(std::to_string(vb::Round(bytes / 1000000)) + " Mb");
  }
  Write("</td>\r\n");
}

// ---- The delete --------------------------------------------------------------------------------

// Script, database and style files and everything under a folder or name starting "images"
// are never deleted here.
bool Deletable(std::string_view site_path) {
  // The last three characters are compared in lower case, so "A.ASP" is refused like "a.asp".
  const std::string last = vb::LCase(vb::Right(site_path, 3));
  if (last == "asp" || last == "mdb" || last == "css") return false;
  // The whole site path is searched, so "/up/images2/a.jpg" is refused as well as
  // "/up/images/a.jpg", while "/up/myimages/a.jpg" is not, as no slash stands right before the
  // word there.
  return vb::LCase(site_path).find("/images") == std::string::npos;
}

// The page to go back to: the Referer when it is an address of this host, else the listing of
// the current root.
std::string ReturnPage(PageObject& page, std::string_view stored) {
  const std::string fallback = Text(page, f_scriptname) + "?action=viewfolder&id=" + Query(Text(page, f_id));
  for (unsigned char c : stored) {
    // Control characters are refused because the result goes into a redirect, where a line break
    // could start another header. A backslash is refused because browsers may read it as "/" and
    // so see another host than the one cut out below.
    if (c < 0x20 || c == 0x7f || c == '\\') return fallback;
  }
  std::string_view rest;
  const std::string lower = vb::LCase(stored);
  if (lower.rfind("http://", 0) == 0) {
    rest = stored.substr(7);
  } else if (lower.rfind("https://", 0) == 0) {
    rest = stored.substr(8);
  } else {
    return fallback;
  }
  // The host runs up to the first "/", "?" or "#" and is compared whole, port or user part
  // included: "h:81/list?id=2" yields "h:81", which must equal the request's own Host value apart
  // from case.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  const std::string request_host = frame::Request().ServerVariable("HTTP_HOST");
  if (host.empty() || !vb::EqualsIgnoreCase(host, request_host)) return fallback;
  return std::string(stored);
}

// The confirmation's token matches the session's: both present and equal.
bool SameToken(std::string_view posted, std::string_view held) {
  // Without the test for an empty held value, a session with no token and a post with no token
  // would compare as equal and confirm the delete.
  return !held.empty() && web::ConstantTimeEquals(posted, held);
}

void FirstStep(PageObject& page) {
  using frame::resume_next;
  web::Session& session = frame::Session();
  const std::string file = Text(page, f_sFile);
  // The Referer is kept now because the confirming POST comes from the confirmation page, whose
  // address would be of no use as the page to go back to.
  resume_next([&] { session.Set(kReturnPageKey, Variant(frame::Request().ServerVariable("HTTP_REFERER"))); });
  bool deletable = false;
  resume_next([&] { deletable = Deletable(file); });
  if (!deletable) {
    resume_next([] { Write(kNotDeletable); });
    resume_next([] { frame::Response().End(); });
    return;
  }
  std::string token;
  // The token is made before the file is remembered, so a failure here leaves the session's file
  // and token as they were.
  if (!resume_next([&] { token = web::RandomHex(16); })) return;  // no confirmation without a token
  // The session holds one file and one token. Opening a second confirmation replaces both, so
  // posting the first page afterwards is refused and does not delete the second file.
  resume_next([&] { session.Set(kRememberedKey, Variant(file)); });
  resume_next([&] { session.Set(kTokenKey, Variant(token)); });

  std::string out = "<p>你即将删除的文件是:  " + Html(file) + ". ";
  const std::string type = Text(page, f_sFileType);
  if (type == "jpg" || type == "gif") {
    out += "<p><img src=\"http://" +
           Html(HostEncode(frame::Request().ServerVariable("HTTP_HOST")) + PathEncode(file)) + "\"></p>";
  }
  out += "<b>注意：除开静态网页文件外，其他文件删除后将不可恢复！</b></p>";
  out += "<UL>";
  // The form carries the root's id and the token but no file name; ConfirmingStep takes the file
  // from the session, so what is deleted is the file remembered when the page was made.
  out += "<LI><form method=\"post\" action=\"" + Html(Text(page, f_scriptname)) +
         "?action=deletefile&id=" + Html(Query(Text(page, f_id))) +
         "&commit=yes\"><input type=\"hidden\" name=\"token\" value=\"" + token +
         "\"><input type=\"submit\" value=\"继续操作?\"></form></LI>";
  std::string back;
  resume_next([&] { back = ReturnPage(page, session.Get(kReturnPageKey).Text()); });
  out += "<LI><a href=\"" + Html(back) + "\">停止操作？</a></LI>";
  out += "</UL>";
  resume_next([&] { Write(out); });
}

void ConfirmingStep(PageObject& page) {
  using frame::resume_next;
  web::Session& session = frame::Session();
  bool confirmed = false;
  resume_next([&] {
    // Both conditions are needed, as a plain link to the "commit=yes" address is a GET and must
    // not delete. The flag is set after the token is removed, so an error in the removal leaves
    // the delete unconfirmed.
    if (frame::RequestIsPost() &&
        SameToken(frame::Request().Form().ItemText("token"), session.Get(kTokenKey).Text())) {
      // The token is spent before anything is deleted: a second post of it confirms nothing.
      session.Remove(kTokenKey);
      confirmed = true;
    }
  });
  std::string remembered;
  resume_next([&] { remembered = session.Get(kRememberedKey).Text(); });
  if (!confirmed) {
    resume_next([] { Write(kBadConfirmation); });
  } else if (!remembered.empty()) {
    bool allowed = false;
    // The file is tested again because the id belongs to this request: a file remembered under one
    // root must not be deleted with the permission for another. Links are followed again too,
    // since the disk may have changed between the two requests.
    resume_next([&] {
      const frame::FileManagerRoot* root = FindRoot(Text(page, f_id));
      allowed = root && Deletable(remembered) && WithinRootText(remembered, root->folder) &&
                WithinRootReally({remembered}, root->folder);
    });
    if (allowed) {
      // Any refusal of the file system (no such file, a folder, a read-only file) is silent.
      resume_next([&] { FileSystem(page)->DeleteFile(frame::Server().MapPath(remembered), false); });
    } else {
      resume_next([] { Write(kBadConfirmation); });
    }
  }
  std::string back;
  // The way back is taken whether the delete succeeded, failed or was refused. ReturnPage checks
  // the stored address at this point, not when it was stored.
  resume_next([&] { back = ReturnPage(page, session.Get(kReturnPageKey).Text()); });
  resume_next([&] { frame::Response().Redirect(back); });
}

void DeleteFile(PageObject& page) {
  frame::resume_next([] { Write("<br>"); });
  bool confirming = false;
  // If the value cannot be read, confirming stays false and the request falls to the first step,
  // which deletes nothing.
  frame::resume_next([&] { confirming = frame::Request().QueryString().ItemText("commit") == "yes"; });
  if (confirming) {
    ConfirmingStep(page);
  } else {
    FirstStep(page);
  }
}

}  // namespace
}  // namespace qv::pages

// Site creation. Order matters: the database and static files first, the configuration file
// last, so a folder with a configuration file is always a complete site.
#include "host/site_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "admin/maintenance_site.h"
#include "admin/timing/collection_database.h"
#include "frame/admin_access.h"
#include "host/accounts.h"
#include "host/crypto.h"
#include "host/server.h"
#include "host/site_config.h"
#include "platform/ado/ado.h"
#include "platform/ado/schema.h"
#include "platform/vb/functions.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

// A small picture of its own: a GIF of `w` x `h` pixels, a field of `fill` framed by `edge`
// (colours as 0xRRGGBB). The pixels are written uncompressed: a clear code after every two
// keeps the codes at three bits, so no real compression is needed.
std::string MadeGif(int w, int h, uint32_t fill, uint32_t edge) {
  std::string out = "GIF89a";
  auto u16 = [&](int v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
  };
  auto rgb = [&](uint32_t c) {
    out += static_cast<char>((c >> 16) & 0xff);
    out += static_cast<char>((c >> 8) & 0xff);
    out += static_cast<char>(c & 0xff);
  };
  u16(w);
  u16(h);
  out += static_cast<char>(0x81);  // a global table of 4 colours
  out += '\0';
  out += '\0';
  rgb(fill);
  rgb(edge);
  rgb(0xffffff);
  rgb(0x000000);
  out += ',';
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  out += '\0';
  out += '\2';  // LZW minimum code size
  std::string data;
  uint32_t bits = 0;
  int nbits = 0;
  auto code = [&](uint32_t c) {
    bits |= c << nbits;
    nbits += 3;
    while (nbits >= 8) {
      data += static_cast<char>(bits & 0xff);
      bits >>= 8;
      nbits -= 8;
    }
  };
  int n = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (n % 2 == 0) code(4);  // clear
      code(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 1 : 0);
      ++n;
    }
  }
  code(5);  // end of information
  if (nbits > 0) data += static_cast<char>(bits & 0xff);
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t len = std::min<std::size_t>(255, data.size() - i);
    out += static_cast<char>(len);
    out += data.substr(i, len);
  }
  out += '\0';
  out += ';';
  return out;
}

const char* const kErrorHtml =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>请求被拒绝</title></head>\n"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:80px\">\n"
    "<h2>请求被拒绝</h2>\n<p>您提交的参数含有非法字符，系统已拒绝这次请求。</p>\n"
    "<p><a href=\"/\">返回首页</a></p>\n</body></html>\n";

void WriteFileIfMissing(const fs::path& file, const std::string& content) {
  if (fs::exists(file)) return;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

bool IsPaid(const vb::Variant& flag) {
  try {
    return !flag.is_null() && !flag.is_empty() && vb::CDbl(flag) == 1;
  } catch (const vb::ScriptError&) {
    return false;
  }
}

}  // namespace

fs::path SiteDocumentRoot(const fs::path& site) { return site / "www"; }
fs::path SitePrivateDir(const fs::path& site) { return site / "data"; }

void CheckSiteLayout(const fs::path& site) {
  std::error_code ec;
  if (fs::is_directory(SiteDocumentRoot(site), ec)) return;
  throw std::runtime_error(
      site.string() + " has no document root " + SiteDocumentRoot(site).string() +
      ": it was made by an older init, which served the site folder itself (configuration "
      "included). Move the files that may be served (pages, pictures, styles, scripts) into " +
      SiteDocumentRoot(site).string() +
      ", leave quelvarin.conf and data/ where they are, and "
      "start the host again.");
}

std::string GeneratePassword(std::size_t length) {
  static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
  constexpr std::size_t kSize = sizeof(kAlphabet) - 1;
  std::string out;
  while (out.size() < length) {
    for (unsigned char c : RandomBytes(length)) {
      // Rejection sampling keeps every character equally likely.
      if (c < 256 - 256 % kSize && out.size() < length) out.push_back(kAlphabet[c % kSize]);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> DefaultStaticFiles() {
  std::vector<std::pair<std::string, std::string>> files = {
      {"/Error.html", kErrorHtml},
  };
  // Pictures the pages and the demo rows refer to, by the folders their relative links resolve
  // to: small icons, and larger pictures for products, news and the advertisement.
  const char* const icons[] = {
      "/images/plus.gif",
      "/images/minus.gif",
      "/images/pre.gif",
      "/images/thanx.gif",
      "/images/haveimg.gif",
      "/images/trust1.gif",
      "/images/help.gif",
      "/images/list_mytlogo_online.gif",
      "/images/list_mytlogo_offline.gif",
      "/images_new/plus.gif",
      "/admin/images/plus.gif",
      "/admin/images/minus.gif",
      "/admin/images/pre.gif",
      "/admin/images/thanx.gif",
      "/admin/images/haveimg.gif",
      "/admin/images/help.gif",
      "/admin/images_new/plus.gif",
      "/member/images/plus.gif",
      "/member/images/minus.gif",
      "/member/images/pre.gif",
      "/member/images/thanx.gif",
      "/info/images/club_index_15.gif",
      "/login/images/start0.gif",
      "/productshow/images/pre.gif",
      "/info/images/pre.gif",
      // the marks of the product detail page
      "/images/big_trustpass.gif",
      "/images/icon_contact.gif",
      "/images/icon_point.gif",
      "/images/icon_tianjiasy.gif",
      "/images/trust.gif",
      "/images/trustpass_logo_min1.gif",
  };
  for (const char* p : icons) files.emplace_back(p, MadeGif(12, 12, 0xeef3fa, 0x1d4f91));
  const char* const pictures[] = {
      "/picture/nopicture.gif",
      "/images/logo.gif",
      // the pictures of the demo news and exhibitions
      "/UploadFile/news1.gif",
      "/UploadFile/news3.gif",
      "/UploadFile/news5.gif",
      "/UploadFile/expoinfo2.gif",
      // the picture the news detail page shows beside an item (a GIF: browsers go by content)
      "/ad/images/morvi.jpg",
  };
  for (const char* p : pictures) files.emplace_back(p, MadeGif(90, 90, 0xf4f6f9, 0x9aabbb));
  files.emplace_back("/UploadFile/aduppic/banner_home.gif", MadeGif(380, 45, 0x2b65b3, 0x1d4f91));
  return files;
}

void CreateMaintenanceFolders(const fs::path& root) {
  for (const frame::FileManagerRoot& r : frame::FileManagerRoots()) {
    fs::create_directories(root / std::string(r.folder.substr(1)));
  }
  for (std::string_view folder : pages::SpaceFolders()) {
    fs::create_directories(root / std::string(folder.substr(3)));  // "../x" from admin/ is x
  }
  for (const auto& [name, gif] : pages::FileManagerIcons()) {
    WriteFileIfMissing(root / "admin" / "images" / "sc" / name, gif);
  }
}

InitResult InitSite(const InitOptions& options) {
  const fs::path site = fs::absolute(options.site).lexically_normal();
  const fs::path conf = SiteConfig::PathIn(site);
  if (fs::exists(conf)) {
    throw std::runtime_error(site.string() + " already holds a site (" + conf.string() + ")");
  }
  const fs::path private_dir = SitePrivateDir(site);
  fs::create_directories(private_dir);
  fs::permissions(private_dir, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directories(SiteDocumentRoot(site));

  SiteConfig config;
  config.db = (private_dir / "quelvarin.db").lexically_relative(site).generic_string();
  config.program_lb = "SQL";
  config.listen = options.listen;
  config.admin_cookie_key = RandomHex(32);
  config.connstr = options.connstr;
  if (config.connstr.empty()) {
    const fs::path db_file = site / config.db;
    if (fs::exists(db_file)) {
      throw std::runtime_error(db_file.string() + " exists without a configuration file; move it away first");
    }
    int fd = ::open(db_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + db_file.string());
    ::close(fd);
    config.connstr = "Provider=SQLite;Data Source=" + db_file.string();
  }
  // The file keeps the database's path relative to the site folder, so that a copy of the
  // folder is a site of its own.
  SiteConfig saved = config;
  if (options.connstr.empty()) {
    saved.connstr = "Provider=SQLite;Data Source=" + config.db;
  } else {
    // A relative database file given to init was meant from where init ran.
    saved.connstr = ado::WithDataSourceUnder(options.connstr, fs::current_path().string());
  }

  try {
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(config.connstr);
    ado::BuildDatabase(*conn, options.db_dir, /*with_demo=*/true);
    // The demo site's own address, so the links its pages build lead back to it.
    if (!options.listen.empty()) {
      const std::string address = SiteAddressFor(options.listen);
      const std::string host_port = address.substr(std::string("http://").size());
      const std::string host_only = host_port.substr(0, host_port.rfind(':'));
      conn->Execute("update Qv_web_config set WebUrl = ?, WebUrl1 = ? where id = 1",
                    {vb::Variant(address), vb::Variant(host_only)});
    }
    conn->Close();
  } catch (...) {
    if (options.connstr.empty()) fs::remove(site / config.db);
    throw;
  }

  // The collection database of the timed collection run, in the private folder.
  pages::timing::CreateCollectionDatabase(private_dir, options.db_dir, /*with_demo=*/true);

  InitResult result;
  Accounts accounts(config.connstr);
  result.admin_user = "admin";
  result.admin_password = options.admin_password;
  result.admin_password_generated = result.admin_password.empty();
  if (result.admin_password_generated) result.admin_password = GeneratePassword();
  std::string permissions;
  for (const auto& code : options.admin_permissions) {
    if (!permissions.empty()) permissions += ",";
    permissions += code;
  }
  accounts.SetAdmin(result.admin_user, result.admin_password, permissions);

  result.member_password = options.member_password;
  result.member_password_generated = result.member_password.empty();
  if (result.member_password_generated) result.member_password = GeneratePassword(12);
  std::vector<std::string> member_users;
  for (const auto& m : accounts.Members()) {
    member_users.push_back(m.user);
    result.members.emplace_back(m.user, IsPaid(m.flag));
  }
  accounts.SetMemberPasswords(member_users, result.member_password);

  for (const auto& [path, content] : DefaultStaticFiles()) {
    WriteFileIfMissing(SiteDocumentRoot(site) / path.substr(1), content);
  }
  CreateMaintenanceFolders(SiteDocumentRoot(site));
  saved.Save(conf);
  return result;
}

void PrintInitResult(const InitOptions& options, const InitResult& result, std::ostream& out) {
  out << "site created in " << fs::absolute(options.site).lexically_normal().string() << "\n";
  out << "administrator login: " << result.admin_user << " / " << result.admin_password
      << (result.admin_password_generated ? "   (generated; shown only now)" : "") << "\n";
  if (result.members.empty()) {
    out << "demo members: none in this database yet\n";
    return;
  }
  out << "demo members (password " << result.member_password
      << (result.member_password_generated ? ", generated; shown only now" : "") << "):\n";
  for (const auto& [user, paid] : result.members) {
    out << "  " << user << "  " << (paid ? "paid" : "ordinary") << "\n";
  }
}

fs::path ErrorLogFolderOf(const fs::path& site, const SiteConfig& config) {
  auto it = config.extra.find("ErrorLogFolder");
  if (it != config.extra.end() && !it->second.empty()) return (site / it->second).lexically_normal();
  return SitePrivateDir(site);
}

std::string StoredSiteAddress(const SiteConfig& config) {
  auto conn = std::make_shared<ado::Connection>();
  conn->Open(config.connstr);
  std::string url;
  if (auto rs = conn->Execute("select WebUrl from Qv_web_config where id = 1"); rs && !rs->Eof()) {
    url = rs->Get(0).Text();
  }
  conn->Close();
  return url;
}

}  // namespace qv::host

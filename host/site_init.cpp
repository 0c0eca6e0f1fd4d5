// Site creation. Order matters: the database and static files first, the configuration file
// last, so a folder with a configuration file is always a complete site.
#include "host/site_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <stdexcept>

#include "admin/maintenance_site.h"
#include "admin/timing/collection_database.h"
#include "frame/admin_access.h"
#include "host/accounts.h"
#include "host/crypto.h"
#include "host/site_config.h"
#include "platform/ado/ado.h"
#include "platform/ado/schema.h"
#include "platform/vb/functions.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

// A transparent 1x1 GIF: the pictures the pages link to, kept as placeholders.
const std::string& BlankGif() {
  static const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
      43);
  return gif;
}

const char* const kErrorHtml =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>请求被拒绝</title></head>\n"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:80px\">\n"
    "<h2>请求被拒绝</h2>\n<p>您提交的参数含有非法字符，系统已拒绝这次请求。</p>\n"
    "<p><a href=\"/\">返回首页</a></p>\n</body></html>\n";

const char* const kIndexHtml =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quelvarin</title></head>\n"
    "<body style=\"font-family:sans-serif;margin:40px\">\n<h2>Quelvarin</h2>\n<ul>\n"
    "<li><a href=\"/admin/login.asp\">管理员登录</a></li>\n"
    "<li><a href=\"/login/login1.asp\">会员登录</a></li>\n"
    "</ul>\n</body></html>\n";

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
      SiteDocumentRoot(site).string() + ", leave quelvarin.conf and data/ where they are, and "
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
      {"/index.html", kIndexHtml},
  };
  // Pictures the pages refer to, by the folders their relative links resolve to.
  const char* const pictures[] = {
      "/images/plus.gif", "/images/minus.gif", "/images/pre.gif", "/images/thanx.gif",
      "/images/haveimg.gif", "/images/trust1.gif", "/images/help.gif",
      "/images/list_mytlogo_online.gif", "/images/list_mytlogo_offline.gif",
      "/images_new/plus.gif", "/admin/images/plus.gif", "/admin/images/minus.gif",
      "/admin/images/pre.gif", "/admin/images/thanx.gif", "/admin/images/haveimg.gif",
      "/admin/images/help.gif", "/admin/images_new/plus.gif", "/member/images/plus.gif",
      "/member/images/minus.gif", "/member/images/pre.gif", "/member/images/thanx.gif",
      "/info/images/club_index_15.gif", "/login/images/start0.gif", "/picture/nopicture.gif",
      "/productshow/images/pre.gif", "/info/images/pre.gif",
  };
  for (const char* p : pictures) files.emplace_back(p, BlankGif());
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
      throw std::runtime_error(db_file.string() +
                               " exists without a configuration file; move it away first");
    }
    int fd = ::open(db_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + db_file.string());
    ::close(fd);
    config.connstr = "Provider=SQLite;Data Source=" + db_file.string();
  }

  try {
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(config.connstr);
    ado::BuildDatabase(*conn, options.db_dir, /*with_demo=*/true);
    // The demo site's own address, so the links its pages build lead back to it.
    if (!options.listen.empty()) {
      std::string host_port = options.listen;
      if (host_port.rfind("0.0.0.0:", 0) == 0) host_port = "localhost" + host_port.substr(7);
      const std::string host_only = host_port.substr(0, host_port.rfind(':'));
      conn->Execute("update Qv_web_config set WebUrl = ?, WebUrl1 = ? where id = 1",
                    {vb::Variant("http://" + host_port), vb::Variant(host_only)});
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
  for (const auto& m : accounts.Members()) {
    accounts.SetMemberPassword(m.user, result.member_password);
    result.members.emplace_back(m.user, IsPaid(m.flag));
  }

  for (const auto& [path, content] : DefaultStaticFiles()) {
    WriteFileIfMissing(SiteDocumentRoot(site) / path.substr(1), content);
  }
  CreateMaintenanceFolders(SiteDocumentRoot(site));
  config.Save(conf);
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

}  // namespace qv::host

// The layout of a site folder, and InitSite, which creates one. A site folder holds
//   quelvarin.conf   the configuration (mode 0600, with the cookie key)
//   data/            the private folder: the SQLite database and any other private state; a
//                    private file that a page names by a site path lies here at that path
//                    (the collection database data/admin/Item/database/#Item.mdb), see
//                    frame/private_files.h
//   www/             the document root: only what may be served (static files, pictures,
//                    static copies); every site-root path of the pages (MapPath, the file
//                    layer's folder, pictures) is under it
// Nothing outside www/ is ever served. InitSite writes the configuration, the database built
// from db/ with the demo data, the collection database, the host's administrator and the demo
// members' passwords, and the static files the pages link to. Runs once, single-threaded.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/site_config.h"

namespace qv::host {

// The document root of the site in `site`: the only folder the host serves.
std::filesystem::path SiteDocumentRoot(const std::filesystem::path& site);
// The private folder of the site in `site`: databases and state that are never served.
std::filesystem::path SitePrivateDir(const std::filesystem::path& site);
// Throws std::runtime_error with what to do when `site` is not laid out as above: a site made
// by an older init keeps its static files beside the configuration, and is refused rather than
// served with it.
void CheckSiteLayout(const std::filesystem::path& site);

struct InitOptions {
  std::filesystem::path site;    // the site folder to create
  std::filesystem::path db_dir;  // db/ of the source tree (schema and demo data)
  std::string listen = "127.0.0.1:8080";
  std::string connstr;                         // empty: SQLite at <site>/data/quelvarin.db
  std::string admin_password;                  // empty: generated and printed
  std::string member_password;                 // empty: generated and printed
  std::vector<std::string> admin_permissions;  // the demo administrator's codes
};

// What init made, for the caller to print.
struct InitResult {
  std::string admin_user;
  std::string admin_password;
  bool admin_password_generated = false;
  std::string member_password;
  bool member_password_generated = false;
  std::vector<std::pair<std::string, bool>> members;  // login name, paid member
};

// Creates the site; throws std::runtime_error (or vb::ScriptError from the database) when the
// folder already holds a site or a step fails. A failed init leaves no configuration file, so
// it can be run again after the cause is fixed.
InitResult InitSite(const InitOptions& options);

// Writes what `InitSite` made as the lines init prints (the passwords once).
void PrintInitResult(const InitOptions& options, const InitResult& result, std::ostream& out);

// A new password of `length` letters and digits from the kernel's generator.
std::string GeneratePassword(std::size_t length = 16);

// The static files a new site gets in its document root: site path ("/Error.html") and content.
std::vector<std::pair<std::string, std::string>> DefaultStaticFiles();

// The folder of the page error log of a served site: "ErrorLogFolder" of the configuration
// (relative to the site folder), else the site's private folder.
std::filesystem::path ErrorLogFolderOf(const std::filesystem::path& site, const SiteConfig& config);
// The site address stored in the settings (WebUrl), "" when there is none.
std::string StoredSiteAddress(const SiteConfig& config);
// Creates under `root` (the folder the pages' site paths map to) what the site-maintenance
// pages expect: the file manager's upload roots, the folders the disk-space page measures and
// the listing's type icons under admin/images/sc/. What exists already stays as it is.
void CreateMaintenanceFolders(const std::filesystem::path& root);

}  // namespace qv::host

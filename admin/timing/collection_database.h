// The collection database: the SQLite file of the timed collection run's items (table Item),
// which the collection schedule page opens on every request. The page names it by its own
// relative path and the Jet provider string; the file lies in the site's private folder at the
// page's site path (frame/private_files.h), never in the document root. Opening it never creates
// it: only site initialisation (and the page-test harness) does, from db/collection/.
// Constants and one creation function; the creation runs single-threaded, before serving.
#pragma once

#include <filesystem>
#include <string_view>

namespace qv::pages::timing {

// The file as the collection page names it, relative to its folder \admin\Item\.
inline constexpr std::string_view kCollectionDatabasePath = "database/#Item.mdb";
// The same file as a path from the site root.
inline constexpr std::string_view kCollectionDatabaseSitePath = "/admin/Item/database/#Item.mdb";
// The provider string that the physical path follows in the page's connection string.
inline constexpr std::string_view kCollectionProvider = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
// Message of a collection database that cannot be opened.
inline constexpr std::string_view kCollectionOpenMessage = "采集数据库连接出错，请检查连接字串。";

// The collection database's file in a site's private folder.
std::filesystem::path CollectionDatabaseFile(const std::filesystem::path& private_folder);

// Creates the collection database in `private_folder` from `db_dir`/collection (its schema, and
// its demo items when `with_demo`) and returns the file. Throws (std::runtime_error, or
// vb::ScriptError from the database) when the file exists already or a step fails; a failed
// creation leaves no file behind.
std::filesystem::path CreateCollectionDatabase(const std::filesystem::path& private_folder,
                                               const std::filesystem::path& db_dir, bool with_demo);

}  // namespace qv::pages::timing

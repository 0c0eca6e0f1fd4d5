// Creation of the collection database; see collection_database.h.
#include "admin/timing/collection_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "frame/private_files.h"
#include "platform/ado/ado.h"
#include "platform/ado/schema.h"

namespace qv::pages::timing {

namespace fs = std::filesystem;

// Places the collection database under the private folder and builds it from the collection folder
// of db_dir, either returning the finished file or throwing.
fs::path CollectionDatabaseFile(const fs::path& private_folder) {
  return frame::PrivateFileIn(private_folder, kCollectionDatabaseSitePath);
}

fs::path CreateCollectionDatabase(const fs::path& private_folder, const fs::path& db_dir, bool with_demo) {
  const fs::path file = CollectionDatabaseFile(private_folder);
  fs::create_directories(file.parent_path());
  // The data layer opens existing files only, so the empty file is made here, exclusively.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // O_EXCL makes open fail if the file exists. This throw happens before the try block, so the
  // cleanup there cannot remove an earlier database.
  if (fd < 0) throw std::runtime_error("cannot create " + file.string() + " (does it exist already?)");
  ::close(fd);
  try {
    auto conn = std::make_shared<ado::Connection>();
    conn->Open("Provider=SQLite;Data Source=" + file.string());
    ado::BuildDatabase(*conn, db_dir / "collection", with_demo);
    conn->Close();
  } catch (...) {
    std::error_code ec;
    // SQLite can leave -wal and -shm files beside the database, so all three names are removed.
    // The error_code form does not throw on a failed removal, so the original exception is the one
    // passed on.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
    throw;
  }
  return file;
}

}  // namespace qv::pages::timing

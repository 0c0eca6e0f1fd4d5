// A SQLite database that can be read but not written here (a read-only file system, in a small
// tmpfs the test mounts; it needs root, as in CI): it opens to read, its writes fail, a log left
// beside it is read with it, and once the file system is writable again the next connection
// writes. A path that names no database fails to open as it does anywhere else.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/platform/ado/fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::ado::test {
namespace {

namespace fs = std::filesystem;
using vb::Variant;

std::string ConnStr(const fs::path& file) { return "Provider=SQLite;Data Source=" + file.string(); }

std::shared_ptr<Connection> Open(const fs::path& file) {
  auto conn = std::make_shared<Connection>();
  conn->Open(ConnStr(file));
  return conn;
}

int64_t Rows(const std::shared_ptr<Connection>& conn) {
  return vb::CLng(conn->Execute("select count(*) from items")->Get(0));
}

class ReadOnlyFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=4m") != 0) {
      GTEST_SKIP() << "no tmpfs could be mounted here (" << std::strerror(errno)
                   << "; root is needed): the read-only file system cases did not run";
    }
    mounted_ = true;
    // A database in WAL mode, closed, so that no log file is left beside it.
    testing::TestDatabase source(testing::Engine::SQLite);
    auto conn = source.Connect();
    conn->ExecuteScript(ItemsDdl(testing::Engine::SQLite));
    conn->ExecuteScript("INSERT INTO items (name) VALUES ('a'), ('b')");
    conn->Execute("VACUUM INTO ?", {Variant(file().string())});
    Open(file())->Close();
    ClosePooledConnections(ConnStr(file()));
  }
  void TearDown() override {
    ClosePooledConnections();
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }

  fs::path file() const { return dir_.path() / "site.db"; }
  // Remounts the file system read-only (true) or writable again.
  void ReadOnly(bool on) {
    ASSERT_EQ(::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0), "size=4m"), 0)
        << std::strerror(errno);
  }

  qv::testing::TempDir dir_{"rofs"};
  bool mounted_ = false;
};

TEST_F(ReadOnlyFileSystem, TheDatabaseIsReadAndItsWritesFail) {
  ASSERT_FALSE(fs::exists(file().string() + "-wal"));
  ReadOnly(true);
  auto conn = Open(file());
  EXPECT_EQ(Rows(conn), 2);
  const vb::ScriptError refused = ErrorOf([&] { conn->Execute("INSERT INTO items (name) VALUES ('c')"); });
  EXPECT_EQ(refused.number(), err::kProvider);
  EXPECT_NE(refused.description().find("readonly"), std::string::npos) << refused.description();
  const vb::ScriptError in_transaction = ErrorOf([&] {
    Transaction transaction(*conn);
    conn->Execute("INSERT INTO items (name) VALUES ('c')");
    transaction.Commit();
  });
  EXPECT_NE(in_transaction.number(), 0);
  EXPECT_EQ(Rows(conn), 2);
  conn->Close();

  // The connection that only reads goes once the file system takes writes again: the next one
  // writes, with no pool flush in between.
  ReadOnly(false);
  conn = Open(file());
  conn->Execute("INSERT INTO items (name) VALUES ('c')");
  EXPECT_EQ(Rows(conn), 3);
}

// A database copied with its log while a connection had it open: the rows in the log show.
TEST_F(ReadOnlyFileSystem, ALogLeftBesideTheFileIsRead) {
  const fs::path copy = dir_.path() / "copy";
  fs::create_directory(copy);
  {
    auto conn = Open(file());
    conn->Execute("INSERT INTO items (name) VALUES ('in the log')");
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::copy_file(file().string() + suffix, (copy / "site.db").string() + suffix);
    }
    conn->Close();
  }
  ClosePooledConnections();
  ReadOnly(true);
  auto conn = Open(copy / "site.db");
  EXPECT_EQ(Rows(conn), 3);
  EXPECT_EQ(conn->Execute("select count(*) from items where name='in the log'")->Get(0).as_long(), 1);
}

// Paths that hold no database fail on the read-only file system as they fail on a writable one.
TEST_F(ReadOnlyFileSystem, APathWithoutADatabaseStillFails) {
  std::ofstream(dir_.path() / "notes.db") << "not a database, just some text that is long enough to be read";
  fs::create_directory(dir_.path() / "folder.db");
  struct Case {
    const char* name;
    const char* mentions;
  } cases[] = {
      {"missing.db", "Could not find or open"},
      {"notes.db", "not a database"},
      {"folder.db", "Could not"},
  };
  for (const bool read_only : {false, true}) {
    ReadOnly(read_only);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (read_only ? " on the read-only file system" : ""));
      auto conn = std::make_shared<Connection>();
      const vb::ScriptError e = ErrorOf([&] { conn->Open(ConnStr(dir_.path() / c.name)); });
      EXPECT_EQ(e.number(), err::kProvider);
      EXPECT_NE(e.description().find(c.mentions), std::string::npos) << e.description();
      EXPECT_EQ(conn->State(), adStateClosed);
    }
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "missing.db"));
}

}  // namespace
}  // namespace qv::ado::test

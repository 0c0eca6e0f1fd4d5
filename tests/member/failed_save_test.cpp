// A member save that cannot store its row tells the member so, stores nothing and is logged: the
// three save pages, each with a row the database refuses (both engines), a database that takes
// no writes (PostgreSQL's read-only default for new transactions), a SQLite database on a full or
// read-only file system and PostgreSQL tables on a full tablespace; and a save for a member
// deleted since its login stores nothing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "member/member_centre.h"
#include "platform/ado/ado.h"
#include "tests/member/member_test_support.h"
#include "tests/support/temp_dir.h"

namespace qv::pages::member::testing {
namespace {

struct SavePage {
  std::string_view prog_id;
  std::string table;
  int save_block;
  std::string form;
};
const SavePage kSavePages[] = {
    {"Quelvarin.Class542", "info", 10,
     "InfoType=mm&p_z_Z_Type=%E5%8D%96&p_z_Z_Subject=s&p_z_Z_RootCategory=1&p_z_Z_CategoryId1=11,111&p_z_Z_Details=d"},
    {"Quelvarin.Class527", "productshow", 12,
     "cpmc=n&cpgg=g&p_z_Z_RootCategory=2&p_z_Z_CategoryId1=21,211&p_z_Z_Details=d"},
    {"Quelvarin.Class504", "expo", 9,
     "title=t&holdCountry=c&beginDate=2030-1-1&endDate=2030-1-2&expireDate=2029-12-1&place=p&frontFor=f&brief=b"
     "&product=p&linkman=l&country1=x&address=a&phone=1"},
};

// Makes every insert into `table` fail on the engine.
void RefuseInserts(PageHarness& h, const std::string& table) {
  if (h.engine() == Engine::SQLite) {
    h.Db().ExecuteScript("CREATE TRIGGER refuse_insert BEFORE INSERT ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    h.Db().ExecuteScript(
        "CREATE FUNCTION refuse_insert() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; "
        "END $$; CREATE TRIGGER refuse_insert BEFORE INSERT ON " +
        table + " FOR EACH ROW EXECUTE FUNCTION refuse_insert()");
  }
}

// New transactions of the database only read; the page's connection is a new one.
void ReadOnlyDatabase(PageHarness& h, const std::string&) {
  const std::string name = h.Scalar("select current_database()").Text();
  h.Exec("alter database " + name + " set default_transaction_read_only = on");
  ado::ClosePooledConnections();
}

class FailedSaveTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

TEST_P(FailedSaveTest, TellsTheMemberThatNothingWasStored) {
  struct Fault {
    const char* what;
    std::function<void(PageHarness&, const std::string& table)> apply;
    bool postgresql_only;
  } faults[] = {
      {"the table refuses the row", RefuseInserts, false},
      {"a read-only database", ReadOnlyDatabase, true},
  };
  for (const Fault& fault : faults) {
    if (fault.postgresql_only && GetParam() != Engine::PostgreSQL) continue;
    for (const SavePage& page : kSavePages) {
      SCOPED_TRACE(std::string(fault.what) + ", " + std::string(page.prog_id));
      PageHarness h(GetParam());
      SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
      const int64_t before = Count(h, "select count(*) from " + page.table);
      fault.apply(h, page.table);
      AsMember(h, "vipdemo");
      h.Form(page.form);
      h.Run(page.prog_id);
      EXPECT_NE(h.Body().find("保存失败：信息未能保存，请稍后再试。"), std::string::npos) << h.Body();
      EXPECT_EQ(Count(h, "select count(*) from " + page.table), before);
      EXPECT_EQ(h.ErrorLog().size(), 1u);
      EXPECT_FALSE(WasStored(h.Page()));
    }
  }
}

// The same posts store their rows when nothing is in the way, and say nothing of a failure.
TEST_P(FailedSaveTest, AStoredRowTellsNoFailure) {
  for (const SavePage& page : kSavePages) {
    SCOPED_TRACE(std::string(page.prog_id));
    PageHarness h(GetParam());
    SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
    const int64_t before = Count(h, "select count(*) from " + page.table);
    AsMember(h, "vipdemo");
    h.Form(page.form);
    h.Run(page.prog_id);
    EXPECT_EQ(h.Body().find("保存失败"), std::string::npos);
    EXPECT_EQ(Count(h, "select count(*) from " + page.table), before + 1);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A member deleted while the page runs, after its login test passed, stores nothing and is sent
// to the login page, as a logged-out member's save is.
TEST_P(FailedSaveTest, AMemberThatNoLongerExistsStoresNothing) {
  for (const SavePage& page : kSavePages) {
    SCOPED_TRACE(std::string(page.prog_id));
    PageHarness h(GetParam());
    SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
    AsMember(h, "vipdemo");
    const Variant id = MemberId(h, "vipdemo");
    const int64_t before = Count(h, "select count(*) from " + page.table);
    h.Form(page.form);
    h.Create(page.prog_id);
    ASSERT_FALSE(h.RunBlocks(1, page.save_block - 1).aborted);
    h.Exec("delete from Qv_User where id=?", {id});
    const auto run = h.RunBlocks(page.save_block);
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(h.Location(), "../../login/login1.asp");
    EXPECT_EQ(Count(h, "select count(*) from " + page.table), before);
  }
}

// A small tmpfs that holds a copy of the harness's SQLite database, unmounted when it goes.
class DatabaseOnTmpfs {
 public:
  explicit DatabaseOnTmpfs(PageHarness& h) {
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=4m") != 0) {
      error_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    h.Db().Execute("VACUUM INTO ?", {Variant(file().string())});
  }
  ~DatabaseOnTmpfs() {
    ado::ClosePooledConnections(connstr());
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  std::filesystem::path file() const { return dir_.path() / "site.db"; }
  std::string connstr() const { return "Provider=SQLite;Data Source=" + file().string(); }
  // Fills the file system to the last byte.
  void Fill() {
    std::ofstream filler(dir_.path() / "filler", std::ios::binary);
    const std::vector<char> block(64 * 1024, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
    for (char c = 'x'; filler.put(c);) {
    }
  }
  void Free() { std::filesystem::remove(dir_.path() / "filler"); }
  // Mounts the file system read-only (true) or writable again.
  bool ReadOnly(bool on) {
    ado::ClosePooledConnections(connstr());
    return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0), "size=4m") == 0;
  }
  int64_t Rows(const std::string& table) const {
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(connstr());
    const int64_t n = vb::CLng(conn->Execute("select count(*) from " + table)->Get(0));
    conn->Close();
    return n;
  }

 private:
  qv::testing::TempDir dir_{"tmpfs"};
  bool mounted_ = false;
  std::string error_;
};

// The database on a full disk and on a read-only file system (a small tmpfs the test mounts;
// it needs root, as in CI): each save page tells the member that nothing was stored, and once
// the space is free (or the file system writable again) the next save stores. The save's
// failure is logged; the database on the read-only file system is opened to read (its pages
// still show), and the engine refuses the save's write.
TEST(FailedSaveOnDisk, FullDiskAndReadOnlyFileSystem) {
  struct Fault {
    const char* what;
    std::function<void(DatabaseOnTmpfs&)> apply, undo;
    std::string_view told;
    size_t log_lines;
    bool view_checked;  // a view of the page (a GET) is shown as usual meanwhile
  } faults[] = {
      {"full disk", [](DatabaseOnTmpfs& db) { db.Fill(); }, [](DatabaseOnTmpfs& db) { db.Free(); },
       "保存失败：信息未能保存，请稍后再试。", 1, false},
      {"read-only file system", [](DatabaseOnTmpfs& db) { ASSERT_TRUE(db.ReadOnly(true)); },
       [](DatabaseOnTmpfs& db) { ASSERT_TRUE(db.ReadOnly(false)); }, "保存失败：信息未能保存，请稍后再试。", 1,
       true},
  };
  for (const Fault& fault : faults) {
    for (const SavePage& page : kSavePages) {
      SCOPED_TRACE(std::string(fault.what) + ", " + std::string(page.prog_id));
      PageHarness h(Engine::SQLite);
      SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
      DatabaseOnTmpfs db(h);
      if (!db.mounted())
        GTEST_SKIP() << "no tmpfs could be mounted here (" << db.error() << "; root is needed): the "
                     << "full-disk and read-only rows did not run";
      const int64_t before = db.Rows(page.table);
      fault.apply(db);
      if (fault.view_checked) {
        PageHarness view(Engine::SQLite);
        AsMember(view, "vipdemo");
        view.ApplicationValue("connstr", Variant(db.connstr()));
        const auto outcome = view.Run(page.prog_id);
        EXPECT_FALSE(outcome.ended || outcome.redirected) << view.Body();
        EXPECT_EQ(view.Body().find("数据库连接出错"), std::string::npos) << view.Body();
        EXPECT_TRUE(view.ErrorLog().empty()) << view.ErrorLogTexts()[0];
      }
      {
        PageHarness run(Engine::SQLite);
        AsMember(run, "vipdemo");
        run.ApplicationValue("connstr", Variant(db.connstr()));
        run.Form(page.form);
        run.Run(page.prog_id);
        EXPECT_NE(run.Body().find(fault.told), std::string::npos) << run.Body();
        EXPECT_EQ(run.Body().find("alert"), std::string::npos) << run.Body();
        EXPECT_EQ(run.ErrorLog().size(), fault.log_lines);
      }
      fault.undo(db);
      EXPECT_EQ(db.Rows(page.table), before);
      {
        PageHarness run(Engine::SQLite);
        AsMember(run, "vipdemo");
        run.ApplicationValue("connstr", Variant(db.connstr()));
        run.Form(page.form);
        run.Run(page.prog_id);
        EXPECT_EQ(run.Body().find("保存失败"), std::string::npos);
      }
      EXPECT_EQ(db.Rows(page.table), before + 1);
    }
  }
}

// A tablespace of the PostgreSQL cluster on a small tmpfs the test mounts (owned by the server's
// user; root is needed, as in CI), holding the save pages' tables, emptied so that a new row
// needs a new page. The tables go back and the tablespace is dropped when it goes.
class TablespaceOnTmpfs {
 public:
  explicit TablespaceOnTmpfs(PageHarness& h) : h_(h), name_("qv_full_" + std::to_string(::getpid())) {
    const passwd* server = ::getpwnam("postgres");
    if (!server) {
      error_ = "no user postgres";
      return;
    }
    const std::string options =
        "size=4m,mode=700,uid=" + std::to_string(server->pw_uid) + ",gid=" + std::to_string(server->pw_gid);
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    h_.Exec("CREATE TABLESPACE " + name_ + " LOCATION '" + dir_.path().string() + "'");
    created_ = true;
    for (const SavePage& page : kSavePages) {
      h_.Exec("ALTER TABLE " + page.table + " SET TABLESPACE " + name_);
      h_.Exec("TRUNCATE " + page.table + " CASCADE");
    }
  }
  ~TablespaceOnTmpfs() {
    ado::ClosePooledConnections();
    if (created_) {
      const auto step = [&](const std::string& sql) {
        try {
          h_.Exec(sql);
        } catch (const vb::ScriptError& e) {
          ADD_FAILURE() << sql << ": " << e.description();
        }
      };
      if (filled_) step("DROP TABLE filler");
      for (const SavePage& page : kSavePages) step("ALTER TABLE " + page.table + " SET TABLESPACE pg_default");
      step("DROP TABLESPACE " + name_);
    }
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  // Fills the tablespace with a table of its own until the server finds no more space.
  void Fill() {
    h_.Exec("CREATE TABLE filler (x text) TABLESPACE " + name_);
    filled_ = true;
    for (int i = 0; i < 10000; ++i) {
      try {
        h_.Exec("INSERT INTO filler SELECT repeat(md5(g::text), 30) FROM generate_series(1, 100) g");
      } catch (const vb::ScriptError& e) {
        ASSERT_NE(e.description().find("space"), std::string::npos) << e.description();
        return;
      }
    }
    FAIL() << "the tablespace never filled up";
  }
  void Free() {
    h_.Exec("DROP TABLE filler");
    filled_ = false;
  }

 private:
  PageHarness& h_;
  std::string name_;
  qv::testing::TempDir dir_{"pgspace"};
  bool mounted_ = false;
  bool created_ = false;
  bool filled_ = false;
  std::string error_;
};

class FullTablespaceTest : public FailedSaveTest {};

// The save pages' tables on a full tablespace: each save tells the member that nothing was
// stored, stores nothing and is logged; once the space is free the next save stores.
TEST_P(FullTablespaceTest, EachSaveTellsTheMemberAndTheNextOneStoresOnceThereIsSpace) {
  PageHarness h(GetParam());
  SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
  TablespaceOnTmpfs space(h);
  if (!space.mounted())
    GTEST_SKIP() << "no tmpfs could be mounted here (" << space.error() << "; root is needed): the "
                 << "full-tablespace case did not run";
  const auto post = [&](const SavePage& page) {
    auto run = std::make_unique<PageHarness>(GetParam());
    AsMember(*run, "vipdemo");
    run->ApplicationValue("connstr", Variant(h.ConnStr()));
    run->Form(page.form);
    run->Run(page.prog_id);
    return run;
  };
  for (const SavePage& page : kSavePages) {
    SCOPED_TRACE(std::string(page.prog_id));
    space.Fill();
    {
      const auto run = post(page);
      EXPECT_NE(run->Body().find("保存失败：信息未能保存，请稍后再试。"), std::string::npos) << run->Body();
      EXPECT_EQ(run->ErrorLog().size(), 1u);
      EXPECT_FALSE(WasStored(run->Page()));
    }
    EXPECT_EQ(Count(h, "select count(*) from " + page.table), 0);
    space.Free();
    {
      const auto run = post(page);
      EXPECT_EQ(run->Body().find("保存失败"), std::string::npos) << run->Body();
      EXPECT_TRUE(run->ErrorLog().empty()) << run->ErrorLogTexts()[0];
      EXPECT_TRUE(WasStored(run->Page()));
    }
    EXPECT_EQ(Count(h, "select count(*) from " + page.table), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, FailedSaveTest, ado::testing::AllEngines(), ado::testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, FullTablespaceTest, ::testing::Values(Engine::PostgreSQL), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::member::testing

// FileSystemObject on a real temporary site: deletes inside the root, refusals of everything
// that leads out of it (absolute paths, "..", links, name prefixes) with nothing touched,
// wildcards, read-only files, folder sizes past 4 GB and listings that skip links leading out.
#include "platform/fso/fso.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/com/com.h"
#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "tests/support/temp_dir.h"

namespace qv::fso {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are made first, so one call can build a whole branch. The length is
// exactly the byte count given, which the size tests add up.
void Write(const fs::path& p, std::size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

// A temporary folder holding the site root "site", a sibling "site2" and a folder "outside".
class FsoTest : public ::testing::Test {
 protected:
  // The tree is built anew for each test, since several of them delete from it. The sizes inside
  // the root are distinct powers of ten, so a wrong total points to its cause: 1111 is all four
  // files once, 1116 would mean a link to the outside file was followed, 2211 that sub_link was
  // counted as well.
  void SetUp() override {
    dir_ = std::make_unique<qv::testing::TempDir>("fso");
    base_ = dir_->path();
    root_ = base_ / "site";
    Write(root_ / "index.html", 10);
    Write(root_ / "sub" / "a.txt", 100);
    Write(root_ / "sub" / "deep" / "b.txt", 1000);
    Write(root_ / "a?.txt", 1);  // a name that holds a wildcard character
    Write(base_ / "outside" / "secret.txt", 5);
    Write(base_ / "site2" / "x.txt", 5);
    // Two links lead out of the root and two stay inside, with a folder link and a file link of
    // either kind, so a rule that refuses or accepts links wholesale fails some test.
    fs::create_directory_symlink(base_ / "outside", root_ / "out_link");
    fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "secret_link.txt");
    fs::create_directory_symlink(root_ / "sub", root_ / "sub_link");
    fs::create_symlink(root_ / "index.html", root_ / "index_link.html");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
  }

  // Returns 0 when the call ends normally, so one comparison checks both that an error was raised
  // and which one. Other exception types pass through and fail the test.
  int32_t ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const vb::ScriptError& e) {
      return e.number();
    }
    return 0;
  }

  std::unique_ptr<qv::testing::TempDir> dir_;
  fs::path base_, root_;
};

TEST_F(FsoTest, DeletesFilesInsideTheRoot) {
  FileSystemObject fso(root_);
  fso.DeleteFile((root_ / "index.html").string());
  EXPECT_FALSE(fs::exists(root_ / "index.html"));
  // To std::filesystem on POSIX a backslash is an ordinary name character, so this string ends in
  // one odd name; the object has to split it itself. The check below spells the same file with
  // real separators.
  fso.DeleteFile((root_ / "sub\\deep\\b.txt").string());  // "\" separates as "/" does
  EXPECT_FALSE(fs::exists(root_ / "sub" / "deep" / "b.txt"));
  Write(root_ / "rel.txt", 1);
  fso.DeleteFile("rel.txt");  // relative to the root
  EXPECT_FALSE(fs::exists(root_ / "rel.txt"));
  fso.DeleteFile("sub/deep/../a.txt");  // ".." that stays inside
  EXPECT_FALSE(fs::exists(root_ / "sub" / "a.txt"));
}

TEST_F(FsoTest, RefusalsTouchNothing) {
  FileSystemObject fso(root_);
  // Unlinking on POSIX asks for write access to the folder, not to the file, so the system alone
  // would let this file go. The refusal expected for it below has to come from the object's own
  // look at the file.
  fs::permissions(root_ / "sub" / "a.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Case {
    std::string path;
    int32_t error;
    const char* fault;
  };
  const std::string r = root_.string();
  // Where a path leads counts before whether it exists: missing/../out_link/secret.txt is refused,
  // not reported as missing. In the row with backslashes the first ".." returns from sub to the
  // root and the second leaves it. Kinds of absence stay apart: a missing last name, or a folder
  // in its place, is a missing file, while a missing or non-folder part before it is a missing
  // path.
  const Case cases[] = {
      {(base_ / "outside" / "secret.txt").string(), vb::err::kPermissionDenied, "absolute path outside"},
      {r + "/../outside/secret.txt", vb::err::kPermissionDenied, "\"..\" out of the root"},
      {"sub\\..\\..\\outside\\secret.txt", vb::err::kPermissionDenied, "\"..\\\" out of the root"},
      {r + "/out_link/secret.txt", vb::err::kPermissionDenied, "folder link leading out"},
      {r + "/secret_link.txt", vb::err::kPermissionDenied, "file link leading out"},
      {r + "/missing/../out_link/secret.txt", vb::err::kPermissionDenied, "\"..\" after a missing folder"},
      {(base_ / "site2" / "x.txt").string(), vb::err::kPermissionDenied, "a sibling sharing the prefix"},
      {r + "/*.txt", 52, "wildcard expanded"},
      {r + "/a?.txt", 52, "\"?\" taken as a name"},
      {r + "/sub/a.txt", vb::err::kPermissionDenied, "read-only file deleted without force"},
      {r + "/nothere.txt", vb::err::kFileNotFound, "missing file"},
      {r + "/nofolder/x.txt", vb::err::kPathNotFound, "missing folder"},
      {r + "/sub", vb::err::kFileNotFound, "a folder deleted as a file"},
      {r + "/index.html/x", vb::err::kPathNotFound, "a file used as a folder"},
      {"", vb::err::kInvalidProcedureCall, "empty path"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile(c.path); }), c.error) << c.path << ": " << c.fault;

  for (const fs::path& kept : {base_ / "outside" / "secret.txt", base_ / "site2" / "x.txt", root_ / "a?.txt",
                               root_ / "sub" / "a.txt", root_ / "index.html"})
    EXPECT_TRUE(fs::exists(kept)) << kept;
  // exists() would follow the link and answer for secret.txt, so the link entry itself is asked
  // about.
  EXPECT_TRUE(fs::is_symlink(root_ / "secret_link.txt"));

  fso.DeleteFile(r + "/sub/a.txt", true);  // force takes the read-only file
  EXPECT_FALSE(fs::exists(root_ / "sub" / "a.txt"));
}

TEST_F(FsoTest, DeletingALinkInsideKeepsItsTarget) {
  FileSystemObject fso(root_);
  // A link as the last name is removed itself, while a link in the folder part is followed, as the
  // deletion through sub_link below shows.
  fso.DeleteFile((root_ / "index_link.html").string());
  EXPECT_FALSE(fs::is_symlink(root_ / "index_link.html"));
  EXPECT_TRUE(fs::exists(root_ / "index.html"));
  fso.DeleteFile((root_ / "sub_link" / "a.txt").string());  // through a folder link inside
  EXPECT_FALSE(fs::exists(root_ / "sub" / "a.txt"));
}

TEST_F(FsoTest, ExistenceTests) {
  FileSystemObject fso(root_);
  const std::string r = root_.string();
  EXPECT_TRUE(fso.FileExists(r + "/index.html"));
  EXPECT_TRUE(fso.FileExists(r + "\\sub\\a.txt"));
  EXPECT_TRUE(fso.FileExists(r + "/index_link.html"));
  EXPECT_FALSE(fso.FileExists(r + "/sub")) << "a folder is no file";
  EXPECT_FALSE(fso.FileExists(r + "/nothere.txt"));
  EXPECT_FALSE(fso.FileExists(r + "/index.html/x"));
  EXPECT_FALSE(fso.FileExists(""));
  EXPECT_TRUE(fso.FolderExists(r + "/sub/deep"));
  EXPECT_TRUE(fso.FolderExists(r));
  EXPECT_FALSE(fso.FolderExists(r + "/index.html")) << "a file is no folder";
  EXPECT_FALSE(fso.FolderExists(""));
  // Both questions are put for all three paths, because the refusal comes before the kind is
  // looked at. A plain False is kept for missing, empty or wrong-kind paths inside.
  for (const std::string& out :
       {(base_ / "outside" / "secret.txt").string(), r + "/secret_link.txt", r + "/out_link"}) {
    EXPECT_EQ(ErrorOf([&] { fso.FileExists(out); }), vb::err::kPermissionDenied) << out;
    EXPECT_EQ(ErrorOf([&] { fso.FolderExists(out); }), vb::err::kPermissionDenied) << out;
  }
}

TEST_F(FsoTest, FolderListingAndSizes) {
  FileSystemObject fso(root_);
  auto site = fso.GetFolder(root_.string());
  EXPECT_EQ(site->Name(), "site");
  // Regular files only, links not followed: 10 + 1 + 100 + 1000.
  EXPECT_EQ(site->Size(), 1111);
  EXPECT_EQ(fso.GetFolder(root_.string() + "/sub")->Size(), 1100);

  std::set<std::string> folders, files;
  for (const auto& f : site->SubFolders()->Items()) folders.insert(f->Name());
  for (const auto& f : site->Files()->Items()) files.insert(f->Name());
  // A link inside the root is listed although Size does not go through it: sub_link appears here,
  // yet its 1100 bytes are not in the 1111 above.
  EXPECT_EQ(folders, (std::set<std::string>{"sub", "sub_link"})) << "out_link leads out";
  EXPECT_EQ(files, (std::set<std::string>{"index.html", "a?.txt", "index_link.html"}))
      << "secret_link.txt leads out";
  // Asked for by name, the link is the starting folder and is followed, unlike a link met on the
  // way down.
  EXPECT_EQ(site->SubFolders()->Item("sub_link")->Size(), 1100);
  EXPECT_EQ(site->Files()->Item("index.html")->Size(), 10);
  // The collection hides this link altogether, so looking it up gives a missing file, where
  // GetFile on the same path gives a refusal.
  EXPECT_EQ(ErrorOf([&] { site->Files()->Item("secret_link.txt"); }), vb::err::kFileNotFound);

  fs::create_directory(root_ / "empty");
  EXPECT_EQ(fso.GetFolder("empty")->Size(), 0);
  EXPECT_EQ(fso.GetFolder("empty")->Files()->Count(), 0);

  EXPECT_EQ(ErrorOf([&] { fso.GetFolder(root_.string() + "/nothere"); }), vb::err::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fso.GetFolder(root_.string() + "/index.html"); }), vb::err::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fso.GetFolder(root_.string() + "/out_link"); }), vb::err::kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { fso.GetFolder(root_.string() + "/.."); }), vb::err::kPermissionDenied);

  // The folder object is taken before the removal and sized after it: a vanished folder must raise
  // rather than count as 0.
  auto sub = fso.GetFolder("sub");
  fs::remove_all(root_ / "sub");
  EXPECT_EQ(ErrorOf([&] { sub->Size(); }), vb::err::kPathNotFound) << "a folder gone meanwhile";
}

TEST_F(FsoTest, SizesPastFourGigabytes) {
  // 5 x 1073741824 = 5368709120. A size cut to 32 bits would read 1073741824, so a narrow counter
  // shows at once.
  const std::uintmax_t five_gib = 5ull << 30;
  { std::ofstream(root_ / "sub" / "big.bin"); }
  fs::resize_file(root_ / "sub" / "big.bin", five_gib);  // sparse: takes no disk space
  FileSystemObject fso(root_);
  EXPECT_EQ(fso.GetFile("sub/big.bin")->Size(), 5368709120);
  EXPECT_EQ(fso.GetFolder(root_.string())->Size(), 5368709120 + 1111);
}

TEST_F(FsoTest, FileProperties) {
  FileSystemObject fso(root_);
  // 2008-05-05 15:06:40 UTC, read back in a zone eight hours east.
  struct timespec times[2] = {{1210000000, 0}, {1210000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "sub" / "a.txt").c_str(), times, 0), 0);
  // The text is copied because setenv may invalidate the pointer getenv returned; afterwards
  // old_tz just tells a variable that was set from one that was not.
  const char* old_tz = std::getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  // In a POSIX TZ value the number is what is added to local time to reach UTC, so CST-8 lies
  // eight hours ahead: 15:06:40 UTC becomes 23:06:40. The date must be read before the old zone is
  // restored.
  setenv("TZ", "CST-8", 1);
  tzset();
  auto file = fso.GetFile(root_.string() + "\\sub\\a.txt");
  vb::DateValue modified = file->DateLastModified();
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(modified, vb::MakeDate(2008, 5, 5, 23, 6, 40));
  EXPECT_EQ(file->Name(), "a.txt");
  EXPECT_EQ(file->Size(), 100);
  EXPECT_EQ(fso.GetFile("index_link.html")->Name(), "index_link.html");
  EXPECT_EQ(ErrorOf([&] { fso.GetFile("sub"); }), vb::err::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { fso.GetFile("secret_link.txt"); }), vb::err::kPermissionDenied);
}

TEST_F(FsoTest, CreatedThroughTheRegistryForTheCurrentRoot) {
  com::Registry registry;
  fs::path current = root_;
  // The callback holds current by reference, so a Create sees the value at that moment and the
  // assignments below act as new requests.
  RegisterComponents(registry, [&] { return current; });
  auto fso = std::dynamic_pointer_cast<FileSystemObject>(registry.Create("scripting.filesystemobject"));
  ASSERT_TRUE(fso);
  EXPECT_TRUE(fso->FileExists((root_ / "index.html").string()));
  EXPECT_EQ(ErrorOf([&] { fso->FileExists((base_ / "site2" / "x.txt").string()); }), vb::err::kPermissionDenied);

  current = base_ / "site2";  // the next request serves another root
  auto other = std::dynamic_pointer_cast<FileSystemObject>(registry.Create("Scripting.FileSystemObject"));
  EXPECT_TRUE(other->FileExists((base_ / "site2" / "x.txt").string()));

  current.clear();  // no request on this thread
  EXPECT_EQ(ErrorOf([&] { registry.Create("Scripting.FileSystemObject"); }), 429);
}

// The resolution the file-system object applies, for callers that confine to a folder of their own.
TEST_F(FsoTest, RealPathFollowsLinksAndIsInsideComparesWholeNames) {
  // Expected values are built on the resolved root, because the temporary folder may itself lie
  // behind a link.
  const fs::path root = *RealPath(root_);
  EXPECT_EQ(*RealPath(root_ / "sub_link" / "a.txt"), root / "sub" / "a.txt");
  EXPECT_EQ(*RealPath(root_ / "sub" / "deep" / ".." / "missing.txt"), root / "sub" / "missing.txt");
  EXPECT_TRUE(IsInside(*RealPath(root_ / "sub_link"), root / "sub"));
  EXPECT_TRUE(IsInside(root / "sub", root / "sub"));
  EXPECT_FALSE(IsInside(*RealPath(root_ / "out_link" / "secret.txt"), root));
  EXPECT_FALSE(IsInside(root / "subway", root / "sub"));
  EXPECT_FALSE(IsInside(root, root / "sub"));
}

TEST(FsoExtension, TextAfterTheLastDot) {
  // Both separators end the search for a dot, so dir.d/file has no extension. A leading dot counts
  // like any other, and letter case is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "txt"},   {"notes.asp.bak", "bak"},    {"noext", ""},
      {"dir.d/file", ""}, {"C:\\x\\PHOTO.JPG", "JPG"}, {".htaccess", "htaccess"},
      {"a.", ""},         {"/site/x.d\\y", ""},        {"", ""},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(FileSystemObject::GetExtensionName(path), ext) << path;
}

}  // namespace
}  // namespace qv::fso

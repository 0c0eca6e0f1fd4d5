// The rule for private files named by a site path: the mapped path moves from the document root
// into the private folder that the host names, and without one nothing is mapped at all (the file
// is never looked for where the host serves files).
#include "frame/private_files.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/vb/script_error.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

namespace fs = std::filesystem;
using testing::PageHarness;

TEST(PrivateFiles, APageRelativeOrRootPathMovesIntoThePrivateFolder) {
  PageHarness h;
  h.Create("Quelvarin.Class112");  // a page of \admin\Item\, for the page-relative path
  const fs::path expected = h.PrivateFolder() / "admin" / "Item" / "database" / "#Item.mdb";
  EXPECT_EQ(MapPrivatePath("database/#Item.mdb"), expected.string());
  EXPECT_EQ(MapPrivatePath("/admin/Item/database/#Item.mdb"), expected.string());
  EXPECT_EQ(MapPrivatePath("../Item/./database/#Item.mdb"), expected.string());
  EXPECT_THROW(MapPrivatePath("../../../etc/passwd"), vb::ScriptError) << "MapPath refuses to climb";
  EXPECT_THROW(MapPrivatePath("/"), vb::ScriptError) << "the root is no file";
}

TEST(PrivateFiles, WithoutAPrivateFolderNothingIsMapped) {
  PageHarness h;
  h.ApplicationValue(std::string(kPrivateFolderKey), vb::Variant(""));
  h.Create("Quelvarin.Class112");
  EXPECT_THROW(MapPrivatePath("database/#Item.mdb"), vb::ScriptError);
}

TEST(PrivateFiles, AFileInAGivenPrivateFolder) {
  EXPECT_EQ(PrivateFileIn("/p", "/admin/Item/database/#Item.mdb"), fs::path("/p/admin/Item/database/#Item.mdb"));
  EXPECT_THROW(PrivateFileIn("/p", "/admin/../../x"), std::invalid_argument);
  EXPECT_THROW(PrivateFileIn("/p", "/"), std::invalid_argument);
}

}  // namespace
}  // namespace qv::frame

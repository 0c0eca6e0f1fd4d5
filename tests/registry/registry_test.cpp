// The class table, the component registration and the exported entry points of libQuelvarin.so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "frame/admin_access.h"
#include "frame/page_object.h"
#include "platform/ado/ado.h"
#include "platform/com/com.h"
#include "platform/vb/functions.h"
#include "registry/class_table.h"
#include "registry/entry_points.h"
#include "tests/support/harness.h"

namespace qv::registry {
namespace {

using vb::Variant;

// Checks that the class table, the component registry and the library's exported C functions
// describe one and the same set of page classes. A probe class whose single block does nothing is
// registered beside the real pages, so lookup and creation have a fixed target that doesn't depend
// on any real page. Tests that walk the whole table skip such test classes wherever a rule holds
// for real pages only, and the shared library is compared with the table linked into this program.
const frame::PageClass kProbe({.class_name = "Class9501",
                               .page_path = "\\admin\\frametest\\Registry.asp",
                               .blocks = {{1, [](frame::PageObject&) {}}}});
QV_PAGE_CLASS(kProbe);

// Matches by name alone: "Class9" at position 0 and nine characters in all, so Class9501 counts
// but Class950 and Class95010 don't. A real page numbered 9000 to 9999 would drop out of the
// checks below.
bool IsTestClass(const frame::PageClass& c) {
  return c.class_name().rfind("Class9", 0) == 0 && c.class_name().size() == 9;
}

TEST(ClassTable, FindsClassesByIdentifierAndPathInAnyCase) {
  EXPECT_EQ(FindByProgId("Quelvarin.Class9501"), &kProbe);
  EXPECT_EQ(FindByProgId("quelvarin.CLASS9501"), &kProbe);
  // The prefix is required, and the next case shows that the identifier must match to its end.
  EXPECT_EQ(FindByProgId("Class9501"), nullptr);
  EXPECT_EQ(FindByProgId("Quelvarin.Class95010"), nullptr);
  EXPECT_EQ(FindByPagePath("/admin/frametest/registry.asp"), &kProbe);
  EXPECT_EQ(FindByPagePath("\\ADMIN\\frametest\\Registry.ASP"), &kProbe);
  // The leading slash may be missing, and either kind of slash matches the other.
  EXPECT_EQ(FindByPagePath("admin/frametest/registry.asp"), &kProbe);
  EXPECT_EQ(FindByPagePath("/Admin\\FrameTest/registry.asp"), &kProbe);
  // The dot stands only for itself, so the path isn't treated as a pattern.
  EXPECT_EQ(FindByPagePath("/admin/frametest/registryXasp"), nullptr);
  EXPECT_EQ(FindByPagePath("/admin/frametest/registry.asp/"), nullptr);
  EXPECT_EQ(FindByPagePath("/admin/frametest/registry.aspx"), nullptr);
  frame::PageObjectRef p = CreatePage("QUELVARIN.Class9501");
  ASSERT_TRUE(p);
  EXPECT_EQ(&p->page_class(), &kProbe);
  EXPECT_EQ(frame::CurrentPageObject(), p);
  EXPECT_EQ(CreatePage("Quelvarin.Nothing"), nullptr);
  // CreatePage also made the page the current one; this keeps it from staying current for later
  // tests.
  frame::ReleaseCurrentPageObject();
}

TEST(ClassTable, EveryPageClassIsWellFormed) {
  std::set<std::string> paths;
  long last = -1;
  for (const frame::PageClass* c : AllPageClasses()) {
    // Skips the five letters of "Class". Rebuilding the name from the number then catches leading
    // zeros and trailing text: Class007 would give 7 and so Class7.
    long number = std::stol(c->class_name().substr(5));
    EXPECT_EQ(c->class_name(), "Class" + std::to_string(number));
    // Strictly greater, so a repeated number fails as well as a misplaced one.
    EXPECT_GT(number, last) << "sorted by class number";
    last = number;
    EXPECT_EQ(c->prog_id(), "Quelvarin." + c->class_name());
    // Paths are compared in lower case because the path lookup ignores case; two that differ only
    // in case would collide there.
    EXPECT_TRUE(paths.insert(vb::LCase(c->page_path())).second) << "two classes serve " << c->page_path();
    if (IsTestClass(*c)) continue;
    // Administrator pages agree with the permission table.
    if (vb::LCase(c->page_path()).rfind("\\admin\\", 0) == 0) {
      const frame::AdminPageCheck* row = frame::FindAdminPageCheck(c->class_name());
      ASSERT_NE(row, nullptr) << c->class_name() << " has no row in the administrator table";
      EXPECT_EQ(row->page, c->page_path()) << c->class_name();
      // A row with a block of zero or less names no block to look for.
      if (row->block > 0) {
        EXPECT_NE(c->FindBlock(row->block), nullptr) << c->class_name() << " lacks its check block";
      }
    }
  }
}

// A block that a host page leaves out never runs in the browser: every page class of the
// library has a host page that calls each of its blocks once, in ascending order, and the host
// finds the class by the path of that page.
TEST(ClassTable, EveryHostPageCallsItsClassBlocksInOrder) {
  for (const frame::PageClass* c : AllPageClasses()) {
    if (IsTestClass(*c)) continue;
    // Turns \admin\a.asp into admin/a.asp, the relative form ReadHostPage is given.
    std::string file = c->page_path().substr(1);
    std::replace(file.begin(), file.end(), '\\', '/');
    SCOPED_TRACE(file);
    const std::string html = frame::testing::ReadHostPage(file);
    ASSERT_FALSE(html.empty()) << "no host page for " << c->class_name();
    EXPECT_EQ(frame::testing::HostPageBlockCalls(html), frame::testing::ListedBlocks(*c));
    EXPECT_EQ(FindByPagePath("/" + file), c);
  }
}

TEST(Components, PageClassesAndPlatformObjectsAreCreatable) {
  RegisterAllComponents();
  RegisterAllComponents();  // a second call changes nothing
  com::Registry& r = com::Registry::Global();
  EXPECT_TRUE(r.Contains("Quelvarin.Class9501"));
  vb::ObjectRef page = com::CreateObject("quelvarin.class9501");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->TypeName(), "Class9501");
  EXPECT_TRUE(std::dynamic_pointer_cast<ado::Connection>(com::CreateObject("ADODB.Connection")));
  EXPECT_TRUE(std::dynamic_pointer_cast<ado::Recordset>(com::CreateObject("ADODB.Recordset")));
  EXPECT_TRUE(com::CreateObject("VBScript.RegExp"));
  // The file-system object needs a request's site root.
  frame::testing::PageHarness h([] {
    frame::testing::HarnessOptions o;
    o.build_schema = false;
    return o;
  }());
  h.Create("Quelvarin.Class9501");
  vb::ObjectRef fso = frame::Server().CreateObject("Scripting.FileSystemObject");
  ASSERT_TRUE(fso);
  EXPECT_EQ(fso->TypeName(), "FileSystemObject");
}

#ifdef QV_LIBQUELVARIN
TEST(SharedLibrary, ExportsTheEntryPoints) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* lib = dlopen(QV_LIBQUELVARIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto sym = [&](const char* name) {
    void* p = dlsym(lib, name);
    // Doesn't stop the test, so each missing name is reported before the assertion below prevents
    // a call through a null pointer.
    EXPECT_NE(p, nullptr) << name;
    return p;
  };
  // dlsym returns an untyped pointer, so the compiler can't check these signatures; a changed
  // entry point must be changed here too.
  auto reg = reinterpret_cast<int32_t (*)()>(sym("Quelvarin_RegisterServer"));
  auto count = reinterpret_cast<int32_t (*)()>(sym("Quelvarin_ClassCount"));
  auto prog_id = reinterpret_cast<const char* (*)(int32_t)>(sym("Quelvarin_ClassProgId"));
  auto page_path = reinterpret_cast<const char* (*)(int32_t)>(sym("Quelvarin_ClassPagePath"));
  auto create = reinterpret_cast<QuelvarinPage* (*)(const char*)>(sym("Quelvarin_CreateObject"));
  auto run = reinterpret_cast<int32_t (*)(QuelvarinPage*, int32_t)>(sym("Quelvarin_RunBlock"));
  auto release = reinterpret_cast<void (*)(QuelvarinPage*)>(sym("Quelvarin_Release"));
  auto can_unload = reinterpret_cast<int32_t (*)()>(sym("Quelvarin_CanUnloadNow"));
  ASSERT_TRUE(reg && count && prog_id && page_path && create && run && release && can_unload);

  EXPECT_EQ(reg(), 0);
  // The library holds exactly the page classes of this build (the test classes live here only).
  size_t pages = 0;
  for (const frame::PageClass* c : AllPageClasses()) pages += IsTestClass(*c) ? 0 : 1;
  ASSERT_EQ(static_cast<size_t>(count()), pages);
  for (int32_t i = 0; i < count(); ++i) {
    // The identifier comes from the library but is looked up in this program's table, so the two
    // must agree on the path.
    const frame::PageClass* c = FindByProgId(prog_id(i));
    ASSERT_NE(c, nullptr) << prog_id(i);
    EXPECT_EQ(c->page_path(), page_path(i));
  }
  // Valid indexes run from 0 to count() - 1; outside them the result is null.
  EXPECT_EQ(prog_id(count()), nullptr);
  EXPECT_EQ(page_path(-1), nullptr);
  EXPECT_EQ(create("Quelvarin.Class9501"), nullptr) << "test classes are not in the library";
  EXPECT_EQ(create(nullptr), nullptr);
  // The failed creations above left no page alive to hold the library.
  EXPECT_EQ(can_unload(), 1);
  if (count() > 0) {
    QuelvarinPage* page = create(prog_id(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(can_unload(), 0);
    EXPECT_EQ(run(page, 99999), 438);
    // Must come before dlclose, as the page's code lives in the library.
    release(page);
    EXPECT_EQ(can_unload(), 1);
  }
  EXPECT_EQ(run(nullptr, 1), 424);
  dlclose(lib);
}
#endif

}  // namespace
}  // namespace qv::registry

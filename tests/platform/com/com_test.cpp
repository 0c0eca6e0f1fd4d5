// The component registry: case-insensitive identifiers, the unknown-class error, factory
// failures passing through, and lookups running while other threads register.
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/vb/script_error.h"

namespace qv::com {
namespace {

// Reports the name it was built with as its type name, so a test can tell from the created object
// which factory made it.
class Thing : public vb::Object {
 public:
  explicit Thing(std::string name) : name_(std::move(name)) {}
  std::string TypeName() const override { return name_; }

 private:
  std::string name_;
};

// The lambda keeps its own copy of the name, so the factory stays usable after this call returns,
// and each run allocates a new Thing.
Factory Making(std::string name) {
  return [name] { return std::make_shared<Thing>(name); };
}

// Returns void because FAIL() leaves the function with a plain return. An exception of another
// type is not caught here and fails the calling test.
void ExpectInvalidClass(const Registry& r, std::string_view progid) {
  try {
    r.Create(progid);
    FAIL() << "created " << progid;
  } catch (const vb::ScriptError& e) {
    // The code is above the int32_t maximum, so the cast turns it into the negative number the
    // error carries, -2147221005.
    EXPECT_EQ(e.number(), static_cast<int32_t>(0x800401F3u)) << progid;
    EXPECT_EQ(e.description(), "Invalid class string") << progid;
  }
}

TEST(Registry, IdentifiersMatchWithoutRegardToCase) {
  Registry r;
  r.Register("ADODB.Recordset", Making("Recordset"));
  for (const char* id : {"ADODB.Recordset", "adodb.recordset", "AdoDb.RecordSet"}) {
    EXPECT_TRUE(r.Contains(id)) << id;
    EXPECT_EQ(r.Create(id)->TypeName(), "Recordset") << id;
  }
  // One entry remains, in the spelling given to Register, whatever spellings the lookups used.
  EXPECT_EQ(r.ProgIds(), std::vector<std::string>{"ADODB.Recordset"});
}

TEST(Registry, EachCreateMakesANewObject) {
  Registry r;
  r.Register("Scripting.FileSystemObject", Making("FileSystemObject"));
  // Both temporaries live until the comparison ends, so the second object cannot reuse the first
  // one's address.
  EXPECT_NE(r.Create("Scripting.FileSystemObject"), r.Create("scripting.filesystemobject"));
}

TEST(Registry, UnknownIdentifiersRaiseInvalidClassString) {
  Registry r;
  r.Register("ADODB.Connection", Making("Connection"));
  // Nothing at all, an unregistered name, a longer one, a bare prefix and a leading space: the
  // whole identifier must match, and it is not trimmed.
  for (const char* id : {"", "MSWC.Counters", "ADODB.Connection2", "ADODB", " ADODB.Connection"}) {
    ExpectInvalidClass(r, id);
  }
}

TEST(Registry, FactoryWithoutObjectIsAnUnknownClass) {
  Registry r;
  // The identifier is registered, so the error comes from the null reference the factory returns.
  r.Register("Broken.Thing", [] { return vb::ObjectRef(); });
  ExpectInvalidClass(r, "Broken.Thing");
}

TEST(Registry, FactoryErrorsPassThrough) {
  Registry r;
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void.
  r.Register("Failing.Thing", []() -> vb::ObjectRef { throw vb::ScriptError(70); });
  try {
    r.Create("failing.thing");
    FAIL();
  } catch (const vb::ScriptError& e) {
    EXPECT_EQ(e.number(), 70);
  }
}

TEST(Registry, ReRegisteringReplacesAndUnregisterRemoves) {
  Registry r;
  r.Register("A.B", Making("first"));
  // Differs from the first identifier only in case, so it takes over that entry.
  r.Register("a.b", Making("second"));
  EXPECT_EQ(r.Create("A.B")->TypeName(), "second");
  EXPECT_TRUE(r.Unregister("A.b"));
  EXPECT_FALSE(r.Unregister("A.b"));
  ExpectInvalidClass(r, "A.B");
}

TEST(Registry, EmptyIdentifierOrFactoryIsRefused) {
  Registry r;
  EXPECT_THROW(r.Register("", Making("x")), vb::ScriptError);
  EXPECT_THROW(r.Register("X.Y", Factory()), vb::ScriptError);
  EXPECT_TRUE(r.ProgIds().empty());
}

TEST(Registry, FactoryMayCreateThroughTheRegistry) {
  // A factory runs outside the registry's lock, so it may create its parts the same way.
  Registry r;
  r.Register("Part", Making("Part"));
  r.Register("Whole", [&r] { return r.Create("Part"); });
  EXPECT_EQ(r.Create("Whole")->TypeName(), "Part");
}

TEST(Registry, LookupsRunWhileOthersRegister) {
  Registry r;
  r.Register("Stable.Thing", Making("Stable"));
  // Atomic because four threads may set it; it is checked once, after the joins.
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    // Each name is new, so the registry keeps growing while the other threads look up.
    for (int i = 0; i < 500; ++i) r.Register("Extra." + std::to_string(i), Making("Extra"));
  });
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        if (r.Create("stable.thing")->TypeName() != "Stable") failed = true;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(failed);
  // The 500 Extra entries plus Stable.Thing.
  EXPECT_EQ(r.ProgIds().size(), 501u);
}

// The texts of a registration are read without running its factory.
TEST(Registry, KeepsTextsWithARegistration) {
  Registry r;
  int made = 0;
  r.Register("Has.Texts",
             [&made] {
               ++made;
               return std::make_shared<Thing>("t");
             },
             {.version = "3.1", .about = "made here"});
  r.Register("No.Texts", Making("n"));
  // Stops the test here if there is no description, before the lines below dereference it.
  ASSERT_TRUE(r.Describe("HAS.texts"));
  EXPECT_EQ(r.Describe("has.texts")->version, "3.1");
  EXPECT_EQ(r.Describe("has.texts")->about, "made here");
  ASSERT_TRUE(r.Describe("No.Texts"));
  EXPECT_TRUE(r.Describe("No.Texts")->version.empty());
  EXPECT_FALSE(r.Describe("Not.There"));
  EXPECT_EQ(made, 0);
  r.Register("Has.Texts", Making("again"));  // a new registration brings its own texts
  EXPECT_TRUE(r.Describe("Has.Texts")->version.empty());
  r.Unregister("Has.Texts");
  EXPECT_FALSE(r.Describe("Has.Texts"));
}

TEST(Registry, GlobalRegistryBacksTheFreeFunctions) {
  RegisterClass("QvTest.GlobalThing", Making("GlobalThing"));
  EXPECT_EQ(CreateObject("qvtest.globalthing")->TypeName(), "GlobalThing");
  // The global registry outlives this test, so the entry is removed again.
  EXPECT_TRUE(Registry::Global().Unregister("QvTest.GlobalThing"));
  EXPECT_THROW(CreateObject("QvTest.GlobalThing"), vb::ScriptError);
}

}  // namespace
}  // namespace qv::com

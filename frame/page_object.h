// The page-object and host contract. A page class is data plus functions: a PageClass descriptor
// (class name, page path, ordered field names, blocks by number, helpers by name) registered with
// QV_PAGE_CLASS; a PageObject is one instance of it, with its fields in a slot vector.
// Threading: a page object belongs to the thread that created it. The thread's PageContext and
// CurrentPageObject are thread_local; nothing here is shared between threads but the class table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/vb/variant.h"
#include "platform/web/web.h"

namespace qv::frame {

using vb::Variant;

// ---- Abort code ------------------------------------------------------------------------------

// The error number a block raises right after it has ended or redirected the response.
inline constexpr int32_t kAbortCode = static_cast<int32_t>(0xFF30E68Cu);
// True when `e` carries exactly the abort code (the whole 32-bit number).
inline bool IsAbort(const vb::ScriptError& e) { return e.number() == kAbortCode; }
// Raises the abort code; call right after Response End or Redirect.
[[noreturn]] void RaiseAbort();

// ---- Descriptors -----------------------------------------------------------------------------

class PageObject;
class Field;
class HelperName;

// Arguments of a helper call, each passed by reference: a helper may rewrite them.
using HelperArgs = std::vector<Variant>;

// A block: no parameters, no result. It runs under the error convention as "VelmartoN".
using BlockFn = std::function<void(PageObject&)>;
// A helper body: reads and rewrites `args`, builds its result in `result` (the value returned
// when it fails part-way). It runs under the error convention under the helper's name.
using HelperFn = std::function<void(PageObject&, HelperArgs& args, Variant& result)>;

// One entry of a class's block table.
struct Block {
  int number = 0;     // N of VelmartoN
  BlockFn body = {};  // the block's statements
};

// One entry of a class's helper table.
struct Helper {
  std::string name;                      // method name, as the host and the ErrorLog name it
  std::vector<std::string> params = {};  // parameter names, in order (their count is checked)
  HelperFn body = {};
};

// A named group of field names that page classes splice into their field list.
struct FieldGroup {
  std::span<const std::string_view> names;
};

// The field list of a class: groups, handles and single names, in declaration order. A field
// the page also reads through a handle is listed by that handle, so its name is spelled once:
//   .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, f::i, lf::keywords, "n2")
// (the handles must be defined before the class in the page's file).
template <class... Parts>
std::vector<std::string> Fields(const Parts&... parts);

// What a page file writes to define its class.
struct PageClassSpec {
  std::string class_name;                // "Class10"
  std::string page_path;                 // "\admin\about\index.asp", from the site root
  std::vector<std::string> fields = {};  // public fields in declaration order
  std::vector<Block> blocks = {};        // listed blocks; numbers need not be contiguous
  std::vector<Helper> helpers = {};      // public helper methods
  BlockFn on_create = nullptr;           // extra OnCreate steps, run after AcquirePageContext
};

namespace detail {
// A name index built once per class: names compared as vb::EqualsIgnoreCase compares them, each
// mapped to a number. One open-addressed table of (hash tag, entry) cells, at most half full, so
// a lookup hashes the name once, reads a cell or two and compares the text only when the tags
// agree; a name the class lacks is mostly rejected by its tag alone.
class NameIndex {
 public:
  // Adds `name` with `value`; false (nothing added) when the index holds the name in any case.
  bool Add(std::string_view name, int32_t value);
  // The value of `name` in any case; -1 when the index lacks it.
  int32_t Find(std::string_view name) const;

 private:
  struct Cell {
    uint32_t tag = 0;    // the high half of the name's hash
    int32_t entry = -1;  // index in entries_, -1 for an empty cell
  };
  struct Entry {
    std::string name;
    int32_t value;
  };
  void Place(uint64_t hash, int32_t entry);
  std::vector<Cell> cells_;  // a power of two in size
  std::vector<Entry> entries_;
};
}  // namespace detail

// An immutable, validated page class. Construction checks the spec (unique field, block and
// helper names) and throws std::logic_error on a fault, so a broken page file fails at start-up.
// It also resolves every field name once: to the slot of a Field handle by the handle's id, and
// to the slot of a name of any letter case by a map that compares without lower-case copies.
// Safe to share between threads once constructed.
class PageClass {
 public:
  explicit PageClass(PageClassSpec spec);
  PageClass(const PageClass&) = delete;
  PageClass& operator=(const PageClass&) = delete;

  // "Class10".
  const std::string& class_name() const { return spec_.class_name; }
  // "Quelvarin.Class10".
  const std::string& prog_id() const { return prog_id_; }
  // "\admin\about\index.asp".
  const std::string& page_path() const { return spec_.page_path; }
  // Field names in declaration order.
  const std::vector<std::string>& fields() const { return spec_.fields; }
  // Blocks in ascending order of their numbers.
  const std::vector<Block>& blocks() const { return spec_.blocks; }
  // Helpers in declaration order.
  const std::vector<Helper>& helpers() const { return spec_.helpers; }
  // The extra OnCreate steps (may be empty).
  const BlockFn& on_create() const { return spec_.on_create; }

  // Slot of a field by case-insensitive name; -1 when the class has no such field.
  int FieldSlot(std::string_view name) const;
  // Slot of the field behind a handle; -1 when the class has no such field.
  int FieldSlot(const Field& f) const;
  // The block with number `n`, or nullptr when the class does not list it.
  const Block* FindBlock(int n) const;
  // The helper by case-insensitive name, or nullptr.
  const Helper* FindHelper(std::string_view name) const;
  // The helper behind a handle, or nullptr (one vector lookup).
  const Helper* FindHelper(const HelperName& name) const;

 private:
  PageClassSpec spec_;
  std::string prog_id_;
  detail::NameIndex slots_;                 // field name (any case) -> slot
  detail::NameIndex helpers_;               // helper name (any case) -> index
  std::vector<int32_t> slot_by_id_;         // Field id -> slot, -1 for the ids of other names
  std::vector<int32_t> helper_by_id_;       // HelperName id -> index in helpers(), -1 for other names
  std::vector<std::string> block_methods_;  // "Velmarto<n>" of each block, in the order of blocks()
  friend class PageObject;                  // RunBlock names its block's method by it
};

// Registers a page class for creation by programmatic identifier and page path. Page files use
// QV_PAGE_CLASS instead of calling it.
void RegisterPageClass(const PageClass& cls);
// Every registered class, in registration order.
const std::vector<const PageClass*>& RegisteredPageClasses();

// QV_PAGE_CLASS(kClass10); at namespace scope of the page file, after the class constant.
#define QV_PAGE_CLASS(cls) \
  static const ::qv::frame::detail::PageClassRegistrar QV_FRAME_CONCAT(qv_page_class_, __LINE__) { cls }

// ---- Field handles ---------------------------------------------------------------------------

namespace detail {
// A name interned once without regard to case (fields and helpers share the table): its
// process-wide id, and the name as declared. Immutable and shared by all threads.
class InternedName {
 public:
  explicit InternedName(std::string_view name);
  // The name as declared.
  const std::string& name() const { return name_; }
  // The process-wide id of the (lower-cased) name.
  uint32_t id() const { return id_; }

 private:
  std::string name_;
  uint32_t id_;
};
}  // namespace detail

// A field name resolved to a slot per class. Declare handles once (namespace-scope constants)
// and index a page object with them: page[f::conn]. Names are interned without regard to case,
// so a handle's id is the id its class resolved when it was constructed, and page[f] is one
// vector lookup. The handle itself is immutable and shared by all threads.
class Field : public detail::InternedName {
 public:
  using InternedName::InternedName;
};

// A helper name resolved once, as a Field handle resolves a field name: each class maps its id
// to its helper of that name.
class HelperName : public detail::InternedName {
 public:
  using InternedName::InternedName;
};

inline int PageClass::FieldSlot(const Field& f) const {
  return f.id() < slot_by_id_.size() ? slot_by_id_[f.id()] : -1;
}

inline const Helper* PageClass::FindHelper(const HelperName& name) const {
  if (name.id() >= helper_by_id_.size()) return nullptr;
  const int32_t i = helper_by_id_[name.id()];
  return i < 0 ? nullptr : &spec_.helpers[static_cast<size_t>(i)];
}

// ---- Page object -----------------------------------------------------------------------------

namespace detail {
// The error convention's handler: called inside a catch block of RunMethod for an error it passes
// over; counts it and writes its ErrorLog line.
void PassOver(PageObject& page, std::string_view method);
}  // namespace detail

// One instance of a page class, serving one request on one thread. Fields start Empty.
// Blocks and helpers called through it run under the error convention: only the abort code
// leaves them. Not thread-safe; it lives until the next page object is created on its thread.
class PageObject : public vb::Object {
 public:
  ~PageObject() override;  // OnDestroy: releases the thread's PageContext, then the fields
  PageObject(const PageObject&) = delete;
  PageObject& operator=(const PageObject&) = delete;

  std::string TypeName() const override;  // the class name, as TypeName reports it

  // The class descriptor.
  const PageClass& page_class() const { return *cls_; }
  // The page path, as ErrorLog lines name it ("\admin\about\index.asp").
  const std::string& page_path() const { return cls_->page_path(); }

  // The field behind a handle; raises "Variable is undefined" (500) when the class lacks it.
  Variant& operator[](const Field& f) {
    const int s = cls_->FieldSlot(f);
    if (s < 0) RaiseUndefined(f);
    return slots_[static_cast<size_t>(s)];
  }
  const Variant& operator[](const Field& f) const {
    const int s = cls_->FieldSlot(f);
    if (s < 0) RaiseUndefined(f);
    return slots_[static_cast<size_t>(s)];
  }
  // The field of a case-insensitive name; raises 500 when the class lacks it.
  Variant& field(std::string_view name);
  // The field of a name, or nullptr when the class lacks it.
  Variant* find_field(std::string_view name);
  // The field in `slot` (declaration order, from 0).
  Variant& slot(int index) { return slots_.at(static_cast<size_t>(index)); }
  // Whether the class declares the field.
  bool has_field(const Field& f) const;

  // True when the class lists block `n`.
  bool HasBlock(int n) const { return cls_->FindBlock(n) != nullptr; }
  // Runs block `n` under the error convention. Raises the abort code when the block did; raises
  // "Object doesn't support this property or method" (438) when the class does not list it.
  void RunBlock(int n);
  // Calls a helper by case-insensitive name under the error convention and returns its result;
  // `args` come back rewritten. Raises 438 for an unknown helper and "Wrong number of arguments"
  // (450) for a wrong count.
  Variant CallHelper(std::string_view name, HelperArgs& args);
  Variant CallHelper(std::string_view name, HelperArgs&& args) { return CallHelper(name, args); }
  // As CallHelper by name, for a helper of this object's class already found (FindHelper).
  Variant CallHelper(const Helper& helper, HelperArgs& args);

  // Name dispatch for the host and the label engine (case-insensitive). A block name
  // ("Velmarto3") runs the block, a helper name calls the helper, a field name with no
  // arguments reads the field. Raises 438 for any other name.
  Variant Invoke(std::string_view name, HelperArgs& args);
  // Reads a field by name (438 when the class has none).
  Variant GetProperty(std::string_view name) const;
  // Stores a value or an object into a field by name (438 when the class has none).
  void SetProperty(std::string_view name, Variant value);
  // What a name denotes on this object.
  enum class Member { None, Field, Block, Helper };
  Member FindMember(std::string_view name) const;

  // The method now running on this object ("Velmarto6", "FormatDate"); "" between calls. The
  // text is the running call's: read it while that call runs.
  std::string_view current_method() const { return current_method_; }
  // How many errors the error convention has passed over on this object (each wrote its ErrorLog
  // line): a caller of a helper sees by it whether the helper failed.
  int32_t passed_over_errors() const { return passed_over_errors_; }

  // Made by CreatePageObject.
  struct Token;
  PageObject(const Token&, const PageClass& cls);

 private:
  friend class MethodScope;
  friend void detail::PassOver(PageObject& page, std::string_view method);
  // Raises "Variable is undefined" for a handle whose field the class lacks.
  [[noreturn]] static void RaiseUndefined(const Field& f);
  const PageClass* cls_;
  std::vector<Variant> slots_;       // fields in declaration order
  std::string_view current_method_;  // the name RunMethod was given, which outlives its call
  int32_t passed_over_errors_ = 0;
};

using PageObjectRef = std::shared_ptr<PageObject>;

// Creates a page object and runs OnCreate: the object becomes the thread's CurrentPageObject
// (which may destroy the previous one, whose OnDestroy releases the PageContext), then
// AcquirePageContext takes the current call context, then the class's own OnCreate steps run.
PageObjectRef CreatePageObject(const PageClass& cls);

// The thread's most recently created page object (kept alive until the next one is created).
const PageObjectRef& CurrentPageObject();
// Drops the thread's CurrentPageObject now (a host retiring a worker thread, a test ending); the
// object's OnDestroy runs here when no one else holds it. Pages never call this.
void ReleaseCurrentPageObject();

// ---- Call context and page context ------------------------------------------------------------

// The web-server objects of the call that creates a page object: our host's object context.
// The host (and the test harness) sets it on the request thread before creating a page object.
struct CallContext {
  std::shared_ptr<web::Application> application;
  std::shared_ptr<web::Server> server;
  std::shared_ptr<web::Session> session;
  std::shared_ptr<web::Request> request;
  std::shared_ptr<web::Response> response;
};

// Sets the calling thread's current call context.
void SetCallContext(CallContext ctx);
// Clears the calling thread's current call context (objects created now get no PageContext).
void ClearCallContext();
// Sets the call context while in scope, restoring the previous one afterwards.
class ScopedCallContext {
 public:
  explicit ScopedCallContext(CallContext ctx);
  ~ScopedCallContext();
  ScopedCallContext(const ScopedCallContext&) = delete;
  ScopedCallContext& operator=(const ScopedCallContext&) = delete;

 private:
  CallContext saved_;
};

// Fills the thread's PageContext from the current call context; never fails.
void AcquirePageContext();
// Empties the thread's PageContext; never fails. CurrentPageObject is not touched.
void ReleasePageContext();
// The thread's PageContext (entries may be null).
const CallContext& PageContext();

// The PageContext's objects; each raises "Object required" (424) when the entry is empty.
web::Application& Application();
web::Server& Server();
web::Session& Session();
web::Request& Request();
web::Response& Response();

// ---- Error convention ------------------------------------------------------------------------

// Runs `body` as method `method` of `page` under the error convention: the abort code is raised
// again unchanged; any other error writes one ErrorLog line "<page path>, <method>: <description>"
// and returns normally. Every block and helper runs through here exactly once.
// The body is called in place (no std::function around it); the handler is out of line.
template <class F>
void RunMethod(PageObject& page, std::string_view method, F&& body);
// Runs a helper body the same way and returns what its result held when it ended or failed.
template <class F>
Variant RunHelper(PageObject& page, std::string_view method, F&& body);
// Writes the ErrorLog line of a swallowed error of `method` on `page`.
void LogMethodError(const PageObject& page, std::string_view method, std::string_view description);
// The description of whatever `ep` holds, as the log line writes it.
std::string DescribeError(std::exception_ptr ep);

// Runs one statement, passing over any failure without a log line (the abort code included);
// true when it completed. For the methods that pass over failing statements.
template <class F>
bool resume_next(F&& statement) noexcept {
  try {
    statement();
    return true;
  } catch (...) {
    return false;
  }
}

// As resume_next, for a method that reports what it passed over: nullopt when the statement
// completed, else the description of its error (the abort code included).
template <class F>
std::optional<std::string> resume_next_error(F&& statement) {
  try {
    statement();
    return std::nullopt;
  } catch (...) {
    return DescribeError(std::current_exception());
  }
}

// Raises the error the script runtime raises for a missing page-context entry (424).
[[noreturn]] void RaiseObjectRequired();

// ---- Blocks every class may list ---------------------------------------------------------------

// A block without statements.
void EmptyBlock(PageObject& page);

// ---- Implementation details ------------------------------------------------------------------

#define QV_FRAME_CONCAT_(a, b) a##b
#define QV_FRAME_CONCAT(a, b) QV_FRAME_CONCAT_(a, b)

namespace detail {
struct PageClassRegistrar {
  explicit PageClassRegistrar(const PageClass& cls) { RegisterPageClass(cls); }
};
inline void AppendFields(std::vector<std::string>& out, const FieldGroup& g) {
  for (std::string_view n : g.names) out.emplace_back(n);
}
inline void AppendFields(std::vector<std::string>& out, std::string_view name) { out.emplace_back(name); }
inline void AppendFields(std::vector<std::string>& out, const Field& field) { out.push_back(field.name()); }
}  // namespace detail

// Sets the running method's name for the duration of one call (nested calls restore it).
class MethodScope {
 public:
  MethodScope(PageObject& page, std::string_view method) : page_(page), saved_(page.current_method_) {
    page.current_method_ = method;
  }
  ~MethodScope() { page_.current_method_ = saved_; }
  MethodScope(const MethodScope&) = delete;
  MethodScope& operator=(const MethodScope&) = delete;

 private:
  PageObject& page_;
  std::string_view saved_;  // the enclosing call's name, whose text lives while that call runs
};

template <class F>
void RunMethod(PageObject& page, std::string_view method, F&& body) {
  MethodScope scope(page, method);
  try {
    body();
  } catch (const vb::ScriptError& e) {
    if (IsAbort(e)) throw;
    detail::PassOver(page, method);
  } catch (...) {
    detail::PassOver(page, method);
  }
}

template <class F>
Variant RunHelper(PageObject& page, std::string_view method, F&& body) {
  Variant result;
  RunMethod(page, method, [&] { body(result); });
  return result;
}

template <class... Parts>
std::vector<std::string> Fields(const Parts&... parts) {
  std::vector<std::string> out;
  (detail::AppendFields(out, parts), ...);
  return out;
}

}  // namespace qv::frame

// The page-object runtime: class descriptors and their indexes, the class registration list,
// field handles, name dispatch, the error convention, and the per-thread state (call context,
// PageContext, CurrentPageObject) with the deferred teardown.
//
// What must stay true: every block and helper call goes through RunMethod/RunHelper exactly
// once; only ScriptErrors numbered exactly kAbortCode leave them. OnCreate stores the new object
// in CurrentPageObject before it acquires the page context, so the previous object's OnDestroy
// (which releases the context) runs first.
#include "frame/page_object.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "frame/error_log.h"
#include "platform/vb/functions.h"

namespace qv::frame {

namespace {

// Script error numbers raised by the dispatch.
constexpr int32_t kVariableUndefined = 500;   // "Variable is undefined"
constexpr int32_t kWrongArgumentCount = 450;  // "Wrong number of arguments or invalid property assignment"

// "velmarto12" -> 12; -1 when the name is no block name.
int BlockNumberOf(std::string_view name) {
  constexpr std::string_view kPrefix = "velmarto";
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 6) return -1;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return -1;
  }
  int n = 0;
  for (size_t i = kPrefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  if (name[kPrefix.size()] == '0') return -1;  // "Velmarto01" is no member
  return n;
}

// ---- Field name interning ----

struct FieldNames {
  std::mutex mu;
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<std::string> names;  // lower-cased, by id
};

FieldNames& Interned() {
  static FieldNames* names = new FieldNames();  // never destroyed: handles outlive statics
  return *names;
}

uint32_t InternFieldName(std::string_view name) {
  FieldNames& t = Interned();
  std::string key = vb::LCase(name);
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.ids.find(key);
  if (it != t.ids.end()) return it->second;
  uint32_t id = static_cast<uint32_t>(t.names.size());
  t.names.push_back(key);
  t.ids.emplace(std::move(key), id);
  return id;
}

// ---- Class registration ----

struct ClassList {
  std::mutex mu;
  std::vector<const PageClass*> classes;
};

ClassList& Classes() {
  static ClassList* list = new ClassList();
  return *list;
}

// ---- Per-thread state ----

struct ThreadState {
  CallContext call;        // the current call's objects (our host's object context)
  CallContext object_ctx;  // the object context taken by the last AcquirePageContext
  CallContext page;        // the PageContext
  PageObjectRef current;   // CurrentPageObject
  bool alive = true;
  ~ThreadState() {
    // Tear the thread's last page object down while the context it releases still exists.
    PageObjectRef last = std::move(current);
    last.reset();
    alive = false;
  }
};

ThreadState& State() {
  thread_local ThreadState state;
  return state;
}

}  // namespace

// ---- Abort code ----

void RaiseAbort() { throw vb::ScriptError(kAbortCode, "Page aborted"); }

void RaiseObjectRequired() { throw vb::ScriptError(vb::err::kObjectRequired); }

// ---- Name index ----

namespace detail {

namespace {
// The index's hash: the length and the first and last eight bytes, folded as EqualsIgnoreCase
// compares, so names equal but for case hash alike. Names that share those bytes share a chain
// and are told apart by their text.
uint64_t NameHash(std::string_view s) {
  using vb::detail::FoldAsciiCase;
  const size_t n = s.size();
  uint64_t first = 0, last = 0;
  if (n >= 8) {
    first = FoldAsciiCase(vb::detail::LoadWord(s.data()));
    last = FoldAsciiCase(vb::detail::LoadWord(s.data() + n - 8));
  } else if (n > 0) {
    first = FoldAsciiCase(vb::detail::LoadShort(s.data(), n));
  }
  uint64_t h = (first * 0x9FB21C651E98DF25ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x9E3779B97F4A7C15ull);
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 29;
  return h;
}
}  // namespace

bool NameIndex::Add(std::string_view name, int32_t value) {
  if (Find(name) >= 0) return false;
  entries_.push_back(Entry{std::string(name), value});
  if (entries_.size() * 2 > cells_.size()) {
    // Grow to keep the table at most half full, placing every entry again.
    cells_.assign(std::max<size_t>(8, cells_.size() * 2), Cell{});
    for (size_t i = 0; i < entries_.size(); ++i) Place(NameHash(entries_[i].name), static_cast<int32_t>(i));
  } else {
    Place(NameHash(name), static_cast<int32_t>(entries_.size() - 1));
  }
  return true;
}

void NameIndex::Place(uint64_t hash, int32_t entry) {
  const size_t mask = cells_.size() - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  while (cells_[i].entry >= 0) i = (i + 1) & mask;
  cells_[i] = Cell{static_cast<uint32_t>(hash >> 32), entry};
}

int32_t NameIndex::Find(std::string_view name) const {
  if (cells_.empty()) return -1;
  const uint64_t hash = NameHash(name);
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  const size_t mask = cells_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Cell& c = cells_[i];
    if (c.entry < 0) return -1;
    if (c.tag != tag) continue;
    const Entry& e = entries_[static_cast<size_t>(c.entry)];
    // Most callers spell a name as it was declared: one memcmp settles those.
    if (e.name.size() == name.size() &&
        (std::memcmp(e.name.data(), name.data(), name.size()) == 0 || vb::EqualsIgnoreCase(e.name, name)))
      return e.value;
  }
}

}  // namespace detail

// ---- PageClass ----

PageClass::PageClass(PageClassSpec spec) : spec_(std::move(spec)) {
  const std::string& cn = spec_.class_name;
  if (cn.empty()) throw std::logic_error("page class without a class name");
  if (spec_.page_path.empty() || spec_.page_path[0] != '\\')
    throw std::logic_error(cn + ": page path must start with a backslash");
  prog_id_ = "Quelvarin." + cn;
  for (size_t i = 0; i < spec_.fields.size(); ++i) {
    if (!slots_.Add(spec_.fields[i], static_cast<int32_t>(i)))
      throw std::logic_error(cn + ": field '" + spec_.fields[i] + "' declared twice");
    const uint32_t id = InternFieldName(spec_.fields[i]);
    if (id >= slot_by_id_.size()) slot_by_id_.resize(id + 1, -1);
    slot_by_id_[id] = static_cast<int32_t>(i);
  }
  std::stable_sort(spec_.blocks.begin(), spec_.blocks.end(),
                   [](const Block& a, const Block& b) { return a.number < b.number; });
  for (size_t i = 0; i < spec_.blocks.size(); ++i) {
    const Block& b = spec_.blocks[i];
    if (b.number < 1) throw std::logic_error(cn + ": block numbers start at 1");
    if (i > 0 && spec_.blocks[i - 1].number == b.number)
      throw std::logic_error(cn + ": block Velmarto" + std::to_string(b.number) + " listed twice");
    if (!b.body) throw std::logic_error(cn + ": block Velmarto" + std::to_string(b.number) + " has no body");
    block_methods_.push_back("Velmarto" + std::to_string(b.number));
  }
  for (size_t i = 0; i < spec_.helpers.size(); ++i) {
    const Helper& h = spec_.helpers[i];
    if (h.name.empty() || !h.body) throw std::logic_error(cn + ": helper without a name or body");
    if (slots_.Find(h.name) >= 0 || BlockNumberOf(h.name) > 0)
      throw std::logic_error(cn + ": helper '" + h.name + "' clashes with a field or block");
    if (!helpers_.Add(h.name, static_cast<int32_t>(i)))
      throw std::logic_error(cn + ": helper '" + h.name + "' declared twice");
    const uint32_t id = InternFieldName(h.name);
    if (id >= helper_by_id_.size()) helper_by_id_.resize(id + 1, -1);
    helper_by_id_[id] = static_cast<int32_t>(i);
  }
}

int PageClass::FieldSlot(std::string_view name) const { return slots_.Find(name); }

const Block* PageClass::FindBlock(int n) const {
  auto it = std::lower_bound(spec_.blocks.begin(), spec_.blocks.end(), n,
                             [](const Block& b, int v) { return b.number < v; });
  return it != spec_.blocks.end() && it->number == n ? &*it : nullptr;
}

const Helper* PageClass::FindHelper(std::string_view name) const {
  const int32_t i = helpers_.Find(name);
  return i < 0 ? nullptr : &spec_.helpers[static_cast<size_t>(i)];
}

void RegisterPageClass(const PageClass& cls) {
  ClassList& list = Classes();
  std::lock_guard<std::mutex> lock(list.mu);
  for (const PageClass* c : list.classes) {
    if (c == &cls) return;
    if (vb::LCase(c->class_name()) == vb::LCase(cls.class_name()))
      throw std::logic_error("page class " + cls.class_name() + " registered twice");
  }
  list.classes.push_back(&cls);
}

const std::vector<const PageClass*>& RegisteredPageClasses() {
  // Registration happens during static initialisation; afterwards the list is read-only.
  return Classes().classes;
}

// ---- Field ----

detail::InternedName::InternedName(std::string_view name) : name_(name), id_(InternFieldName(name)) {}

// ---- PageObject ----

struct PageObject::Token {};

PageObject::PageObject(const Token&, const PageClass& cls) : cls_(&cls), slots_(cls.fields().size()) {}

PageObject::~PageObject() {
  // OnDestroy: release the thread's page context. The fields go after this body returns.
  ReleasePageContext();
}

std::string PageObject::TypeName() const { return cls_->class_name(); }

void PageObject::RaiseUndefined(const Field& f) {
  throw vb::ScriptError(kVariableUndefined, "Variable is undefined: '" + f.name() + "'");
}

bool PageObject::has_field(const Field& f) const { return cls_->FieldSlot(f) >= 0; }

Variant& PageObject::field(std::string_view name) {
  Variant* v = find_field(name);
  if (!v) throw vb::ScriptError(kVariableUndefined, "Variable is undefined: '" + std::string(name) + "'");
  return *v;
}

Variant* PageObject::find_field(std::string_view name) {
  int s = cls_->FieldSlot(name);
  return s < 0 ? nullptr : &slots_[static_cast<size_t>(s)];
}

void PageObject::RunBlock(int n) {
  const Block* b = cls_->FindBlock(n);
  if (!b) throw vb::ScriptError(vb::err::kNoSuchProperty);
  // Keep the object alive while its block runs, even if the block creates another page object.
  auto self = std::static_pointer_cast<PageObject>(shared_from_this());
  const std::string& method = cls_->block_methods_[static_cast<size_t>(b - cls_->spec_.blocks.data())];
  RunMethod(*this, method, [&] { b->body(*this); });
}

Variant PageObject::CallHelper(std::string_view name, HelperArgs& args) {
  const Helper* h = cls_->FindHelper(name);
  if (!h) throw vb::ScriptError(vb::err::kNoSuchProperty);
  return CallHelper(*h, args);
}

Variant PageObject::CallHelper(const Helper& h, HelperArgs& args) {
  if (args.size() != h.params.size()) throw vb::ScriptError(kWrongArgumentCount);
  auto self = std::static_pointer_cast<PageObject>(shared_from_this());
  return RunHelper(*this, h.name, [&](Variant& result) { h.body(*this, args, result); });
}

PageObject::Member PageObject::FindMember(std::string_view name) const {
  if (cls_->FieldSlot(name) >= 0) return Member::Field;
  if (cls_->FindHelper(name)) return Member::Helper;
  int n = BlockNumberOf(name);
  if (n > 0 && cls_->FindBlock(n)) return Member::Block;
  return Member::None;
}

Variant PageObject::Invoke(std::string_view name, HelperArgs& args) {
  switch (FindMember(name)) {
    case Member::Field:
      if (!args.empty()) throw vb::ScriptError(kWrongArgumentCount);
      return slots_[static_cast<size_t>(cls_->FieldSlot(name))];
    case Member::Helper: return CallHelper(name, args);
    case Member::Block:
      if (!args.empty()) throw vb::ScriptError(kWrongArgumentCount);
      RunBlock(BlockNumberOf(name));
      return Variant();
    case Member::None: break;
  }
  throw vb::ScriptError(vb::err::kNoSuchProperty);
}

Variant PageObject::GetProperty(std::string_view name) const {
  int s = cls_->FieldSlot(name);
  if (s < 0) throw vb::ScriptError(vb::err::kNoSuchProperty);
  return slots_[static_cast<size_t>(s)];
}

void PageObject::SetProperty(std::string_view name, Variant value) {
  int s = cls_->FieldSlot(name);
  if (s < 0) throw vb::ScriptError(vb::err::kNoSuchProperty);
  slots_[static_cast<size_t>(s)] = std::move(value);
}

PageObjectRef CreatePageObject(const PageClass& cls) {
  auto obj = std::make_shared<PageObject>(PageObject::Token{}, cls);
  ThreadState& st = State();
  // OnCreate: the object becomes CurrentPageObject first. Assignment swaps the new reference in
  // first; the previous object's last reference goes afterwards, running its OnDestroy now.
  st.current = obj;
  // Then it takes the thread's request objects.
  AcquirePageContext();
  if (cls.on_create()) cls.on_create()(*obj);
  return obj;
}

const PageObjectRef& CurrentPageObject() { return State().current; }

void ReleaseCurrentPageObject() {
  PageObjectRef last = std::move(State().current);
  State().current = nullptr;
  last.reset();
}

// ---- Call context and page context ----

void SetCallContext(CallContext ctx) { State().call = std::move(ctx); }

void ClearCallContext() { State().call = CallContext{}; }

ScopedCallContext::ScopedCallContext(CallContext ctx) : saved_(std::move(State().call)) {
  State().call = std::move(ctx);
}

ScopedCallContext::~ScopedCallContext() { State().call = std::move(saved_); }

void AcquirePageContext() {
  ThreadState& st = State();
  // Each entry by itself; one the call context lacks keeps what it held.
  st.object_ctx = st.call;
  if (st.call.application) st.page.application = st.call.application;
  if (st.call.server) st.page.server = st.call.server;
  if (st.call.session) st.page.session = st.call.session;
  if (st.call.request) st.page.request = st.call.request;
  if (st.call.response) st.page.response = st.call.response;
}

void ReleasePageContext() {
  ThreadState& st = State();
  if (!st.alive) return;
  // In this order: application, server, session, request, response, object context.
  st.page.application.reset();
  st.page.server.reset();
  st.page.session.reset();
  st.page.request.reset();
  st.page.response.reset();
  st.object_ctx = CallContext{};
}

const CallContext& PageContext() { return State().page; }

web::Application& Application() {
  auto& p = State().page.application;
  if (!p) RaiseObjectRequired();
  return *p;
}
web::Server& Server() {
  auto& p = State().page.server;
  if (!p) RaiseObjectRequired();
  return *p;
}
web::Session& Session() {
  auto& p = State().page.session;
  if (!p) RaiseObjectRequired();
  return *p;
}
web::Request& Request() {
  auto& p = State().page.request;
  if (!p) RaiseObjectRequired();
  return *p;
}
web::Response& Response() {
  auto& p = State().page.response;
  if (!p) RaiseObjectRequired();
  return *p;
}

// ---- Error convention ----

std::string DescribeError(std::exception_ptr ep) {
  try {
    std::rethrow_exception(ep);
  } catch (const vb::ScriptError& e) {
    return e.description().empty() ? vb::DescriptionOf(e.number()) : e.description();
  } catch (const std::bad_alloc&) {
    return vb::DescriptionOf(vb::err::kOutOfMemory);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown runtime error";
  }
}

void LogMethodError(const PageObject& page, std::string_view method, std::string_view description) {
  std::string desc(description);
  // The mail password is never written to the log, whatever a failing component reported.
  const Variant* pass = const_cast<PageObject&>(page).find_field("emailpass");
  if (pass && pass->is_string() && !pass->as_string().empty()) {
    desc = vb::Replace(desc, pass->as_string(), "***");
  }
  std::string text;
  text.reserve(page.page_path().size() + method.size() + desc.size() + 4);
  text.append(page.page_path()).append(", ").append(method).append(": ").append(desc);
  WriteErrorLog(text);
}

namespace detail {
void PassOver(PageObject& page, std::string_view method) {
  ++page.passed_over_errors_;
  LogMethodError(page, method, DescribeError(std::current_exception()));
}
}  // namespace detail

void EmptyBlock(PageObject&) {}

}  // namespace qv::frame

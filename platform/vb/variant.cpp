// Variant storage and its text form. A Variant keeps its value in one union: the scalars, the
// string, the object reference or the owned array, whichever its subtype names. What must stay
// true: the member of type_ is the one alive (built by the constructors, copy_owned and
// move_from, ended by destroy), and a Variant moved from is Empty.
#include "platform/vb/variant.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/vb/functions.h"

namespace qv::vb {

Variant Object::DefaultValue() const { throw ScriptError(err::kNoSuchProperty); }

Variant::Variant(int64_t l) : d_(0) {
  if (l >= std::numeric_limits<int32_t>::min() && l <= std::numeric_limits<int32_t>::max()) {
    type_ = VarType::Long;
    l_ = static_cast<int32_t>(l);
  } else {
    type_ = VarType::Double;
    d_ = static_cast<double>(l);
  }
}
Variant::Variant(std::string_view s) : type_(VarType::String), s_(s) {}
Variant::Variant(const char* s) : type_(VarType::String), s_(s ? s : "") {}
Variant::Variant(ObjectRef o) : type_(VarType::Object), obj_(std::move(o)) {}
Variant::Variant(std::vector<Variant> items)
    : type_(VarType::Array), arr_(new std::vector<Variant>(std::move(items))) {}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  if (!owns()) {
    // Nothing of ours to release, and the source cannot live inside us: copy in place. A copy
    // that fails leaves the value as it was.
    if (!other.owns()) {
      type_ = other.type_;
      std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&other.d_), sizeof d_);
      return *this;
    }
    const Variant kept(std::move(*this));
    try {
      copy_owned(other);
    } catch (...) {
      move_from(Variant(kept));
      throw;
    }
    return *this;
  }
  Variant copy(other);  // the source may live inside this variant's own array
  destroy();
  move_from(std::move(copy));
  return *this;
}

Variant& Variant::assign_owned(Variant&& other) noexcept {
  if (this != &other) {
    if (!owns()) {
      move_from(std::move(other));  // nothing of ours to release
      return *this;
    }
    if (type_ == VarType::String && other.type_ == VarType::String) {
      // A text over a text (a field written again): the source cannot live inside a string.
      s_ = std::move(other.s_);
      other.s_.~basic_string();
      other.type_ = VarType::Empty;
      other.d_ = 0;
      return *this;
    }
    Variant keep(std::move(*this));  // released after the move: `other` may live inside us
    move_from(std::move(other));
  }
  return *this;
}

void Variant::destroy() noexcept {
  switch (type_) {
    case VarType::String: s_.~basic_string(); break;
    case VarType::Object: obj_.~ObjectRef(); break;
    case VarType::Array: delete arr_; break;
    default: break;
  }
  type_ = VarType::Empty;
  d_ = 0;
}

void Variant::copy_owned(const Variant& o) {
  switch (o.type_) {
    case VarType::String: new (&s_) std::string(o.s_); break;
    case VarType::Object: new (&obj_) ObjectRef(o.obj_); break;
    case VarType::Array: arr_ = new std::vector<Variant>(*o.arr_); break;
    default: break;
  }
  type_ = o.type_;  // after the copy: a copy that fails leaves this Empty
}

void Variant::move_owned(Variant&& o) noexcept {
  switch (o.type_) {
    case VarType::String:
      new (&s_) std::string(std::move(o.s_));
      o.s_.~basic_string();
      break;
    case VarType::Object:
      new (&obj_) ObjectRef(std::move(o.obj_));
      o.obj_.~ObjectRef();
      break;
    case VarType::Array: arr_ = o.arr_; break;
    default: break;
  }
  type_ = o.type_;
  o.type_ = VarType::Empty;
  o.d_ = 0;
}

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

Variant Variant::Nothing() { return Variant(ObjectRef()); }

bool Variant::is_number() const {
  switch (type_) {
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Date: return true;
    default: return false;
  }
}

bool Variant::as_bool() const {
  if (type_ != VarType::Boolean) throw ScriptError(err::kTypeMismatch);
  return b_;
}
int16_t Variant::as_integer() const {
  if (type_ != VarType::Integer) throw ScriptError(err::kTypeMismatch);
  return i_;
}
int32_t Variant::as_long() const {
  if (type_ != VarType::Long) throw ScriptError(err::kTypeMismatch);
  return l_;
}
double Variant::as_double() const {
  if (type_ != VarType::Double) throw ScriptError(err::kTypeMismatch);
  return d_;
}
DateValue Variant::as_date() const {
  if (type_ != VarType::Date) throw ScriptError(err::kTypeMismatch);
  return DateValue{d_};
}
const std::string& Variant::as_string() const {
  if (type_ != VarType::String) throw ScriptError(err::kTypeMismatch);
  return s_;
}
const ObjectRef& Variant::as_object() const {
  if (type_ != VarType::Object) throw ScriptError(err::kObjectRequired);
  return obj_;
}
const std::vector<Variant>& Variant::as_array() const {
  if (type_ != VarType::Array) throw ScriptError(err::kTypeMismatch);
  return *arr_;
}
std::vector<Variant>& Variant::as_array() {
  if (type_ != VarType::Array) throw ScriptError(err::kTypeMismatch);
  return *arr_;
}

Variant Variant::Value() const {
  if (type_ == VarType::Object && obj_ && obj_->HasDefaultValue()) {
    // A default value may itself be an object with a default value (a field of a field).
    Variant v = obj_->DefaultValue();
    for (int depth = 0; depth < 16 && v.type_ == VarType::Object && v.obj_ && v.obj_->HasDefaultValue(); ++depth) {
      v = v.obj_->DefaultValue();
    }
    return v;
  }
  return *this;
}

std::string Variant::Text() const& {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null: return "";
    case VarType::Boolean: return b_ ? "True" : "False";
    case VarType::Integer: return std::to_string(i_);
    case VarType::Long: return std::to_string(l_);
    case VarType::Double: return NumberText(d_);
    case VarType::Date: return DateText(DateValue{d_});
    case VarType::String: return s_;
    case VarType::Object: {
      if (!obj_) throw ScriptError(err::kObjectRequired);
      if (!obj_->HasDefaultValue()) throw ScriptError(err::kTypeMismatch);
      Variant v = Value();
      if (v.type_ == VarType::Object) throw ScriptError(err::kTypeMismatch);
      return v.Text();
    }
    case VarType::Array: throw ScriptError(err::kTypeMismatch);
  }
  throw ScriptError(err::kTypeMismatch);
}

std::string Variant::Text() && {
  if (type_ == VarType::String) return std::move(s_);
  return static_cast<const Variant&>(*this).Text();
}

}  // namespace qv::vb

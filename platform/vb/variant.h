// Variant: the value type of every page field, helper parameter and record-set field.
// It holds one of Empty, Null, Boolean, Integer (16-bit), Long (32-bit), Double, Date,
// String (UTF-8), Object (ref-counted, with a Nothing distinct from Empty) or Array.
// A Variant is a value: copying it copies strings and arrays and shares objects. Variants are
// not synchronised; one page object (and so its variants) belongs to one thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/vb/script_error.h"

namespace qv::vb {

class Variant;

// Variant subtypes, numbered as the script runtime's VarType reports them.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Double = 5,
  Date = 7,
  String = 8,
  Object = 9,
  Boolean = 11,
  Array = 8204,  // array of variants
};

// Base of every object a Variant can hold (connections, record sets, fields, regex matches ...).
// An object may have a default value (a record-set field's Value), used when a Variant holding it
// is converted to text or number.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // The object's class name, as TypeName reports it ("Connection", "Recordset", ...).
  virtual std::string TypeName() const = 0;
  // True when the object has a default value property.
  virtual bool HasDefaultValue() const { return false; }
  // The default value; raises "Object doesn't support this property or method" when there is none.
  virtual Variant DefaultValue() const;
};

using ObjectRef = std::shared_ptr<Object>;

// A point in time as the script runtime keeps it: days since 30 December 1899, the fraction
// being the time of day.
struct DateValue {
  double serial = 0.0;
  friend bool operator==(DateValue a, DateValue b) { return a.serial == b.serial; }
};

class Variant {
 public:
  // Empty.
  Variant() noexcept : d_(0) {}
  Variant(bool b) : type_(VarType::Boolean), b_(b) {}
  Variant(int16_t i) : type_(VarType::Integer), i_(i) {}  // Integer
  Variant(int32_t l) : type_(VarType::Long), l_(l) {}     // Long
  Variant(int64_t l);                                     // Long when it fits, Double otherwise
  Variant(double d) : type_(VarType::Double), d_(d) {}
  Variant(DateValue d) : type_(VarType::Date), d_(d.serial) {}
  Variant(std::string s) : type_(VarType::String), s_(std::move(s)) {}
  Variant(std::string_view s);
  Variant(const char* s);
  Variant(ObjectRef o);  // Object (a null pointer is Nothing)
  // Object, from a pointer to any class derived from Object.
  template <class T, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>, int> = 0>
  Variant(std::shared_ptr<T> o) : Variant(ObjectRef(std::move(o))) {}
  // Long or Double, from any other whole-number type (long long, unsigned, size_t ...).
  template <class I,
            std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, int16_t> &&
                                 !std::is_same_v<I, int32_t> && !std::is_same_v<I, int64_t>,
                             int> = 0>
  Variant(I i) : Variant(FromWhole(i)) {}
  Variant(std::vector<Variant> items);  // Array, lower bound 0

  Variant(const Variant& other) : d_(0) {
    if (other.owns()) {
      copy_owned(other);
      return;
    }
    type_ = other.type_;
    std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&other.d_), sizeof d_);  // whichever scalar
  }
  Variant(Variant&& other) noexcept : d_(0) { move_from(std::move(other)); }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept {
    if (owns() || other.owns()) {
      // A string onto a Variant that keeps nothing, the common case of filling a field, in place.
      if (!owns() && other.type_ == VarType::String) {
        take_string(other);
        return *this;
      }
      return assign_owned(std::move(other));
    }
    // Scalar over scalar: read the source whole before it is left Empty, so that a Variant
    // moved onto itself keeps its value.
    const VarType type = other.type_;
    double bits;
    std::memcpy(static_cast<void*>(&bits), static_cast<const void*>(&other.d_), sizeof bits);
    other.type_ = VarType::Empty;
    type_ = type;
    std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&bits), sizeof bits);
    return *this;
  }
  ~Variant() {
    if (type_ == VarType::String) {
      s_.~basic_string();  // the common kind that keeps something, released in place
    } else if (owns()) {
      destroy();
    }
  }

  static Variant Null();
  static Variant Nothing();
  static Variant Empty() { return Variant(); }

  VarType type() const { return type_; }
  bool is_empty() const { return type_ == VarType::Empty; }
  bool is_null() const { return type_ == VarType::Null; }
  bool is_string() const { return type_ == VarType::String; }
  bool is_object() const { return type_ == VarType::Object; }
  bool is_nothing() const { return type_ == VarType::Object && !obj_; }
  bool is_array() const { return type_ == VarType::Array; }
  bool is_number() const;  // Boolean, Integer, Long, Double or Date

  // Raw access; each raises Type mismatch when the subtype differs.
  bool as_bool() const;
  int16_t as_integer() const;
  int32_t as_long() const;
  double as_double() const;
  DateValue as_date() const;
  const std::string& as_string() const;
  const ObjectRef& as_object() const;  // Object required when not an object
  const std::vector<Variant>& as_array() const;
  std::vector<Variant>& as_array();

  // The object held, cast to T; Object required when Nothing or no object, Type mismatch when
  // the object is of another class.
  template <class T>
  std::shared_ptr<T> As() const {
    if (!as_object()) throw ScriptError(err::kObjectRequired);
    auto p = Cast<T>(obj_);
    if (!p) throw ScriptError(err::kTypeMismatch);
    return p;
  }
  // The object held, cast to T, or null when the Variant holds no object of that class.
  template <class T>
  std::shared_ptr<T> TryAs() const {
    if (type_ != VarType::Object || !obj_) return nullptr;
    return Cast<T>(obj_);
  }

  // The value itself, or the default value of an object that has one (record-set fields).
  Variant Value() const;

  // Text form as `&` joins it: Empty and Null give "", numbers and dates their
  // regional text, booleans "True"/"False". Arrays and objects without a default value raise
  // Type mismatch, Nothing raises Object required.
  std::string Text() const&;
  // As Text(); a String gives up its text instead of copying it (for a value about to go, such
  // as a record-set field read for its text alone).
  std::string Text() &&;

 private:
  template <class I>
  static Variant FromWhole(I i) {
    if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(int64_t)) {
      if (i > static_cast<I>(INT64_MAX)) return Variant(static_cast<double>(i));
    }
    return Variant(static_cast<int64_t>(i));
  }

  // The object cast to T (not null). An object of exactly class T, the usual case, is cast
  // without the runtime's search of its class tree; any other takes the dynamic cast.
  template <class T>
  static std::shared_ptr<T> Cast(const ObjectRef& o) {
    const auto& object = *o;  // (named: typeid of a dereference is one evaluated expression)
    if (typeid(object) == typeid(T)) return std::static_pointer_cast<T>(o);
    return std::dynamic_pointer_cast<T>(o);
  }

  // Whether the subtype keeps something beyond the scalars (a string, an object, an array).
  bool owns() const { return type_ == VarType::String || type_ == VarType::Object || type_ == VarType::Array; }
  // Releases what the subtype keeps and leaves Empty.
  void destroy() noexcept;
  // Each takes a Variant that keeps nothing (just built, or after destroy) to the other's value;
  // copy_owned for a source that keeps a string, an object or an array.
  void copy_owned(const Variant& o);
  void move_from(Variant&& o) noexcept {
    if (o.type_ == VarType::String) {
      take_string(o);
      return;
    }
    if (o.owns()) {
      move_owned(std::move(o));
      return;
    }
    type_ = o.type_;
    std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&o.d_), sizeof d_);  // whichever scalar
    o.type_ = VarType::Empty;
  }
  void move_owned(Variant&& o) noexcept;
  // move_owned for a String source, inline: this keeps nothing.
  void take_string(Variant& o) noexcept {
    new (&s_) std::string(std::move(o.s_));
    o.s_.~basic_string();
    type_ = VarType::String;
    o.type_ = VarType::Empty;
    o.d_ = 0;
  }
  // Move assignment when either side keeps a string, an object or an array.
  Variant& assign_owned(Variant&& other) noexcept;

  // One member of the union is in use, the one of type_: the scalars share it with the string,
  // the object reference and the array (owned through arr_), so an Empty or a number keeps no
  // string or pointers to build, move or release.
  VarType type_ = VarType::Empty;
  union {
    bool b_;
    int16_t i_;
    int32_t l_;
    double d_;
    std::string s_;              // String
    ObjectRef obj_;              // Object (null for Nothing)
    std::vector<Variant>* arr_;  // Array
  };
};

}  // namespace qv::vb

// The label engine: two passes over a template, each a custom step and a general step.
//
// What must stay true: a step takes its match list once, from the text as the step begins, and
// handles the list in order; each entry replaces every occurrence of its label in the text as it
// stands at that moment (inserted texts included) and nothing else. A naive loop of whole-text
// Replace calls does exactly that but costs one copy of the text per label. StepText keeps the
// same result in time linear in the text: it holds the text as a list of pieces in which every
// occurrence of a listed label is a piece of its own. Labels hold no braces inside, so an
// occurrence is always a "{...}" run without inner braces, and after an insertion only the
// inserted text and at most one label length on either side of it can hold new occurrences;
// those few characters are searched again.
#include "labels/label_engine.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "frame/fields.h"
#include "labels/escape.h"
#include "labels/internal.h"
#include "platform/ado/ado.h"
#include "platform/regexp/regex.h"
#include "platform/vb/functions.h"

namespace qv::labels {

namespace {

constexpr std::string_view kCustomPrefix = "{Qv_DFT_";

[[noreturn]] void RaiseInvalidCall() { throw vb::ScriptError(vb::err::kInvalidProcedureCall); }

using detail::IEquals;

// ---- The size bound ---------------------------------------------------------------------------

// What one expansion may grow to: a text never exceeds kExpansionFactor times the template plus
// the values put in for its labels (each label's value counted once per step). Past it the
// expansion fails as "Out of memory", before the text is built.
constexpr size_t kExpansionFactor = 32;

class Budget {
 public:
  explicit Budget(size_t template_size) : base_(template_size) {}
  void AddValue(size_t n) { base_ += n; }
  void Check(size_t size) const {
    if (size / kExpansionFactor > base_) throw vb::ScriptError(vb::err::kOutOfMemory);
  }

 private:
  size_t base_;
};

// ---- The text of one step ------------------------------------------------------------------

// The distinct labels of a step by their text: open addressing over the label numbers, sized
// once for the step's matches (no label is added afterwards).
class LabelIndex {
 public:
  // The index keeps its slots in `slots`.
  LabelIndex(size_t most, std::vector<int>& slots) : slots_(slots) {
    size_t n = 16;
    while (n < 2 * most) n *= 2;
    slots_.assign(n, -1);
  }
  // The number of `text` among `labels`, or -1; with `add`, a text not yet there becomes
  // number `labels.size()` (the caller appends it).
  template <class Labels>
  int Find(std::string_view text, const Labels& labels, bool add) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(text) & mask;; i = (i + 1) & mask) {
      int d = slots_[i];
      if (d < 0) {
        if (!add) return -1;
        slots_[i] = static_cast<int>(labels.size());
        return slots_[i];
      }
      if (labels[static_cast<size_t>(d)].text == text) return d;
    }
  }

 private:
  // A quick hash of a label's text (some twenty bytes), eight bytes at a time.
  static size_t Hash(std::string_view text) {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    uint64_t h = text.size() * kMix;
    size_t at = 0;
    auto mix = [&](uint64_t w) {
      h = (h ^ w) * kMix;
      h ^= h >> 29;
    };
    for (; at + 8 <= text.size(); at += 8) {
      uint64_t w;
      memcpy(&w, text.data() + at, 8);
      mix(w);
    }
    if (at < text.size()) {
      // The last eight bytes, over some already taken; a text shorter than that byte by byte.
      uint64_t w = 0;
      if (text.size() >= 8)
        memcpy(&w, text.data() + text.size() - 8, 8);
      else
        for (size_t k = 0; k < text.size(); ++k) w |= uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
      mix(w);
    }
    return static_cast<size_t>(h ^ (h >> 32));
  }

  std::vector<int>& slots_;
};

class StepText {
 private:
  struct Piece {
    std::string_view text;
    int label;  // distinct label this piece is an occurrence of, or -1 for plain text
    int prev;
    int next;
    int next_same;  // the next occurrence of the same label, in the order they were found
  };
  struct Label {
    std::string_view text;
    int first = -1;  // its occurrences now, as a list through Piece::next_same
    int last = -1;
    size_t count = 0;
    bool counted = false;  // its value is in the budget
  };

 public:
  // `text` must outlive the object; `found` are the step's matches in `text`. With `borrowed`,
  // `text` is the caller's, which only needs to stay unchanged until OwnText.
  StepText(std::string_view text, const std::vector<detail::LabelMatch>& found, Budget& budget, bool borrowed)
      : budget_(budget), size_(text.size()), index_(found.size(), slots_) {
    if (borrowed) borrowed_.push_back(text);
    Room(4 * found.size() + 16);  // room for the occurrences values bring in
    entries_.reserve(found.size());
    labels_.reserve(found.size());
    size_t at = 0;
    for (const detail::LabelMatch& m : found) {
      if (m.offset > at) Append(text.substr(at, m.offset - at), -1);
      AddMatch(text.substr(m.offset, m.length));
      at = m.offset + m.length;
    }
    if (at < text.size()) Append(text.substr(at), -1);
  }

  // A step's pieces, labels and index as its first constructor leaves them, with each text an
  // offset into the step's text: a step on an equal text takes them over instead of splitting
  // that text again.
  struct Layout {
    struct At {
      uint32_t offset;
      uint32_t size;
    };
    std::vector<At> texts;      // of the pieces
    std::vector<Piece> pieces;  // their texts empty
    std::vector<At> label_texts;
    std::vector<Label> labels;  // their texts empty
    std::vector<int> entries;
    std::vector<int> slots;
    size_t matches = 0;
    size_t max_len = 0;
    int head = -1;
    int tail = -1;
  };

  // As the first constructor, from the layout a step on an equal text took (TakeLayout).
  StepText(std::string_view text, const Layout& layout, Budget& budget, bool borrowed)
      : budget_(budget), size_(text.size()), index_(layout.matches, slots_) {
    if (borrowed) borrowed_.push_back(text);
    const size_t n = layout.pieces.size();
    Room(4 * layout.matches + 16);
    for (size_t i = 0; i < n; ++i) {
      pieces_[i] = layout.pieces[i];
      pieces_[i].text = text.substr(layout.texts[i].offset, layout.texts[i].size);
    }
    used_ = n;
    head_ = layout.head;
    tail_ = layout.tail;
    labels_.assign(layout.labels.begin(), layout.labels.end());
    for (size_t i = 0; i < labels_.size(); ++i)
      labels_[i].text = text.substr(layout.label_texts[i].offset, layout.label_texts[i].size);
    entries_.assign(layout.entries.begin(), layout.entries.end());
    slots_.assign(layout.slots.begin(), layout.slots.end());
    max_len_ = layout.max_len;
  }

  // The layout of a step just made by the first constructor on `text` from `matches` matches,
  // before any replacement; nullopt for a text too long for the offsets.
  std::optional<Layout> TakeLayout(std::string_view text, size_t matches) const {
    if (text.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    auto at = [&](std::string_view v) {
      return Layout::At{static_cast<uint32_t>(v.data() - text.data()), static_cast<uint32_t>(v.size())};
    };
    Layout layout;
    layout.texts.reserve(used_);
    layout.pieces.reserve(used_);
    for (size_t i = 0; i < used_; ++i) {
      layout.texts.push_back(at(pieces_[i].text));
      layout.pieces.push_back(pieces_[i]);
      layout.pieces.back().text = {};
    }
    layout.label_texts.reserve(labels_.size());
    layout.labels.reserve(labels_.size());
    for (const Label& l : labels_) {
      layout.label_texts.push_back(at(l.text));
      layout.labels.push_back(l);
      layout.labels.back().text = {};
    }
    layout.entries = entries_;
    layout.slots = slots_;
    layout.matches = matches;
    layout.max_len = max_len_;
    layout.head = head_;
    layout.tail = tail_;
    return layout;
  }

  // The next step on the text `done` left, without joining it into one string first: `parts`
  // are done's pieces in order (Parts()) and `found` the matches in them. The step takes over
  // done's store and the texts it borrowed.
  StepText(StepText&& done, std::span<const std::string_view> parts, const std::vector<detail::PartsMatch>& found)
      : budget_(done.budget_), size_(done.size_), index_(found.size(), slots_) {
    store_.swap(done.store_);
    borrowed_.swap(done.borrowed_);
    Room(4 * found.size() + parts.size() + 16);
    entries_.reserve(found.size());
    labels_.reserve(found.size());
    size_t k = 0;
    size_t resume_part = 0, resume_at = 0;  // where the text goes on after a label
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string_view p = parts[i];
      size_t at = i == resume_part ? resume_at : 0;
      bool ran_on = false;
      while (k < found.size() && found[k].part == i) {
        const detail::PartsMatch& m = found[k++];
        if (m.offset > at) Append(p.substr(at, m.offset - at), -1);
        if (m.offset + m.length <= p.size()) {
          AddMatch(p.substr(m.offset, m.length));
          at = m.offset + m.length;
          continue;
        }
        // The label runs on into the parts after: it becomes one text of the store.
        std::string label(p.substr(m.offset));
        for (size_t j = i + 1; label.size() < m.length; ++j) {
          const size_t take = std::min(parts[j].size(), m.length - label.size());
          label.append(parts[j].substr(0, take));
          resume_part = j;
          resume_at = take;
        }
        store_.push_back(std::move(label));
        AddMatch(store_.back());
        ran_on = true;
        break;
      }
      if (ran_on) {
        i = resume_part - 1;  // the loop goes on in the part the label ends in
        continue;
      }
      if (at < p.size()) Append(p.substr(at), -1);
    }
  }

  ~StepText() { GiveBack(std::move(buf_)); }
  StepText(const StepText&) = delete;
  StepText& operator=(const StepText&) = delete;

  // The text now, as its pieces in order (empty ones left out); they read from the step's
  // store and the texts it borrowed.
  std::vector<std::string_view> Parts() const {
    std::vector<std::string_view> out;
    out.reserve(used_);
    for (int id = head_; id >= 0; id = pieces_[static_cast<size_t>(id)].next)
      if (!pieces_[static_cast<size_t>(id)].text.empty()) out.push_back(pieces_[static_cast<size_t>(id)].text);
    return out;
  }

  // The match list: the distinct label of each match, in order.
  const std::vector<int>& entries() const { return entries_; }
  // The text of distinct label `d`.
  std::string_view label(int d) const { return labels_[static_cast<size_t>(d)].text; }
  // Whether label `d` occurs in the text now.
  bool Occurs(int d) const { return labels_[static_cast<size_t>(d)].count > 0; }

  // Replaces every present occurrence of label `d` by `value`, which the step keeps.
  void Replace(int d, std::string value) { Replace(d, value, &value); }
  // As Replace, with a text the caller holds: the step reads it where it stands until OwnText,
  // so it must stay unchanged until then.
  void ReplaceBorrowed(int d, std::string_view value) { Replace(d, value, nullptr); }

  // Takes copies of the texts borrowed so far (the one the step began with, when it was the
  // caller's, and values read where they stand) and reads from them from now on, so that the
  // texts lent may change: a step calls it before anything that could change them runs (code
  // of the page's own).
  void OwnText() {
    for (std::string_view lent : borrowed_) {
      if (lent.empty()) continue;
      store_.emplace_back(lent);
      const char* from = lent.data();
      const char* to = store_.back().data();
      auto rebase = [&](std::string_view& v) {
        if (!v.empty() && v.data() >= from && v.data() < from + lent.size())
          v = std::string_view(to + (v.data() - from), v.size());
      };
      for (size_t i = 0; i < used_; ++i) rebase(pieces_[i].text);
      for (Label& l : labels_) rebase(l.text);
    }
    borrowed_.clear();
  }

  // The text now.
  std::string Result() const {
    std::string out;
    out.reserve(size_);
    for (int id = head_; id >= 0; id = pieces_[static_cast<size_t>(id)].next)
      out.append(pieces_[static_cast<size_t>(id)].text);
    return out;
  }

 private:
  // Replace's work; `owned`, when given, holds `value`'s text for the store.
  void Replace(int d, std::string_view value, std::string* owned) {
    Label& l = labels_[static_cast<size_t>(d)];
    if (value == l.text) return;  // replacing a label by itself changes nothing
    const size_t count = l.count;
    if (!l.counted) {
      l.counted = true;
      budget_.AddValue(value.size());
    }
    // Each present occurrence is a piece of its own, so the new size is known before any copy;
    // the division keeps the product from wrapping.
    const size_t kept = size_ - count * l.text.size();
    if (count > 0 && value.size() > (std::numeric_limits<size_t>::max() - kept) / count)
      throw vb::ScriptError(vb::err::kOutOfMemory);
    size_ = kept + count * value.size();
    budget_.Check(size_);
    // Take the occurrences; those the values bring in make a new list.
    int id = l.first;
    l.first = l.last = -1;
    l.count = 0;
    if (id < 0) return;
    std::string_view v = value;
    if (owned) {
      store_.push_back(std::move(*owned));
      v = store_.back();
    } else {
      borrowed_.push_back(v);
    }
    // A new occurrence holds part of the value and begins at a "{": one of the value's, or an
    // open one on its left within one label length. Without either, the value is plain text
    // where it stands, and nothing right of it needs a look.
    const bool has_open = memchr(v.data(), '{', v.size()) != nullptr;
    std::optional<bool> has_close;  // looked for once, when an open "{" on the left needs it
    // A value without braces is inside any occurrence it joins, between a "{" and a "}" around
    // it: one longer than the longest listed label less those two joins none.
    if (!has_open && v.size() + 2 > max_len_) has_close = memchr(v.data(), '}', v.size()) != nullptr;
    const bool inert = has_close && !*has_close;
    while (id >= 0) {
      const int next = pieces_[static_cast<size_t>(id)].next_same;
      Piece& p = pieces_[static_cast<size_t>(id)];
      p.label = -1;
      p.text = v;
      if (inert) {
        id = next;
        continue;
      }
      const Reach left = ScanLeft(id);
      if (has_open || left.found) {
        const Reach right = ScanRight(id);
        // The "{" on the left needs a "}" to close it: the value's, or one on the right that the
        // value now joins it to.
        if (!has_open && !right.found && !has_close) has_close = memchr(v.data(), '}', v.size()) != nullptr;
        if (has_open || right.found || *has_close) Rescan(id, left, right);
      }
      id = next;
    }
  }

  // Where a scan from a replaced piece found the brace it looked for.
  struct Reach {
    bool found = false;
    int piece = -1;
    size_t offset = 0;  // of the brace in that piece
  };

  // A step's containers. A step that ends leaves them, emptied, on its thread for the next
  // one, so a page's steps take them without allocating again; a step that begins while
  // others run (a page's own code expanding a template from within a label) takes its own.
  struct Buffers {
    std::unique_ptr<Piece[]> pieces;  // room for `room` pieces
    size_t room = 0;
    std::vector<Label> labels;
    std::vector<int> entries;
    std::vector<int> slots;  // the label index's
    std::vector<std::string_view> borrowed;
    std::deque<std::string> store;
  };
  static constexpr size_t kSpareSets = 4;        // sets of containers a thread keeps
  static constexpr size_t kSpareRoom = 1 << 14;  // the most pieces a kept set has room for

  // The thread's spare sets; room for all of them from the start, so giving one back (in a
  // destructor) never allocates.
  static std::vector<std::unique_ptr<Buffers>>& Spares() {
    thread_local std::vector<std::unique_ptr<Buffers>> spares = [] {
      std::vector<std::unique_ptr<Buffers>> v;
      v.reserve(kSpareSets);
      return v;
    }();
    return spares;
  }
  static std::unique_ptr<Buffers> TakeBuffers() {
    std::vector<std::unique_ptr<Buffers>>& spares = Spares();
    if (spares.empty()) return std::make_unique<Buffers>();
    std::unique_ptr<Buffers> b = std::move(spares.back());
    spares.pop_back();
    return b;
  }
  static void GiveBack(std::unique_ptr<Buffers> b) {
    std::vector<std::unique_ptr<Buffers>>& spares = Spares();
    if (!b || spares.size() >= kSpareSets || b->room > kSpareRoom || b->labels.capacity() > kSpareRoom) return;
    b->labels.clear();
    b->entries.clear();
    b->slots.clear();
    b->borrowed.clear();
    b->store.clear();
    spares.push_back(std::move(b));
  }

  // A match of the step's list, next in the text.
  void AddMatch(std::string_view label) {
    int d = index_.Find(label, labels_, true);
    if (static_cast<size_t>(d) == labels_.size()) {
      labels_.push_back(Label{label});
      if (label.size() > max_len_) max_len_ = label.size();
    }
    entries_.push_back(d);
    AddOccurrence(d, Append(label, d));
  }

  void AddOccurrence(int d, int id) {
    Label& l = labels_[static_cast<size_t>(d)];
    pieces_[static_cast<size_t>(id)].next_same = -1;
    if (l.last >= 0)
      pieces_[static_cast<size_t>(l.last)].next_same = id;
    else
      l.first = id;
    l.last = id;
    ++l.count;
  }

  // Makes room for `n` pieces in all.
  void Room(size_t n) {
    if (n <= buf_->room) return;
    std::unique_ptr<Piece[]> more(new Piece[n]);
    if (used_ > 0) memcpy(more.get(), pieces_, used_ * sizeof(Piece));
    buf_->pieces = std::move(more);
    buf_->room = n;
    pieces_ = buf_->pieces.get();
  }

  // Stores `p` as a new piece (its links are the caller's to make) and returns its number.
  int NewPiece(const Piece& p) {
    if (used_ == buf_->room) Room(2 * used_ + 16);
    pieces_[used_] = p;
    return static_cast<int>(used_++);
  }

  int Append(std::string_view text, int label) {
    const int id = NewPiece(Piece{text, label, tail_, -1, -1});
    if (tail_ >= 0)
      pieces_[static_cast<size_t>(tail_)].next = id;
    else
      head_ = id;
    tail_ = id;
    return id;
  }

  int InsertAfter(int at, std::string_view text, int label) {
    const int next = pieces_[static_cast<size_t>(at)].next;
    const int id = NewPiece(Piece{text, label, at, next, -1});
    pieces_[static_cast<size_t>(at)].next = id;
    if (next >= 0)
      pieces_[static_cast<size_t>(next)].prev = id;
    else
      tail_ = id;
    return id;
  }

  void Unlink(int id) {
    Piece& p = pieces_[static_cast<size_t>(id)];
    if (p.prev >= 0)
      pieces_[static_cast<size_t>(p.prev)].next = p.next;
    else
      head_ = p.next;
    if (p.next >= 0)
      pieces_[static_cast<size_t>(p.next)].prev = p.prev;
    else
      tail_ = p.prev;
    p.prev = p.next = -1;
  }

  // The nearest brace left of piece `id`, within one label length: found when it is a "{".
  // An occurrence piece on the way ends with "}", so the search stops there.
  Reach ScanLeft(int id) const {
    size_t budget = max_len_;
    for (int q = pieces_[static_cast<size_t>(id)].prev; q >= 0 && budget > 0;
         q = pieces_[static_cast<size_t>(q)].prev) {
      const Piece& p = pieces_[static_cast<size_t>(q)];
      if (p.label >= 0) return {};
      size_t n = p.text.size();
      size_t from = n > budget ? n - budget : 0;
      // The last brace of the window, of either kind.
      const char* open = static_cast<const char*>(memrchr(p.text.data() + from, '{', n - from));
      const char* close = static_cast<const char*>(memrchr(p.text.data() + from, '}', n - from));
      if (open || close) {
        if (!open || (close && close > open)) return {};
        return {true, q, static_cast<size_t>(open - p.text.data())};
      }
      budget -= n - from;
    }
    return {};
  }

  // The nearest brace right of piece `id`, within one label length: found when it is a "}".
  Reach ScanRight(int id) const {
    size_t budget = max_len_;
    for (int q = pieces_[static_cast<size_t>(id)].next; q >= 0 && budget > 0;
         q = pieces_[static_cast<size_t>(q)].next) {
      const Piece& p = pieces_[static_cast<size_t>(q)];
      if (p.label >= 0) return {};
      size_t limit = p.text.size() < budget ? p.text.size() : budget;
      // The first brace of the window, of either kind.
      const char* open = static_cast<const char*>(memchr(p.text.data(), '{', limit));
      const char* close = static_cast<const char*>(memchr(p.text.data(), '}', limit));
      if (open || close) {
        if (!close || (open && open < close)) return {};
        return {true, q, static_cast<size_t>(close - p.text.data())};
      }
      budget -= limit;
    }
    return {};
  }

  // Joins the replaced piece `id` with the reaches on either side into one text and splits it
  // again into plain pieces and occurrences of listed labels.
  void Rescan(int id, const Reach& left, const Reach& right) {
    // Without a join the region is the inserted value itself, which the store keeps.
    std::string_view r = pieces_[static_cast<size_t>(id)].text;
    if (left.found || right.found) r = Join(id, left, right);
    Split(id, r);
  }

  // The text of the replaced piece `id` with the reaches on either side, cut out of their
  // pieces and kept in the store.
  std::string_view Join(int id, const Reach& left, const Reach& right) {
    std::string region;
    if (left.found) {
      const Piece& lp = pieces_[static_cast<size_t>(left.piece)];
      region.append(lp.text.substr(left.offset));
      for (int q = lp.next; q != id; q = pieces_[static_cast<size_t>(q)].next)
        region.append(pieces_[static_cast<size_t>(q)].text);
    }
    region.append(pieces_[static_cast<size_t>(id)].text);
    if (right.found) {
      for (int q = pieces_[static_cast<size_t>(id)].next; q != right.piece;
           q = pieces_[static_cast<size_t>(q)].next)
        region.append(pieces_[static_cast<size_t>(q)].text);
      region.append(pieces_[static_cast<size_t>(right.piece)].text.substr(0, right.offset + 1));
    }
    // Cut the joined parts out of their neighbours.
    if (left.found) {
      int q = pieces_[static_cast<size_t>(left.piece)].next;
      while (q != id) {
        int next = pieces_[static_cast<size_t>(q)].next;
        Unlink(q);
        q = next;
      }
      Piece& lp = pieces_[static_cast<size_t>(left.piece)];
      lp.text = lp.text.substr(0, left.offset);
    }
    if (right.found) {
      int q = pieces_[static_cast<size_t>(id)].next;
      while (q != right.piece) {
        int next = pieces_[static_cast<size_t>(q)].next;
        Unlink(q);
        q = next;
      }
      Piece& rp = pieces_[static_cast<size_t>(right.piece)];
      rp.text = rp.text.substr(right.offset + 1);
    }
    store_.push_back(std::move(region));
    return store_.back();
  }

  // Makes `r`, the text of piece `id`, into plain pieces and occurrences: every "{...}" without
  // inner braces that is a listed label becomes an occurrence.
  void Split(int id, std::string_view r) {
    int at = id;
    bool first = true;
    auto emit = [&](std::string_view text, int label) {
      if (first) {
        pieces_[static_cast<size_t>(id)].text = text;
        pieces_[static_cast<size_t>(id)].label = label;
        first = false;
      } else {
        at = InsertAfter(at, text, label);
      }
      if (label >= 0) AddOccurrence(label, at);
    };
    // Each "{" in turn. A listed label begins "{Qv_" and ends at the first brace after it, a
    // "}" no further than the longest listed label: the searches look no further than that.
    size_t plain = 0;
    for (size_t a = r.find('{'); a != std::string_view::npos;) {
      size_t next = a + 1;
      if (r.size() - a > 4 && memcmp(r.data() + a, "{Qv_", 4) == 0) {
        const size_t window = std::min(max_len_, r.size() - a);
        if (const void* close = memchr(r.data() + a + 1, '}', window - 1)) {
          const size_t b = static_cast<size_t>(static_cast<const char*>(close) - r.data());
          if (!memchr(r.data() + a + 1, '{', b - a - 1)) {
            int d = index_.Find(r.substr(a, b - a + 1), labels_, false);
            if (d >= 0) {
              if (a > plain) emit(r.substr(plain, a - plain), -1);
              emit(labels_[static_cast<size_t>(d)].text, d);
              plain = b + 1;
            }
            next = b + 1;  // the run holds no other "{"
          }
        }
      }
      a = r.find('{', next);
    }
    if (plain < r.size() || first) emit(r.substr(plain), -1);
  }

  Budget& budget_;
  size_t size_;  // of the text now
  std::unique_ptr<Buffers> buf_ = TakeBuffers();
  Piece* pieces_ = buf_->pieces.get();  // the first used_ are pieces, the rest room for more
  size_t used_ = 0;
  int head_ = -1;
  int tail_ = -1;
  std::deque<std::string>& store_ = buf_->store;  // inserted values and rejoined regions
  std::vector<Label>& labels_ = buf_->labels;     // distinct labels, in first-match order
  std::vector<int>& entries_ = buf_->entries;
  std::vector<int>& slots_ = buf_->slots;
  LabelIndex index_;  // label text -> distinct label
  size_t max_len_ = 0;
  std::vector<std::string_view>& borrowed_ = buf_->borrowed;  // texts lent by the caller that views still read
};

// ---- Scanning --------------------------------------------------------------------------------

// The labels a search found in a text: the matches of `kind`, and for LabelKind::Any the custom
// labels among them as well (CustomLabelsAmong), which a pass's custom step takes.
struct Scan {
  std::vector<detail::LabelMatch> found;
  std::vector<detail::LabelMatch> custom;
  // For a template: the layout of a pass's first step on it (FirstStep), taken on its first use.
  mutable std::optional<StepText::Layout> first_layout;
  mutable bool layout_taken = false;
};
using ScanRef = std::shared_ptr<const Scan>;

// The searches of the texts a pass begins with, kept with a copy of each text on the thread that
// made them: a page reads the same template on every request, and its first pass searches the
// same text again. A search is taken from here only for a text equal to the kept one, byte for
// byte, so a changed template is searched again. Longer texts are always searched. A search is
// shared with the pass that takes it, so one that gives way meanwhile stays whole for that pass.
class KeptScans {
 public:
  static constexpr size_t kLongest = 32 * 1024;  // bytes of text
  static constexpr size_t kKept = 4;             // texts kept, the least recently used giving way

  // The search kept for `text`, or null.
  ScanRef Find(std::string_view text) {
    for (Entry& e : entries_) {
      if (e.used == 0 || e.text.size() != text.size() || memcmp(e.text.data(), text.data(), text.size()) != 0)
        continue;
      e.used = ++clock_;
      return e.scan;
    }
    return nullptr;
  }

  // Keeps `scan`, the search of `text`, unless the text is empty or too long to keep.
  void Keep(std::string_view text, ScanRef scan) {
    if (text.empty() || text.size() > kLongest) return;
    Entry* e = &entries_[0];
    for (Entry& c : entries_)
      if (c.used < e->used) e = &c;
    e->text.assign(text);
    e->scan = std::move(scan);
    e->used = ++clock_;
  }

 private:
  struct Entry {
    std::string text;
    ScanRef scan;
    uint64_t used = 0;  // 0: empty
  };
  std::array<Entry, kKept> entries_;
  uint64_t clock_ = 0;
};

// The search of `text` for `kind`; with `kept`, the one kept for an equal text.
ScanRef FindKept(std::string_view text, detail::LabelKind kind, bool kept) {
  auto search = [&] {
    auto scan = std::make_shared<Scan>();
    scan->found = detail::FindLabels(text, kind);
    if (kind == detail::LabelKind::Any) scan->custom = detail::CustomLabelsAmong(text, scan->found);
    return ScanRef(std::move(scan));
  };
  if (!kept) return search();
  thread_local KeptScans any, custom;
  KeptScans& scans = kind == detail::LabelKind::Any ? any : custom;
  if (ScanRef scan = scans.Find(text)) return scan;
  ScanRef scan = search();
  scans.Keep(text, scan);
  return scan;
}

// The labels of `kind` in `text` (with `kept`, as FindKept takes them). A failure is
// RegExpTest's: logged under that name, no labels.
ScanRef ScanLabels(PageObject& page, detail::LabelKind kind, std::string_view text, bool kept = false) {
  ScanRef scan;
  frame::RunMethod(page, "RegExpTest", [&] { scan = FindKept(text, kind, kept); });
  if (!scan) scan = std::make_shared<const Scan>();
  return scan;
}

// As above, the labels of any kind across `parts`, as they stand joined, where the parts are
// pieces of `text` and texts put in between them, and `all` the labels of `text`.
std::vector<detail::PartsMatch> ScanLabels(PageObject& page, const std::vector<std::string_view>& parts,
                                           std::string_view text, const std::vector<detail::LabelMatch>& all) {
  std::vector<detail::PartsMatch> found;
  frame::RunMethod(page, "RegExpTest", [&] { found = detail::FindLabelsInPartsOf(parts, text, all); });
  return found;
}

// ---- Resolving labels ------------------------------------------------------------------------

// The plain cuts, for labels the passes found (they always hold what the cuts need): a call
// label is the only kind that ends in ")}", its name a run of word characters up to its only
// "(", its arguments what lies between that and the ")}".
bool IsCall(std::string_view label) { return label.size() > 2 && label[label.size() - 2] == ')'; }
size_t OpenOfCall(std::string_view label) {
  size_t open = 1;
  while (label[open] != '(') ++open;
  return open;
}

using HelperBody = void (*)(PageObject&, frame::HelperArgs&, Variant&);

struct LabelFunction {
  std::string_view name;
  size_t arity;
  HelperBody body;
  // The label's text for the argument texts, without page values, when body is ours.
  std::string (*text)(PageObject&, std::span<const std::string_view>, const detail::LinkTargets&);
  // Whether `text` reads the link switches.
  bool links;
};

constexpr LabelFunction kLabelFunctions[] = {
    {"Qv_href", 5, &detail::HrefBody, &detail::HrefText, true},
    {"Qv_hrefnext", 6, &detail::HrefNextBody, &detail::HrefNextText, true},
    {"Qv_custom", 1, &detail::CustomBody,
     [](PageObject& page, std::span<const std::string_view> args, const detail::LinkTargets&) {
       return detail::CustomText(page, args);
     },
     false},
};
constexpr size_t kMostArguments = 6;

// The replacements of one general step's labels. What does not change while the step runs is
// looked up once: the page's own helper for each label function, and the link switches, which
// only the page's own code can change (so they are taken again after any of it ran).
class Resolver {
 public:
  // `before_own_code`, when given, runs before any code that is not the engine's own could
  // run: the page's own helper for a label function, an object's default value.
  explicit Resolver(PageObject& page, std::function<void()> before_own_code = nullptr)
      : page_(page), before_own_code_(std::move(before_own_code)) {}

  // A call label's replacement. Only the label functions answer; the page's own helper of that
  // name when it lists one, else ours. A failure gives "" without a log line.
  std::string Call(std::string_view label) {
    const size_t open = OpenOfCall(label);
    const std::string_view name = label.substr(1, open - 1);
    size_t k = std::size(kLabelFunctions);
    for (size_t i = 0; i < std::size(kLabelFunctions) && k == std::size(kLabelFunctions); ++i)
      if (kLabelFunctions[i].name.size() == name.size() &&
          (kLabelFunctions[i].name == name || IEquals(kLabelFunctions[i].name, name)))
        k = i;  // most templates spell the name as it is declared: one compare settles those
    if (k == std::size(kLabelFunctions)) return "";
    const LabelFunction& fn = kLabelFunctions[k];
    const std::string_view text = label.substr(open + 1, label.size() - 2 - (open + 1));
    const size_t count = text.empty() ? 0 : 1 + static_cast<size_t>(std::count(text.begin(), text.end(), ','));
    const frame::Helper* own = OwnHelper(k);
    const bool ours = !own || IsBody(*own, fn.body);
    try {
      if (own ? own->params.size() != count : fn.arity != count) return "";
      if (ours && fn.text && count <= kMostArguments) {
        std::array<std::string_view, kMostArguments> args;
        size_t n = 0;
        ForEachArgument(text, [&](std::string_view arg) { args[n++] = arg; });
        const std::span<const std::string_view> given(args.data(), count);
        if (!fn.links) return fn.text(page_, given, detail::LinkTargets{});
        if (const detail::LinkTargets* targets = Targets()) return fn.text(page_, given, *targets);
      }
      frame::HelperArgs args;
      args.reserve(count);
      ForEachArgument(text, [&](std::string_view arg) { args.emplace_back(arg); });
      Variant result;
      if (!ours) {
        if (before_own_code_) before_own_code_();
        own->body(page_, args, result);
        targets_.reset();  // the page's own code may have changed its switches
      } else {
        fn.body(page_, args, result);
      }
      // A text gives itself up; only an object's default value needs Value.
      return result.is_object() ? result.Value().Text() : std::move(result).Text();
    } catch (const vb::ScriptError& e) {
      if (frame::IsAbort(e)) throw;
      return "";
    } catch (...) {
      return "";
    }
  }

  // A value label's replacement: the page field of that name, else a style-sheet slot, else "".
  // A failure gives "" without a log line. With `held`, a field that holds a string answers
  // with that string where it stands (`*held` set, "" returned), for a step to borrow.
  std::string Value(std::string_view label, std::optional<std::string_view>* held = nullptr) {
    std::string_view name = label.substr(1, label.size() - 2);
    try {
      if (Variant* field = page_.find_field(name)) {
        // The visitor's own cookie comes back into the page: never as markup.
        constexpr std::string_view kCookie = "Qv_Myworldname";
        const bool cookie = name.size() == kCookie.size() && IEquals(name, kCookie);
        if (field->is_string() && held && !cookie) {
          *held = std::string_view(field->as_string());
          return "";
        }
        std::string text;
        if (field->is_string()) {
          text = field->as_string();
        } else {
          // An object's default value is its own code's to give.
          if (field->is_object()) {
            if (before_own_code_) before_own_code_();
            targets_.reset();
          }
          text = field->Value().Text();
        }
        if (cookie) return HtmlEscape(text);
        return text;
      }
      if (name.size() == 7 && IEquals(name.substr(0, 6), "Qv_css") && name[6] >= '1' && name[6] <= '5')
        return detail::StyleSheetText(page_, name[6] - '0');
      return "";
    } catch (const vb::ScriptError& e) {
      if (frame::IsAbort(e)) throw;
      return "";
    } catch (...) {
      return "";
    }
  }

 private:
  static bool IsBody(const frame::Helper& helper, HelperBody body) {
    const HelperBody* held = helper.body.target<HelperBody>();
    return held && *held == body;
  }

  // The argument texts between the commas; none for an empty text.
  template <class Each>
  static void ForEachArgument(std::string_view text, Each each) {
    if (text.empty()) return;
    for (size_t at = 0;;) {
      size_t comma = text.find(',', at);
      each(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
      if (comma == std::string_view::npos) return;
      at = comma + 1;
    }
  }

  const frame::Helper* OwnHelper(size_t k) {
    if (!looked_up_[k]) {
      own_[k] = page_.page_class().FindHelper(kLabelFunctions[k].name);
      looked_up_[k] = true;
    }
    return own_[k];
  }

  // The link switches as they stand; null when they hold an object (whose value is its own
  // code's to give, so each label tests them itself).
  const detail::LinkTargets* Targets() {
    if (!targets_) {
      for (std::string_view name : {"html_off", "Sort_off"})
        if (const Variant* v = page_.find_field(name); v && v->is_object()) return nullptr;
      targets_ = detail::TakeLinkTargets(page_);
    }
    return &*targets_;
  }

  PageObject& page_;
  std::function<void()> before_own_code_;
  std::array<const frame::Helper*, std::size(kLabelFunctions)> own_{};
  std::array<bool, std::size(kLabelFunctions)> looked_up_{};
  std::optional<detail::LinkTargets> targets_;
};

// ---- The steps -----------------------------------------------------------------------------

// A step's text: the text the step begins with, and whether the page's own code could change
// it while the step runs (the caller's value, which a field may be).
struct StepInput {
  std::string_view text;
  bool borrowed = false;
  // The text is one a page reads again and again (a template): the pass keeps its searches.
  bool template_text = false;
};

// The custom step's lookups, on a step text made for the custom labels.
void ExpandCustom(PageObject& page, StepText& step) {
  // The lookups run no code of the page's own: a borrowed text stays as it is.
  for (int d : step.entries()) {
    Variant label(step.label(d));
    step.Replace(d, ReplceCusLabel(page, label).Text());
  }
}

// The custom step on `in`; nullopt when it finds no label (the text stays as it is).
std::optional<std::string> CustomStep(PageObject& page, StepInput in, Budget& budget) {
  const ScanRef scan = ScanLabels(page, detail::LabelKind::Custom, in.text, in.template_text);
  if (scan->found.empty()) return std::nullopt;
  StepText step(in.text, scan->found, budget, in.borrowed);
  ExpandCustom(page, step);
  return step.Result();
}

// The general step's replacements, on a step text made for all its labels; the step's text.
std::string ExpandGeneral(PageObject& page, StepText& step) {
  // The step reads the texts it borrows (its own, fields' values) where they stand; code of the
  // page's own could change them, so the step copies them before any of it runs.
  Resolver resolve(page, [&step] { step.OwnText(); });
  for (int d : step.entries()) {
    std::string_view label = step.label(d);
    if (label.substr(0, kCustomPrefix.size()) == kCustomPrefix) {
      // Looked up for every entry, as the custom step does.
      Variant v(label);
      step.Replace(d, ReplceCusLabel(page, v).Text());
    } else if (!step.Occurs(d)) {
      continue;  // a repeated label already replaced everywhere: nothing left to replace
    } else if (IsCall(label)) {
      step.Replace(d, resolve.Call(label));
    } else {
      std::optional<std::string_view> held;
      std::string text = resolve.Value(label, &held);
      if (held)
        step.ReplaceBorrowed(d, *held);
      else
        step.Replace(d, std::move(text));
    }
  }
  return step.Result();
}

// Makes `step`, the first step of a pass on `in`, from `list`, the matches of `scan` it takes
// (a pass always takes the same ones of a scan). On a template the scan keeps the step's layout,
// so later passes on the same text take it over instead of splitting the text again.
void FirstStep(std::optional<StepText>& step, StepInput in, const Scan& scan,
               const std::vector<detail::LabelMatch>& list, Budget& budget) {
  if (in.template_text && scan.first_layout) {
    step.emplace(in.text, *scan.first_layout, budget, in.borrowed);
    return;
  }
  step.emplace(in.text, list, budget, in.borrowed);
  if (in.template_text && !scan.layout_taken) {
    scan.layout_taken = true;
    scan.first_layout = step->TakeLayout(in.text, list.size());
  }
}

// The general step on `in`, whose labels are `scan`'s; nullopt when there are none (the text
// stays as it is).
std::optional<std::string> GeneralStep(PageObject& page, StepInput in, const Scan& scan, Budget& budget) {
  if (scan.found.empty()) return std::nullopt;
  std::optional<StepText> step;
  FirstStep(step, in, scan, scan.found, budget);
  return ExpandGeneral(page, *step);
}

}  // namespace

// ---- Public methods ------------------------------------------------------------------------

namespace {

// The text of a value as `&` would join it.
std::string TextOf(const Variant& v) { return v.is_string() ? v.as_string() : v.Value().Text(); }

}  // namespace

namespace {

// One pass on `in`: the custom step, as its own method (its failures are logged under its
// name and leave an empty text, with which the pass goes on), then the general step. The
// pass's text, or nullopt when neither step found a label (the text stays as it is).
//
// One search finds the labels of both steps: the custom labels are those of the general
// pattern that have the custom form. When the custom step replaces none, the general step
// takes that same list; otherwise it searches the custom step's pieces where they stand, and
// the pass joins its text once, at its end.
std::optional<std::string> PassOn(PageObject& page, StepInput in, Budget& budget) {
  ScanRef scan;
  std::optional<StepText> custom;
  bool custom_done = false;
  frame::RunMethod(page, "Qv_htmlAllCus", [&] {
    scan = ScanLabels(page, detail::LabelKind::Any, in.text, in.template_text);
    if (!scan->custom.empty()) {
      FirstStep(custom, in, *scan, scan->custom, budget);
      ExpandCustom(page, *custom);
    }
    custom_done = true;
  });
  if (!custom_done) return std::string();  // the step failed: the pass goes on with "", which holds no label
  const std::vector<detail::LabelMatch>& all = scan->found;
  if (!custom) return GeneralStep(page, in, *scan, budget);
  const std::vector<std::string_view> parts = custom->Parts();
  const std::vector<detail::PartsMatch> found = ScanLabels(page, parts, in.text, all);
  if (found.empty()) return custom->Result();
  StepText step(std::move(*custom), parts, found);
  return ExpandGeneral(page, step);
}

// One pass on a text of the caller's own; with `template_text`, a text the page reads again and
// again (StepInput).
std::string PassText(PageObject& page, std::string text, Budget& budget, bool template_text) {
  std::optional<std::string> done = PassOn(page, StepInput{text, false, template_text}, budget);
  return done ? std::move(*done) : std::move(text);
}

// One pass of Qv_htmlAll within `budget`.
void PassBody(PageObject& page, Variant& strText, Variant& result, Budget& budget) {
  result = Variant("");
  std::string done = PassText(page, TextOf(strText), budget, true);
  strText = Variant(done);
  result = Variant(std::move(done));
}

// The second pass of Yult_HtmlResult, on the first's result where `strText` holds it (an empty
// text when the first failed).
std::string SecondPass(PageObject& page, Variant& strText, bool first_done, Budget& budget) {
  std::string second;
  frame::RunMethod(page, "Qv_htmlAll", [&] {
    if (!first_done) {
      second = PassText(page, std::string(), budget, false);
      return;
    }
    std::optional<std::string> done = PassOn(page, StepInput{strText.as_string(), true}, budget);
    if (done)
      second = std::move(*done);
    else
      second = strText.as_string();  // no label: no code of the page's own ran, strText stands
  });
  return second;
}

// Yult_HtmlResult's text: two passes of Qv_htmlAll on `text` (strText's text), each under its
// own name; the first rewrites `strText`, the second works on the first's result (an empty
// text when the first failed). The second reads the first's result where `strText` holds it,
// instead of a copy: only the page's own code could change `strText` meanwhile, and the step
// takes its own copy before any of it runs.
std::string TwoPasses(PageObject& page, Variant& strText, std::string text) {
  // Both passes share one bound, taken from the template as the caller gave it.
  Budget budget(text.size());
  bool first_done = false;
  frame::RunMethod(page, "Qv_htmlAll", [&] {
    strText = Variant(PassText(page, std::move(text), budget, true));
    first_done = true;
  });
  return SecondPass(page, strText, first_done, budget);
}

// TwoPasses on the text `strText` holds, which the first pass reads where it stands as the
// second does (no copy of the template): no code of the page's own runs before the pass takes
// its copy, and when the pass finds no label, strText already holds its result.
std::string TwoPassesOnHeld(PageObject& page, Variant& strText) {
  Budget budget(strText.as_string().size());
  bool first_done = false;
  frame::RunMethod(page, "Qv_htmlAll", [&] {
    std::optional<std::string> done = PassOn(page, StepInput{strText.as_string(), true, true}, budget);
    if (done) strText = Variant(std::move(*done));
    first_done = true;
  });
  return SecondPass(page, strText, first_done, budget);
}

}  // namespace

namespace detail {

namespace {

constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<size_t>(c)] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return t;
}();

bool IsWordChar(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

// Whether the text at `at`, which holds a "{" and at least `lead`'s length, begins with `lead`
// ("{Qv_" or "{Qv_DFT_").
bool HasLead(const char* at, std::string_view lead) {
  if (memcmp(at + 1, "Qv_", 3) != 0) return false;
  return lead.size() == 4 || memcmp(at + 4, "DFT_", 4) == 0;
}

// The end of the run of word characters (and commas, with `commas`) from `at`.
size_t RunEnd(std::string_view text, size_t at, bool commas) {
  while (at < text.size() && (IsWordChar(text[at]) || (commas && text[at] == ','))) ++at;
  return at;
}

// The length of the label of `kind` that starts at `at` (at the lead), 0 when none does. The
// patterns' \w is ASCII, and a run of word characters can only end where the label goes on,
// so each part of a label is the longest run there.
size_t LabelLength(std::string_view text, size_t at, LabelKind kind) {
  const size_t lead = kind == LabelKind::Custom ? kCustomPrefix.size() : std::string_view("{Qv_").size();
  const size_t name = RunEnd(text, at + lead, false);
  if (name == at + lead || name == text.size()) return 0;
  if (text[name] == '}') return name + 1 - at;
  if (kind == LabelKind::Custom || text[name] != '(') return 0;
  // "(" and ")" around nothing, or around a run of word characters and commas that begins
  // and ends with a word character.
  size_t close = name + 1;
  if (close < text.size() && text[close] != ')') {
    close = RunEnd(text, name + 1, true);
    if (close == name + 1 || !IsWordChar(text[name + 1]) || !IsWordChar(text[close - 1])) return 0;
  }
  if (close + 1 >= text.size() || text[close] != ')' || text[close + 1] != '}') return 0;
  return close + 2 - at;
}

}  // namespace

std::vector<LabelMatch> FindLabels(std::string_view text, LabelKind kind) {
  const std::string_view lead = kind == LabelKind::Custom ? kCustomPrefix : std::string_view("{Qv_");
  std::vector<LabelMatch> found;
  found.reserve(16);
  // Each "{" in turn: a match holds no "{" after its first character, so going on from the
  // next "{" skips exactly the match.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin; static_cast<size_t>(end - at) >= lead.size(); ++at) {
    at = static_cast<const char*>(memchr(at, '{', static_cast<size_t>(end - at) - lead.size() + 1));
    if (!at) break;
    if (!HasLead(at, lead)) continue;
    const size_t offset = static_cast<size_t>(at - begin);
    if (const size_t n = LabelLength(text, offset, kind)) found.push_back({offset, n});
  }
  return found;
}

std::vector<LabelMatch> CustomLabelsAmong(std::string_view text, const std::vector<LabelMatch>& all) {
  // A custom label is a general one: "{Qv_" and a name that begins "DFT_" and goes on, with
  // no argument list. Custom labels hold no "{" after their first character, so no general
  // match can hide one.
  std::vector<LabelMatch> found;
  for (const LabelMatch& m : all)
    if (m.length > kCustomPrefix.size() + 1 && text.substr(m.offset, kCustomPrefix.size()) == kCustomPrefix &&
        text[m.offset + m.length - 2] != ')')
      found.push_back(m);
  return found;
}

namespace {

// The search of FindLabelsInParts for the "{" at `a` of part `i`, its match appended to `found`.
// `joined` is room for a run that goes on into the parts after.
void TryBrace(std::span<const std::string_view> parts, size_t i, size_t a, std::string& joined,
              std::vector<PartsMatch>& found) {
  // A label is the "{", a run of the characters below and the one that ends the run;
  // LabelLength reads no further.
  auto in_label = [](char c) { return IsWordChar(c) || c == ',' || c == '(' || c == ')'; };
  constexpr std::string_view kLead = "{Qv_";
  const std::string_view p = parts[i];
  size_t e = a + 1;
  if (p.size() - a >= kLead.size()) {
    if (!HasLead(p.data() + a, kLead)) return;
    // A match ends within the part; a miss may be a label that the next part completes.
    if (const size_t n = LabelLength(p, a, LabelKind::Any)) {
      found.push_back({i, a, n});
      return;
    }
    e = a + kLead.size();
  }
  while (e < p.size() && in_label(p[e])) ++e;
  if (e < p.size()) return;
  // The run goes on into the parts after: join it with them up to the character that ends it.
  joined.assign(p.substr(a));
  for (size_t j = i + 1; j < parts.size(); ++j) {
    const std::string_view q = parts[j];
    size_t f = 0;
    while (f < q.size() && in_label(q[f])) ++f;
    if (f < q.size()) {
      joined.append(q.substr(0, f + 1));
      break;
    }
    joined.append(q);
  }
  if (std::string_view(joined).substr(0, kLead.size()) != kLead) return;
  if (const size_t n = LabelLength(joined, 0, LabelKind::Any)) found.push_back({i, a, n});
}

}  // namespace

std::vector<PartsMatch> FindLabelsInParts(std::span<const std::string_view> parts) {
  // Every "{" is tried, as FindLabels tries every lead: a match holds no "{" after its first
  // character, so none hides another.
  std::vector<PartsMatch> found;
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    for (size_t a = p.find('{'); a != std::string_view::npos; a = p.find('{', a + 1))
      TryBrace(parts, i, a, joined, found);
  }
  return found;
}

std::vector<PartsMatch> FindLabelsInPartsOf(std::span<const std::string_view> parts, std::string_view text,
                                            const std::vector<LabelMatch>& all) {
  // Whether a "{" starts a match depends only on the characters from it up to the one that
  // ends its run, and the run of any "{" but a part's last ends at the next "{", within the
  // part. So in a part of `text`, every "{" before the last starts a match exactly when it does
  // in `text`: those are the matches of `all` there. The last "{", and every "{" of the other
  // parts, is searched as FindLabelsInParts searches it.
  std::vector<PartsMatch> found;
  found.reserve(all.size() + 16);  // the matches of `all` within the parts, and those values bring in
  std::string joined;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    if (p.empty()) continue;
    if (p.data() < begin || p.data() + p.size() > end) {
      for (size_t a = p.find('{'); a != std::string_view::npos; a = p.find('{', a + 1))
        TryBrace(parts, i, a, joined, found);
      continue;
    }
    const void* last = memrchr(p.data(), '{', p.size());
    if (!last) continue;
    const size_t from = static_cast<size_t>(p.data() - begin);
    const size_t last_at = static_cast<size_t>(static_cast<const char*>(last) - p.data());
    auto m = std::lower_bound(all.begin(), all.end(), from,
                              [](const LabelMatch& x, size_t offset) { return x.offset < offset; });
    for (; m != all.end() && m->offset < from + last_at; ++m) found.push_back({i, m->offset - from, m->length});
    TryBrace(parts, i, last_at, joined, found);
  }
  return found;
}

void YultHtmlResultBody(PageObject& page, Variant& strText, Variant& result) {
  result = Variant("");
  if (strText.is_string()) {
    result = Variant(TwoPassesOnHeld(page, strText));
    return;
  }
  result = Variant(TwoPasses(page, strText, TextOf(strText)));
}

void QvHtmlAllBody(PageObject& page, Variant& strText, Variant& result) {
  Budget budget(TextOf(strText).size());
  PassBody(page, strText, result, budget);
}

void QvHtmlAllCusBody(PageObject& page, Variant& strText, Variant& result) {
  result = Variant("");
  std::string text = TextOf(strText);
  Budget budget(text.size());
  std::optional<std::string> custom = CustomStep(page, StepInput{text, false}, budget);
  std::string done = custom ? std::move(*custom) : std::move(text);
  strText = Variant(done);
  result = Variant(std::move(done));
}

void ReplceCusLabelBody(PageObject& page, const Variant& strText, Variant& result) {
  result = Variant("");
  // The label's text is the statement's parameter, and the answer without a row.
  ado::Params params;
  params.emplace_back(strText.Value().Text());
  auto conn = page[frame::f::conn].As<ado::Connection>();
  // The answer the engine keeps for the very same read, when it keeps one: no record set.
  if (std::optional<ado::KeptRow> kept =
          conn->KeptFirstRow(kCustomLabelQuery, params, ado::Connection::FirstValueRead::Execute)) {
    result = kept->Eof() ? std::move(params[0]) : Variant(kept->Get(0).Text());
    return;
  }
  std::shared_ptr<ado::Recordset> rs = conn->Execute(kCustomLabelQuery, params);
  // lcontent is the statement's only column.
  Variant found = rs->Eof() ? std::move(params[0]) : Variant(rs->Get(0).Text());
  rs->Close();
  result = std::move(found);
}

void StaticTitleBody(const Variant& strText, Variant& result) {
  result = Variant("");
  std::string s = strText.Value().Text();
  int32_t n = vb::Len(s);
  if (n < 2) RaiseInvalidCall();
  result = Variant(vb::Mid(s, 2, n - 2));
}

void TempTitleBody(const Variant& strText, Variant& result) {
  result = Variant("");
  std::string s = strText.Value().Text();
  int32_t open = vb::InStr(s, "(");
  if (open < 2) RaiseInvalidCall();
  result = Variant(vb::Mid(s, 2, open - 2));
}

void TempInfoBody(const Variant& strText, Variant& result) {
  result = Variant("");
  std::string s = strText.Value().Text();
  int32_t open = vb::InStr(s, "(");
  int32_t close = vb::InStr(s, ")");
  if (open == 0 || close == 0 || close < open) RaiseInvalidCall();
  result = Variant(vb::Mid(s, open + 1, close - open - 1));
}

void RegExpTestBody(const Variant& patrn, const Variant& strng, Variant& result) {
  result = Variant("");
  rx::Regex re(patrn.Value().Text(), false);
  std::string subject = strng.Value().Text();
  std::vector<rx::Found> found = re.Execute(subject, true);
  std::string out;
  for (const rx::Found& m : found) {
    out.append(m.View(subject));
    out.push_back('|');
  }
  result = Variant(std::move(out));
}

}  // namespace detail

Variant Yult_HtmlResult(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "Yult_HtmlResult",
                          [&](Variant& r) { detail::YultHtmlResultBody(page, strText, r); });
}

Variant Qv_htmlAll(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "Qv_htmlAll", [&](Variant& r) { detail::QvHtmlAllBody(page, strText, r); });
}

Variant Qv_htmlAllCus(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "Qv_htmlAllCus", [&](Variant& r) { detail::QvHtmlAllCusBody(page, strText, r); });
}

Variant ReplceCusLabel(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "ReplceCusLabel",
                          [&](Variant& r) { detail::ReplceCusLabelBody(page, strText, r); });
}

Variant staticTitle(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "staticTitle", [&](Variant& r) { detail::StaticTitleBody(strText, r); });
}

Variant tempTitle(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "tempTitle", [&](Variant& r) { detail::TempTitleBody(strText, r); });
}

Variant tempInfo(PageObject& page, Variant& strText) {
  return frame::RunHelper(page, "tempInfo", [&](Variant& r) { detail::TempInfoBody(strText, r); });
}

Variant RegExpTest(PageObject& page, Variant& patrn, Variant& strng) {
  return frame::RunHelper(page, "RegExpTest", [&](Variant& r) { detail::RegExpTestBody(patrn, strng, r); });
}

std::string ExpandTemplate(PageObject& page, std::string_view text) {
  // Yult_HtmlResult's text; the value it rewrites is one of the engine's own.
  Variant v;
  std::string out;
  frame::RunMethod(page, "Yult_HtmlResult", [&] { out = TwoPasses(page, v, std::string(text)); });
  return out;
}

std::vector<frame::Helper> EngineHelpers() {
  using frame::HelperArgs;
  return {
      {"Yult_HtmlResult",
       {"strText"},
       [](PageObject& p, HelperArgs& a, Variant& r) { detail::YultHtmlResultBody(p, a[0], r); }},
      {"Qv_htmlAll",
       {"strText"},
       [](PageObject& p, HelperArgs& a, Variant& r) { detail::QvHtmlAllBody(p, a[0], r); }},
      {"Qv_htmlAllCus",
       {"strText"},
       [](PageObject& p, HelperArgs& a, Variant& r) { detail::QvHtmlAllCusBody(p, a[0], r); }},
      {"ReplceCusLabel",
       {"strText"},
       [](PageObject& p, HelperArgs& a, Variant& r) { detail::ReplceCusLabelBody(p, a[0], r); }},
      {"staticTitle",
       {"strText"},
       [](PageObject&, HelperArgs& a, Variant& r) { detail::StaticTitleBody(a[0], r); }},
      {"tempTitle", {"strText"}, [](PageObject&, HelperArgs& a, Variant& r) { detail::TempTitleBody(a[0], r); }},
      {"RegExpTest",
       {"patrn", "strng"},
       [](PageObject&, HelperArgs& a, Variant& r) { detail::RegExpTestBody(a[0], a[1], r); }},
      {"tempInfo", {"strText"}, [](PageObject&, HelperArgs& a, Variant& r) { detail::TempInfoBody(a[0], r); }},
  };
}

std::vector<frame::Helper> LabelFunctionHelpers() {
  using frame::HelperArgs;
  return {
      // Plain function pointers: the engine knows its own bodies by them.
      {"Qv_href", {"kind", "sortid", "typeid", "typeid_2", "id"}, &detail::HrefBody},
      {"Qv_hrefnext", {"kind", "sortid", "typeid", "typeid_2", "id", "page"}, &detail::HrefNextBody},
      {"Qv_custom", {"n"}, &detail::CustomBody},
  };
}

std::vector<frame::Helper> TemplateHelpers() { return Helpers(EngineHelpers(), LabelFunctionHelpers()); }

}  // namespace qv::labels

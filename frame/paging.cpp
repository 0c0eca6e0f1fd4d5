// List paging and batch delete. The record set pages itself: the total is its RecordCount and
// AbsolutePage moves it straight to the first row of the page. A page number that does not
// convert, lies below 1 or past the last page shows page 1. The batch delete converts every
// ticked id before it deletes anything, so a malformed piece deletes nothing, and it acts on a
// POST only, so a page merely viewed (a link, a picture) never deletes.
#include "frame/paging.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace {

std::shared_ptr<ado::Recordset> ListRecordset(PageObject& page) { return page[f::rs].As<ado::Recordset>(); }

// Appends the decimal text of `v` (as std::to_string writes it).
void AppendNumber(std::string& out, int64_t v) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, end);
}

}  // namespace

void PagingSetup(PageObject& page) {
  auto rs = ListRecordset(page);
  rs->SetPageSize(page[f::msg_per_page]);
  if (rs->Bof() && rs->Eof()) return;
  int32_t total = rs->RecordCount();
  page[f::totalrec] = Variant(total);
  int32_t per = vb::CLng(page[f::msg_per_page]);
  page[f::n] = Variant(total / per + (total % per != 0 ? 1 : 0));

  Variant value = Request().Item("page");
  bool given = !(value.is_empty() || value.Text().empty());
  Variant current(static_cast<int16_t>(1));
  if (given) {
    // The conversion never fails: a value that does not convert shows page 1.
    resume_next([&] {
      int16_t p = vb::CInt(value);
      if (p >= 1) current = Variant(p);
    });
  }
  page[f::currentPage] = current;

  auto past_the_end = [&] {
    int64_t cp = vb::CLng(page[f::currentPage]);
    int64_t tr = vb::CLng(page[f::totalrec]);
    int64_t mp = vb::CLng(page[f::msg_per_page]);
    if (cp * mp > tr && (cp - 1) * mp >= tr) page[f::currentPage] = Variant(static_cast<int16_t>(1));
  };
  auto position = [&] { rs->SetAbsolutePage(page[f::currentPage]); };
  auto count_rows = [&] { page[f::rowcount] = Variant(rs->PageSize()); };
  if (given) {
    // With a page value each of these passes over its own failure; a failed test is past the end.
    if (!resume_next(past_the_end)) page[f::currentPage] = Variant(static_cast<int16_t>(1));
    resume_next(position);
    resume_next(count_rows);
  } else {
    past_the_end();
    position();
    count_rows();
  }
}

namespace detail {

void ListPagesBody(PageObject& page, const Variant& linkfile_value, Variant& result) {
  result = Variant();
  auto rs = ListRecordset(page);
  if (rs->Bof() && rs->Eof()) return;
  const int32_t cp = vb::CLng(page[f::currentPage]);
  const int32_t n = vb::CLng(page[f::n]);
  const int32_t per = vb::CLng(page[f::msg_per_page]);
  const int32_t total = vb::CLng(page[f::totalrec]);
  const std::string linkfile = linkfile_value.Text();

  const int32_t s = 10 * static_cast<int32_t>(std::floor((cp - 1) / 10.0)) + 1;

  // The separator: "?" within the first L + 1 characters of linkfile, L being the length of
  // the page's own absolute address, gives "&page=".
  const web::Request& req = Request();
  std::string a = vb::LCase(req.ServerVariable("HTTPS")) == "off" ? "http://" : "https://";
  a += CheckStrText(req.ServerVariable("SERVER_NAME"));
  Variant port(req.ServerVariable("SERVER_PORT"));
  if (!vb::Equals(port, Variant(static_cast<int16_t>(80)))) a.append(":").append(CheckStrText(port.as_string()));
  a += CheckStrText(req.ServerVariable("URL"));
  const int32_t l = vb::Len(a);
  const std::string sep = vb::InStr(vb::Left(linkfile, l + 1), "?") > 0 ? "&page=" : "?page=";
  // The bar is built in one text and written once (what was built, when a step fails).
  std::string bar;
  bar.reserve(1024 + static_cast<size_t>(std::clamp(n, 0, 1000)) * (linkfile.size() + 40));
  try {
    auto link = [&](int32_t p) {
      bar.append(linkfile).append(sep);
      AppendNumber(bar, p);
    };
    Variant& i = page[f::i];

    if (s == 1) {
      bar.append("<span disabled>【←前10页</span>&nbsp;");
    } else {
      bar.append("<span disabled>【</span><a href=");
      link(s - 10);
      bar.append(">←前10页</a>&nbsp;");
    }
    int32_t p = s;
    i = Variant(static_cast<int32_t>(1));
    while (p <= n && vb::CLng(i) <= 10) {
      if (p == cp) {
        bar.append("<font color=#FF0000>[<b>");
        AppendNumber(bar, p);
        bar.append("</b>]</font>");
      } else {
        bar.append(" <a href=");
        link(p);
        bar.append(">[");
        AppendNumber(bar, p);
        bar.append("]</a> ");
      }
      ++p;
      i = Variant(vb::CLng(i) + 1);
    }
    if (p > n) {
      bar.append("&nbsp;<span disabled>后10页→】");
    } else {
      bar.append("&nbsp;<a href=");
      link(p);
      bar.append(">后10页→</a><span disabled>】");
    }
    bar.append(" 直接到第 ");
    bar.append(
        "<select onchange=if(this.options[this.selectedIndex].value!=''){location=this.options[this.selectedIndex].value;}>");
    for (i = Variant(static_cast<int32_t>(1)); vb::CLng(i) <= n; i = Variant(vb::CLng(i) + 1)) {
      int32_t k = vb::CLng(i);
      bar.append("<option value='");
      link(k);
      bar.append("'").append(k == cp ? "selected" : "").append(">");
      AppendNumber(bar, k);
      bar.append("</option>");
    }
    bar.append("</select>");
    bar.append(" 页<Br><Br>");
    const int64_t first = static_cast<int64_t>(cp - 1) * per + 1;
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(cp) * per, total);
    bar.append("&nbsp;&nbsp;共 ").append(page[f::totalrec].Text()).append(" 条信息 当前显示第 ");
    AppendNumber(bar, first);
    bar.append(" - ");
    AppendNumber(bar, last);
    bar.append(" 条 每页 ")
        .append(page[f::msg_per_page].Text())
        .append(" 条信息 共 ")
        .append(page[f::n].Text())
        .append(" 页");
  } catch (...) {
    Write(bar);
    throw;
  }
  Write(bar);
}

}  // namespace detail

Variant listPages(PageObject& page, Variant& linkfile) {
  return RunHelper(page, "listPages", [&](Variant& r) { detail::ListPagesBody(page, linkfile, r); });
}

void ForEachListRow(PageObject& page, const std::function<void()>& write_row,
                    const std::function<void()>& write_header) {
  auto rs = ListRecordset(page);
  if (rs->Eof()) {
    Write(kEmptyListMessage);
    return;
  }
  if (write_header) write_header();
  while (vb::CLng(page[f::rowcount]) > 0 && !rs->Eof()) {
    write_row();
    page[f::rowcount] = Variant(vb::CLng(page[f::rowcount]) - 1);
    rs->MoveNext();
  }
}

void BatchDelete(PageObject& page, const BatchDeleteFields& fields) {
  // A link or a picture that carries ticked ids (a GET) must never delete.
  if (!RequestIsPost()) return;
  Variant selected = PostedValue(kTickBoxName);
  if (selected.is_empty() || selected.is_null() || vb::Trim(selected.Text()).empty()) return;
  page.field(fields.idlist) = selected;

  // The server joins several ticked values with a comma and a blank ("3, 5, 8"): a list with a
  // comma is split at every blank, each piece a whole number followed by at most one comma;
  // without a comma the value is one number. "3,5" is no list of two ids but a malformed one.
  const std::string text = selected.Text();
  std::vector<std::string> raw = {text};
  if (text.find(',') != std::string::npos) raw = vb::Split(text, " ");
  std::vector<Variant> pieces;
  std::vector<int32_t> ids;
  bool malformed = false;
  for (const std::string& piece : raw) {
    pieces.emplace_back(piece);
    std::string_view number = piece;
    if (number.ends_with(',')) number.remove_suffix(1);
    const std::optional<int32_t> id = WholeLong(number, WholeForm::Blanks);
    if (!id)
      malformed = true;
    else
      ids.push_back(*id);
  }
  page.field(fields.idarr) = Variant(std::move(pieces));
  // Nothing is deleted when any piece is not a whole number.
  if (malformed) RefuseMalformedParameter();
  Variant* counter = page.find_field("i");
  // Each ticked row's delete stands by itself (a failed one leaves its rows, the batch goes on);
  // when one failed (its helper wrote the ErrorLog line), the page says so once.
  bool failed = false;
  for (size_t k = 0; k < ids.size(); ++k) {
    if (counter) *counter = Variant(static_cast<int32_t>(k));
    page.field(fields.log_id) = Variant(ids[k]);
    HelperArgs args{Variant(ids[k])};
    const int32_t failures = page.passed_over_errors();
    page.CallHelper("deleteannounce", args);
    failed = failed || page.passed_over_errors() != failures;
  }
  if (failed && !fields.failed_text.empty()) TellSaveFailed(SaveFailure{fields.failed_text, false});
}

std::string TickBox(std::string_view id) {
  std::string box;
  AppendTickBox(box, id);
  return box;
}

void AppendTickBox(std::string& out, std::string_view id) {
  out.append("<input type='checkbox' name='").append(kTickBoxName).append("' value='").append(id).append("'>");
}

std::string DeleteButton(DeleteConfirm confirm) {
  if (confirm == DeleteConfirm::InForm) return "<input name=\"submit2\" type='submit' value='删除'>";
  return DeleteButton("您确定执行的操作吗?");
}

std::string DeleteButton(std::string_view question) {
  return "<input type='submit' value='删除' onclick=\"{if(confirm('" + std::string(question) +
         "')){this.document.even.submit();return true;}return false;}\">";
}

}  // namespace qv::frame

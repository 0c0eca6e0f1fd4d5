// List paging of the administrator lists: the PagingSetup block, the listPages pager bar, the
// row-block contract and the batch delete that calls each page's deleteannounce(id).
// The blocks read and write the list fields rs, msg_per_page, totalrec, n, currentPage, rowcount
// and i of the page (frame/fields.h f::rs ...). Runs on the page's own thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/page_object.h"
#include "frame/save_failure.h"

namespace qv::frame {

// What a row block writes when the list has no rows.
inline constexpr std::string_view kEmptyListMessage = "<br><br><div align='center'>暂无数据信息</div><br><br>";
// Where a malformed parameter (a ticked id that is not a whole number) is sent.
inline constexpr std::string_view kMalformedParameterRedirect = "/login/chklogin.asp?login=4";

// Positions rs on the requested page ("page") and sets totalrec, n, currentPage, rowcount.
void PagingSetup(PageObject& page);

// Writes the pager bar for `linkfile` (the list's own link with its filters, already
// URL-encoded) and returns Empty.
Variant listPages(PageObject& page, Variant& linkfile);

namespace detail {
// The body of listPages (the error convention is applied by the caller).
void ListPagesBody(PageObject& page, const Variant& linkfile, Variant& result);
}  // namespace detail

namespace helpers {
// The helper-table entry of listPages(linkfile), for the list pages' helper tables.
inline const Helper kListPages{"listPages", {"linkfile"}, [](PageObject& p, HelperArgs& a, Variant& r) {
                                 detail::ListPagesBody(p, a[0], r);
                               }};
}  // namespace helpers

// The row-block loop: when rs is at its end from the start writes kEmptyListMessage; otherwise
// calls `write_header` (when given) once, then `write_row` for the current record while
// rowcount > 0 and rs is not at its end, counting rowcount down and moving rs on. Call it inside
// the page's row block.
void ForEachListRow(PageObject& page, const std::function<void()>& write_row,
                    const std::function<void()>& write_header = {});

// The fields the batch delete uses; pages whose key has another name name them after it.
struct BatchDeleteFields {
  std::string idlist = "idlist";
  std::string idarr = "idarr";
  std::string log_id = "log_id";
  // What the page shows when a ticked row could not be deleted; empty where the page's delete
  // writes its own message.
  std::string_view failed_text = kSaveFailedText;
};
// The name of the rows' tick boxes, whose ticked values the batch delete reads.
inline constexpr std::string_view kTickBoxName = "selAnnounce";

// The batch delete of the ticked ids (the posted form's kTickBoxName, PostedValue: never the
// query string or a cookie), on a POST only: any other
// request deletes nothing and leaves the fields alone, as if nothing were ticked. A value with
// a comma ("3, 5, 8", as the server joins ticked boxes) is split at every blank, and each piece
// must be a whole number in the Long range followed by at most one comma; a value without a
// comma must be one whole number (blanks around it allowed). Any other piece ("3,5", an empty
// piece from a doubled blank, "x") redirects the request to kMalformedParameterRedirect and
// raises the abort code before anything is deleted. Then calls the page's helper deleteannounce
// once per id, in order; each id's delete is the helper's own unit, and one that fails (its
// ErrorLog line written) lets the batch go on. When any failed, `fields.failed_text` is written
// once after the batch. Call it inside a block, after the view's permission has been granted.
void BatchDelete(PageObject& page, const BatchDeleteFields& fields = {});

// The tick box of one row of a list: <input type='checkbox' name='selAnnounce' value='ID'>.
// `id` is the row's key as stored (a number), written as it is.
std::string TickBox(std::string_view id);
// The same tick box appended to `out`.
void AppendTickBox(std::string& out, std::string_view id);

// How a list's delete button asks before the form is sent.
enum class DeleteConfirm {
  OnClick,  // the button asks ("您确定执行的操作吗?") and submits the form named "even"
  InForm,   // the host page's form asks in its onsubmit; the button is named "submit2"
};
// The submit button of a list's delete form, labelled "删除".
std::string DeleteButton(DeleteConfirm confirm = DeleteConfirm::OnClick);
// The OnClick button with a page's own question ("您确定执行操作吗?").
std::string DeleteButton(std::string_view question);

}  // namespace qv::frame

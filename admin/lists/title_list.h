// The back-office lists of titled items narrowed to one type (news items, exhibition
// information): the intake that deletes the ticked items and takes the search word and the type
// filter, the table of a page of items (title with the search word marked, recommend and
// picture icons, the item's type as a link that narrows the list, date, edit link, tick box) and
// the pager that carries the filter and the word. A list says in data how it differs: its
// query, its columns, its edit page and its type table. Stateless; every function works on the
// calling thread's page object and PageContext, under the error convention of the calling block.
#pragma once

#include <span>
#include <string_view>

#include "admin/lists/review_list.h"
#include "frame/page_object.h"
#include "frame/paging.h"

namespace qv::pages::lists {

// The intake of a titled list: the batch delete of the ticked items (on a POST), keywords from
// the request, each number filter of the query from its request key (a non-empty value that
// Chkrequest refuses is redirected after the deletes), then the list query (OpenList).
void TitleListIntake(PageObject& page, const ListQuery& query, const frame::BatchDeleteFields& fields);
// TitleListIntake as a block.
frame::BlockFn TitleListIntakeBlock(ListQuery query, frame::BatchDeleteFields fields = {});

// What differs between the titled lists' tables.
struct TitleTable {
  std::string_view id_column = {};               // "newsid": the key, in the edit links and the tick box
  std::string_view edit_link = {};               // "edit.asp?newsid=": followed by the key
  std::string_view title_link = {};              // the title's link, followed by the key; "": the edit link
  std::span<const std::string_view> marks = {};  // recommendation marks: the icon when one equals 1
  std::string_view picture_alt = {};             // the picture icon's text before its HTML-escaped image tag
  bool pictures = true;                          // false: the items have no "picture" column, so no icon
  std::string_view type_query = {};              // the item's type row, "?" bound to the item's typeid
  std::string_view type_id_column = {};          // the type row's key, in the type link
  std::string_view type_link = {};               // "index.asp?typeid=": this list narrowed to the type
  std::string_view type_suffix = {};             // written after the type's name (" 类"); "" for none
};

// Writes the header row and one row per item of the current page of rs (frame::ForEachListRow;
// the no-data line when the list is empty). The header first closes the cell and the row that
// the host page opened; the table stays open. Titles are written as stored (they come from
// administrators); type names are escaped as member text is (they come from the editors outside
// the system). An item whose type has no row (the general type 0, a NULL or a
// deleted type) gets an empty type cell. `type_rs` is the page field that holds each row's type
// lookup.
void WriteTitleTable(PageObject& page, const frame::Field& type_rs, const TitleTable& table);
// WriteTitleTable as a block. `type_rs` must be a namespace-scope handle.
frame::BlockFn TitleTableBlock(const frame::Field& type_rs, TitleTable table);

// The pager of a titled list: listPages with `file`?<filter_key>=<the filter>&keywords=<the
// search word as the request gave it>, both URL-encoded.
frame::BlockFn TitlePagerBlock(std::string_view file, std::string_view filter_key);

}  // namespace qv::pages::lists

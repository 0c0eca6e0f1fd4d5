// The titled lists' intake, table and pager. What must stay true here: nothing is deleted on a
// request that is not a POST, and a malformed id list deletes nothing (the frame's batch
// delete); the type filter is checked after the deletes; every request value reaches SQL bound;
// the title's mark is letter for letter, whatever the engine's LIKE matched.
#include "admin/lists/title_list.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::pages::lists {

namespace f = frame::f;

void TitleListIntake(PageObject& page, const ListQuery& query, const frame::BatchDeleteFields& fields) {
  DeleteThenTakeSearchWord(page, fields);
  for (const NumberFilter& filter : query.number_filters) TakeNumber(page, filter.key, MissingNumber::NoFilter);
  OpenList(page, query);
}

frame::BlockFn TitleListIntakeBlock(ListQuery query, frame::BatchDeleteFields fields) {
  return [query, fields = std::move(fields)](PageObject& page) { TitleListIntake(page, query, fields); };
}

namespace {

void WriteHeader() {
  Write("      </td>\r\n");
  Write("    </tr>\r\n");
  Write("    <tr height=25 class=bodytitle>\r\n");
  Write(
      "      <td width=\"60%\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n");
  Write(
      "      <td width=\"12%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n");
  Write(
      "      <td width=\"14%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n");
  Write(
      "      <td width=\"7%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n");
  Write("      <td width=\"7%\" align=\"center\" class=bodytitle>" + DeleteButton(frame::DeleteConfirm::InForm) +
        "</td>\r\n");
  Write("    </tr>\r\n");
  Write("    ");
}

// A column of the list read by name: found at its first read, where a read by name would raise
// for a missing one, and read by position after that.
class ListColumn {
 public:
  explicit ListColumn(std::string_view name) : name_(name) {}
  Variant Get(const ado::Recordset& rs) {
    if (index_ < 0) index_ = rs.ColumnIndex(name_);
    return rs.Get(index_);
  }
  std::string_view name() const { return name_; }

 private:
  std::string_view name_;
  int32_t index_ = -1;
};

// The columns the rows of one list's record set read, and those of the type row each reads (one
// statement for every row, so its columns stand where the first row found them).
struct ListColumns {
  explicit ListColumns(const TitleTable& table)
      : id(table.id_column),
        title("title"),
        picture("picture"),
        type_id("typeid"),
        date("dateandtime"),
        type_key(table.type_id_column),
        type_name("type") {
    marks.reserve(table.marks.size());
    for (std::string_view mark : table.marks) marks.emplace_back(mark);
  }
  ListColumn id, title, picture, type_id, date;
  std::vector<ListColumn> marks;
  ListColumn type_key, type_name;
  ado::Params type_params{Variant()};  // the type row's value: the item's typeid
};

// The type row of an item, on the set the slot holds from the row before (closed and opened
// again), or on a new one stored in the slot first as frame::OpenReadOnly does.
std::shared_ptr<ado::Recordset> OpenTypeRow(PageObject& page, const frame::Field& slot, std::string_view sql,
                                            const ado::Params& params) {
  std::shared_ptr<ado::Recordset> rs = page[slot].TryAs<ado::Recordset>();
  if (!rs) return frame::OpenReadOnly(page, slot, sql, params);
  rs->Close();
  rs->Open(sql, frame::PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly, params);
  return rs;
}

struct TypeCells {
  std::string key, name;
};

// The key and the name of an item's type row (columns.type_params bound), or nothing when the
// type has no row. Answered from what the connection keeps for the very same read where it can;
// else read on the set of the slot, which only these reads use, so that a kept answer may leave
// it as the row before left it. A column the kept row lacks is read on the set too, which raises
// for it as it would have.
std::optional<TypeCells> ReadTypeRow(PageObject& page, const frame::Field& slot, std::string_view sql,
                                     ListColumns& columns) {
  const ado::ConnectionRef conn = page[f::conn].TryAs<ado::Connection>();  // else the read raises
  if (std::optional<ado::KeptRow> kept =
          conn ? conn->KeptFirstRow(sql, columns.type_params, ado::Connection::FirstValueRead::KeysetOpen)
               : std::nullopt) {
    if (kept->Eof()) return std::nullopt;
    const int32_t key = kept->ColumnIndex(columns.type_key.name());
    const int32_t name = kept->ColumnIndex(columns.type_name.name());
    if (key >= 0 && name >= 0) return TypeCells{kept->Get(key).Text(), kept->Get(name).Text()};
  }
  auto type = OpenTypeRow(page, slot, sql, columns.type_params);
  if (type->Eof()) return std::nullopt;
  std::string key = columns.type_key.Get(*type).Text();
  return TypeCells{std::move(key), columns.type_name.Get(*type).Text()};
}

bool Recommended(ado::Recordset& item, ListColumns& columns) {
  for (ListColumn& mark : columns.marks) {
    if (IsNumber(mark.Get(item), 1)) return true;
  }
  return false;
}

// Writes one row. Its text is gathered and written once; when a read fails part way, what the
// row had to write until then is written before the failure goes on.
void WriteRow(PageObject& page, ado::Recordset& item, ListColumns& columns, const frame::Field& type_rs,
              const TitleTable& table) {
  const std::string id = columns.id.Get(item).Text();
  const std::string edit = std::string(table.edit_link) + id;
  const std::string title = table.title_link.empty() ? edit : std::string(table.title_link) + id;
  std::string row;
  row.reserve(1024);
  try {
    row.append("\r\n    <tr height=\"20\">\r\n");
    const std::string marked =
        MarkSearchWord(columns.title.Get(item).Text(), page[lf::keywords].Text(), MarkCase::MatchCase);
    row.append("      <td align=\"left\" class=forumRow> <a href=\"")
        .append(title)
        .append("\" target=\"_blank\">")
        .append(marked)
        .append("</a> ");
    if (Recommended(item, columns)) {
      row.append(
          "<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" width=\"19\" "
          "height=\"19\" align=\"absmiddle\">");
    }
    row.append(" ");
    // NULL is no picture; the empty text is one, as the stored value says.
    const Variant picture = table.pictures ? columns.picture.Get(item).Value() : Variant::Null();
    if (!picture.is_null() && picture.Text() != kNoPicture) {
      row.append("<img src=\"../images/haveimg.gif\" alt=\"")
          .append(table.picture_alt)
          .append("&lt;br&gt;&lt;img src=/UploadFile/")
          .append(picture.Text())
          .append(" border=1 width=220 height=150&gt;\" width=\"12\" height=\"12\" border=\"0\">\r\n        ");
    }
    row.append("</td>\r\n      <td class=forumRow align=\"center\">\r\n        ");
    columns.type_params[0] = columns.type_id.Get(item).Value();
    if (std::optional<TypeCells> type = ReadTypeRow(page, type_rs, table.type_query, columns)) {
      const std::string name = labels::DisplayEscape(type->name);
      row.append("<a href='")
          .append(table.type_link)
          .append(type->key)
          .append("'>")
          .append(name)
          .append(table.type_suffix)
          .append("</a>");
    }
    row.append("</td>\r\n");

    Variant date = columns.date.Get(item).Value();
    row.append("      <td width=\"113\" align=\"center\" class=forumRow>");
    // A stored date is written in place; any other value goes through the helper.
    if (!frame::AppendFormatDate(row, date, 2)) {
      Variant style(int16_t{2});
      row.append(frame::FormatDate(page, date, style).Text());
    }
    row.append("　</td>\r\n      <td align=\"center\" class=forumRow><a href=\"")
        .append(edit)
        .append("\">修改</a></td>\r\n      <td width=\"57\" align=\"center\" class=forumRow>");
    frame::AppendTickBox(row, id);
    row.append("</td>\r\n    </tr>\r\n    ");
  } catch (...) {
    Write(row);
    throw;
  }
  Write(row);
}

}  // namespace

void WriteTitleTable(PageObject& page, const frame::Field& type_rs, const TitleTable& table) {
  auto list = page[f::rs].As<ado::Recordset>();
  ListColumns columns(table);
  frame::ForEachListRow(
      page, [&] { WriteRow(page, *list, columns, type_rs, table); }, [&] { WriteHeader(); });
}

frame::BlockFn TitleTableBlock(const frame::Field& type_rs, TitleTable table) {
  return [&type_rs, table](PageObject& page) { WriteTitleTable(page, type_rs, table); };
}

frame::BlockFn TitlePagerBlock(std::string_view file, std::string_view filter_key) {
  return [file, filter_key](PageObject& page) {
    WritePager(page,
               ListLink(file, {{filter_key, page.field(filter_key).Text()}, {"keywords", SearchWordForLinks()}}));
  };
}

}  // namespace qv::pages::lists

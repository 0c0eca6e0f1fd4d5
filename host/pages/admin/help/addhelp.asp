<% Velmarto1 %><% Velmarto2 %><% Velmarto4 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>添加帮助信息</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.bodytitle { background: #e3ecf4; }
.forumRow, .Forumrow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
</style>
</head>
<body>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="get" action="index.asp">
        帮助标题：<input type="text" name="keywords" size="20" value="<% Velmarto5 %>">
        查看类别：<select name="sortid">
<% Velmarto6 %>        </select>
        <input type="submit" value="查 看">
      </form>
    </td>
  </tr>
</table>
<script language="javascript">
var sall = new Array();
<% Velmarto7 %>
// A stored name may hold character references (an add stores it HTML-encoded): shown as text.
function shownName(text) {
  var box = document.createElement("textarea");
  box.innerHTML = text;
  return box.value;
}
// Fills the sub-category choice with the sub-categories of the chosen category.
function changelocation(sortid) {
  var list = document.helpform.typeid;
  list.length = 0;
  for (var i = 0; i < sall.length; i++) {
    if (sall[i][1] == sortid) list.options[list.length] = new Option(shownName(sall[i][0]), sall[i][2]);
  }
}
</script>
<form name="helpform" method="post" action="savehelp.asp">
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th colspan=2 class=tableHeaderText height=25>添加帮助信息</th>
  </tr>
  <tr>
    <td width="20%" class=forumRowHighlight>帮助标题：</td>
    <td class=forumRow><input type="text" name="showname" size="50"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>所属类别：</td>
    <td class=forumRow><select name="sortid" onchange="changelocation(this.options[this.selectedIndex].value)">
<% Velmarto8 %>    </select> <select name="typeid"></select></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>帮助内容：</td>
    <td class=forumRow><textarea name="content" cols="70" rows="12"></textarea></td>
  </tr>
  <tr>
    <td colspan=2 align=center class=forumRow><input type="submit" value="添 加"> <% Velmarto9 %></td>
  </tr>
</table>
</form>
<script language="javascript">
if (document.helpform.sortid.options.length > 0) changelocation(document.helpform.sortid.options[0].value);
</script>
<div align="center"><% Velmarto11 %></div>
</body>
</html>
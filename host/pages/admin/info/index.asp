<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto4 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>新闻管理</title>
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
    <th class=tableHeaderText height=25>新闻管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="get" action="index.asp">
        新闻标题：<input type="text" name="keywords" size="20" value="<% Velmarto7 %>">
        所属类别：<select name="typeid">
          <option value="">全部类别</option>
<% Velmarto8 %>        </select>
        <input type="submit" value="搜 索">
        <a href="type.asp">新闻类别</a>
      </form>
    </td>
  </tr>
</table>
<% Velmarto9 %><% Velmarto10 %><form name="even" method="post" action="index.asp">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
    <tr>
      <td>
<% Velmarto11 %>
  </table>
</form>
<div align="center"><% Velmarto12 %></div>
<div align="center"><% Velmarto14 %></div>
</body>
</html>

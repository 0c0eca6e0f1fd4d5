<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto4 %><% Velmarto5 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>招聘信息管理</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.bodytitle { background: #e3ecf4; }
.forumRow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
</style>
</head>
<body>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th class=tableHeaderText height=25>招聘信息管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="post" action="work.asp">
        职位名称：<input type="text" name="keywords" size="20" value="<% Velmarto7 %>">
        <input type="submit" value="搜 索">
      </form>
    </td>
  </tr>
</table>
<% Velmarto8 %><% Velmarto9 %><form name="even" method="post" action="work.asp" onsubmit="return confirm('您确定执行的操作吗?');">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
    <tr>
      <td colspan=5 class=forumRowHighlight>
<% Velmarto10 %>
  </table>
</form>
<div align="center"><% Velmarto11 %></div>
<% Velmarto12 %><div align="center"><% Velmarto13 %></div>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><% Velmarto6 %><% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>展会信息管理</title>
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
    <th class=tableHeaderText height=25>展会信息管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="get" action="expo.asp">
        展会名称：<input type="text" name="keywords" size="20" value="<% Velmarto10 %>">
        审核状态：<select name="pass">
          <option value="2">全部展会</option>
          <option value="0" <% Velmarto11 %>>未审核展会</option>
          <option value="1" <% Velmarto12 %>>已审核展会</option>
        </select>
        <input type="submit" value="搜 索">
        <a href="postexpo.asp">添加展会</a>
      </form>
    </td>
  </tr>
</table>
<form name="even" method="post" action="expo.asp">
  <input type="hidden" name="pass" value="<% Velmarto13 %>">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
<% Velmarto14 %>
  </table>
</form>
<div align="center"><% Velmarto15 %></div>
<div align="center"><% Velmarto17 %></div>
</body>
</html>
<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto4 %><% Velmarto5 %><% Velmarto6 %><% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>产品信息审核</title>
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
    <th class=tableHeaderText height=25>产品信息审核</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="post" action="admin_Check.asp">
        产品名称：<input type="text" name="keywords" size="20" value="<% Velmarto10 %>">
        审核状态：<select name="action">
          <option value="0" <% Velmarto11 %>>未审核产品</option>
          <option value="1" <% Velmarto12 %>>已审核产品</option>
          <option value="" <% Velmarto13 %>>请选择</option>
        </select>
        <input type="submit" value="搜 索">
      </form>
    </td>
  </tr>
</table>
<form name="even" method="post" action="admin_Check.asp">
  <input type="hidden" name="action" value="<% Velmarto14 %>">
  <input type="hidden" name="keywords" value="<% Velmarto15 %>">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
<% Velmarto16 %>
  </table>
</form>
<div align="center"><% Velmarto17 %></div>
<% Velmarto18 %><div align="center"><% Velmarto19 %></div>
</body>
</html>

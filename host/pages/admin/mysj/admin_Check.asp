<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto4 %><% Velmarto5 %><% Velmarto6 %><% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>付费会员供求信息审核</title>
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
    <th class=tableHeaderText height=25>付费会员供求信息审核</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="post" action="admin_Check.asp">
        标题关键字：<input type="text" name="keywords" size="20" value="<% Velmarto10 %>">
        信息类别：<select name="action">
          <option value="0" <% Velmarto11 %>>普通信息（未审核）</option>
          <option value="1" <% Velmarto12 %>>普通信息（已审核）</option>
          <option value="2" <% Velmarto13 %>>紧急信息（未审核）</option>
          <option value="3" <% Velmarto14 %>>紧急信息（已审核）</option>
        </select>
        <input type="submit" value="搜 索">
      </form>
    </td>
  </tr>
</table>
<form name="even" method="post" action="admin_Check.asp">
  <input type="hidden" name="action" value="<% Velmarto15 %>">
  <input type="hidden" name="keywords" value="<% Velmarto16 %>">
  <input type="hidden" name="type" value="<% Velmarto17 %>">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
<% Velmarto18 %>
  </table>
</form>
<div align="center"><% Velmarto19 %></div>
<% Velmarto20 %><div align="center"><% Velmarto21 %></div>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto4 %><% Velmarto5 %><% Velmarto6 %><% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><% Velmarto10 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>Zuv会员企业管理</title>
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
<input type="hidden" name="action" form="even" value="<% Velmarto11 %>">
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th class=tableHeaderText height=25>Zuv会员企业管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="post" action="admin_Check.asp">
        公司名称：<input type="text" name="keywords" size="20" value="<% Velmarto12 %>">
        会员类别：<select name="action">
          <option value="1" <% Velmarto13 %>>全部Zuv会员</option>
          <option value="2" <% Velmarto14 %>>推荐的Zuv会员</option>
        </select>
        <input type="submit" value="搜 索">
      </form>
    </td>
  </tr>
</table>
<form name="even" id="even" method="post" action="admin_Check.asp">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
<% Velmarto15 %>
  </table>
</form>
<div align="center"><% Velmarto16 %></div>
<% Velmarto17 %><div align="center"><% Velmarto18 %></div>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto4 %><% Velmarto5 %><% Velmarto6 %><% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>推荐产品管理</title>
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
    <th class=tableHeaderText height=25>推荐产品管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="post" action="index.asp">
        产品名称：<input type="text" name="keywords" size="20" value="<% Velmarto10 %>">
        <input type="submit" value="搜 索">
        &nbsp;&nbsp;转到：<select name="action" onchange="if(this.value!=''){location='admin_Check.asp?action='+this.value;}">
          <option value="0" <% Velmarto11 %>>未审核产品</option>
          <option value="1" <% Velmarto12 %>>已审核产品</option>
          <option value="" <% Velmarto13 %>>推荐产品</option>
        </select>
      </form>
    </td>
  </tr>
</table>
<form name="even" method="post" action="index.asp">
  <input type="hidden" name="keywords" value="<% Velmarto14 %>">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
<% Velmarto15 %>
  </table>
</form>
<div align="center"><% Velmarto16 %></div>
<% Velmarto17 %><div align="center"><% Velmarto18 %></div>
</body>
</html>

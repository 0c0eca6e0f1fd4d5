<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><% Velmarto6 %><% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>会员管理</title>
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
    <th class=tableHeaderText height=25>会员管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
      <form name="searchform" method="post" action="index.asp">
        登陆名或公司名称：<input type="text" name="keywords" size="20" value="<% Velmarto10 %>">
        会员状态：<select name="action">
          <option value="0" <% Velmarto11 %>>未填写企业资料的会员</option>
          <option value="1" <% Velmarto12 %>>未审核的会员</option>
          <option value="2" <% Velmarto13 %>>已审核的会员</option>
          <option value="3" <% Velmarto14 %>>申请Zuv服务的未审核会员</option>
          <option value="4" <% Velmarto15 %>>等待开通Zuv服务的会员</option>
          <option value="5" <% Velmarto16 %>>全部会员</option>
          <option value="6" <% Velmarto17 %>>Zuv服务中的会员</option>
        </select>
        <input type="submit" value="搜 索">
      </form>
    </td>
  </tr>
</table>
<form name="even" method="post" action="index.asp">
  <input type="hidden" name="action" value="<% Velmarto18 %>">
  <table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
<% Velmarto19 %>
  </table>
</form>
<div align="center"><% Velmarto20 %></div>
<div align="center"><% Velmarto22 %></div>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto4 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>添加展会资讯</title>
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
<form name="infoform" method="post" action="saveinfo.asp">
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th colspan=2 class=tableHeaderText height=25>添加展会资讯<% Velmarto5 %></th>
  </tr>
  <tr>
    <td width="20%" class=forumRowHighlight>资讯标题：</td>
    <td class=forumRow><input type="text" name="title" size="50"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>所属类别：</td>
    <td class=forumRow><select name="typeid">
<% Velmarto6 %>    </select></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>相关类别：</td>
    <td class=forumRow><select name="typeid2">
<% Velmarto7 %>    </select></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>信息来源：</td>
    <td class=forumRow><input type="text" name="nform" size="30" value="<% Velmarto8 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>资讯内容：</td>
    <td class=forumRow><textarea name="content" cols="70" rows="12"></textarea></td>
  </tr>
  <tr>
    <td colspan=2 align=center class=forumRow><input type="submit" value="添 加"> 发布于 <% Velmarto9 %></td>
  </tr>
</table>
</form>
<div align="center"><% Velmarto11 %></div>
</body>
</html>
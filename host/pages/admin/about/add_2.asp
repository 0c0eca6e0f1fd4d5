<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title><% Velmarto5 %> - 添加关于我们信息</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.bodytitle { background: #e3ecf4; }
.forumRow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
.style2 { color: #ff6600; }
</style>
</head>
<body>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th class=tableHeaderText height=25><% Velmarto6 %> - 添加第2类关于我们信息</th>
  </tr>
  <tr>
    <td class=forumRow>
      <form name="addform" method="post" action="save.asp">
        <input type="hidden" name="typeid" value="2">
        <p>信息标题：<input type="text" name="title" size="60" maxlength="200"></p>
        <p>推荐信息：<input type="checkbox" name="tj" value="1"> 设为推荐</p>
        <p>信息内容：<br><textarea name="content" cols="80" rows="15"></textarea></p>
        <p><input type="submit" name="Submit" value="添加信息">&nbsp;&nbsp;<input type="reset" name="Submit2" value="重新填写"></p>
      </form>
    </td>
  </tr>
</table>
<p align="center"><a href="index.asp">返回关于我们信息列表</a></p>
<div align="center"><% Velmarto8 %></div>
</body>
</html>

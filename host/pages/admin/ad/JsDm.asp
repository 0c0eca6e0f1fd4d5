<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>广告调用代码</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.forumRow { background: #ffffff; }
</style>
</head>
<body>
<table width="600" border="0" align="center" cellpadding="3" cellspacing="1" class="tableBorder">
  <tr><th class="tableHeaderText" height="25">广告调用代码：<% Velmarto7 %></th></tr>
  <tr><td class="forumRow">
    <p>动态调用（经广告页面显示，统计显示和点击）：</p>
    <textarea name="dynamic" rows="3" cols="80" readonly onclick="this.select()"><% Velmarto8 %></textarea>
    <p>把以上代码放到模板中要显示“<% Velmarto9 %>”的位置。</p>
  </td></tr>
  <tr><td class="forumRow">
    <p>静态调用（“<% Velmarto10 %>”的广告脚本文件）：</p>
    <textarea name="static" rows="3" cols="80" readonly onclick="this.select()"><% Velmarto11 %></textarea>
    <p>把以上代码放到模板中要显示“<% Velmarto12 %>”的位置。</p>
  </td></tr>
</table>
<% Velmarto13 %>
<p align="center"><a href="list.asp">返回广告列表</a></p>
<div align="center"><% Velmarto15 %></div>
</body>
</html>

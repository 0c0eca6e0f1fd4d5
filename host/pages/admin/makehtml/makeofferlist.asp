<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>生成三级分类列表页</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.title5 { background: #e3ecf4; }
.title6 { background: #f1f5f9; font-weight: bold; }
.alert { color: #cc0000; font-weight: bold; }
</style>
</head>
<body>
<% Velmarto5 %>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th class=tableHeaderText height=25>生成三级分类列表页</th>
  </tr>
  <tr>
    <td bgcolor="#ffffff" height=60 align=center>本站没有安装静态页面生成程序，这里不会生成任何页面。</td>
  </tr>
</table>
<div align="center"><% Velmarto7 %></div>
</body>
</html>

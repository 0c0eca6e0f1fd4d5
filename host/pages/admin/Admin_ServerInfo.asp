<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>服务器信息</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.forumRow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
.border { background: #000000; }
.title { background: #a4b6d7; font-weight: bold; }
</style>
</head>
<body>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=4 height=25>服务器信息</th></tr>
  <tr class=forumRow>
    <td width="20%">服务器名</td><td width="30%"><% Velmarto6 %></td>
    <td width="20%">服务器地址</td><td><% Velmarto7 %></td>
  </tr>
  <tr class=forumRow>
    <td>服务器端口</td><td><% Velmarto8 %></td>
    <td>服务器时间</td><td><% Velmarto9 %></td>
  </tr>
</table>
<br>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText height=25>组件检测</th></tr>
  <tr class=forumRow><td>
    <form method="post" action="Admin_ServerInfo.asp">
      输入组件的 ProgID：<input type="text" name="classname" size="40">
      <input type="submit" value="检 测">
    </form><% Velmarto10 %>
  </td></tr>
</table>
<br>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=2 height=25>IIS 自带的组件及系统组件</th></tr>
  <tr class=forumRowHighlight><td width="60%">组件名称</td><td>支持及版本</td></tr><% Velmarto11 %></table>
<br>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=2 height=25>常见的文件上传组件</th></tr>
  <tr class=forumRowHighlight><td width="60%">组件名称</td><td>支持及版本</td></tr><% Velmarto12 %></table>
<br>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=2 height=25>常见的邮件收发组件</th></tr>
  <tr class=forumRowHighlight><td width="60%">组件名称</td><td>支持及版本</td></tr><% Velmarto13 %></table>
<br>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=2 height=25>常见的图像处理组件</th></tr>
  <tr class=forumRowHighlight><td width="60%">组件名称</td><td>支持及版本</td></tr><% Velmarto14 %></table>
<br>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=2 height=25>本页信息</th></tr>
  <tr class=forumRow><td width="20%">本文件路径</td><td><% Velmarto15 %></td></tr>
  <tr class=forumRow><td>本页地址</td><td><% Velmarto16 %></td></tr>
  <tr class=forumRow><td>运算速度测试</td><td><% Velmarto17 %>50 万次空循环用时 <% Velmarto18 %> 毫秒</td></tr>
</table>
<br>
<div align="center"><% Velmarto20 %></div>
</body>
</html>

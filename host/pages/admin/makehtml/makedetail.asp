<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>生成内容页</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.forumRow { background: #ffffff; }
</style>
</head>
<body>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText height=25>生成内容页</th></tr>
  <tr class=forumRow><td><a href="makedetail_my.asp">静态页面生成情况</a>（每类信息已生成与未生成的条数）</td></tr>
  <tr class=forumRow><td><a href="Admin_makesetTiming.asp">定时生成首页设置</a></td></tr>
  <tr class=forumRow><td><a href="makeindex.asp">生成首页</a></td></tr>
  <tr class=forumRow><td>本站未安装生成静态页面的程序（admin/makehtml/ 下的各生成页），此处不提供生成链接；本系统的页面也不写静态页面。</td></tr>
</table>
<% Velmarto6 %>
</body>
</html>

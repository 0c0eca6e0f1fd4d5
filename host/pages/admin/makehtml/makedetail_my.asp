<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>静态页面生成情况</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.forumRow { background: #ffffff; }
</style>
</head>
<body>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr><th class=tableHeaderText colspan=4 height=25>静态页面生成情况</th></tr>
<% Velmarto5 %>  <tr class=forumRow><td>供应信息</td><td>已生成 <span id="xx"><% Velmarto6 %></span> 条</td><td>未生成 <span id="xy"><% Velmarto7 %></span> 条</td><td>共有 <span id="xy_again"><% Velmarto8 %></span> 条待生成</td></tr>
<% Velmarto9 %>
<% Velmarto10 %>  <tr class=forumRow><td>求购信息</td><td>已生成 <span id="xx2"><% Velmarto11 %></span> 条</td><td>未生成 <span id="xy2"><% Velmarto12 %></span> 条</td><td>共有 <span id="xy2_again"><% Velmarto13 %></span> 条待生成</td></tr>
<% Velmarto14 %>
<% Velmarto15 %>  <tr class=forumRow><td>产品</td><td>已生成 <span id="pxp"><% Velmarto16 %></span> 条</td><td>未生成 <span id="py2"><% Velmarto17 %></span> 条</td><td>共有 <span id="py2_again"><% Velmarto18 %></span> 条待生成</td></tr>
<% Velmarto19 %>
<% Velmarto20 %>  <tr class=forumRow><td>特价商机</td><td>已生成 <span id="zxz"><% Velmarto21 %></span> 条</td><td>未生成 <span id="zy2"><% Velmarto22 %></span> 条</td><td>共有 <span id="zy2_again"><% Velmarto23 %></span> 条待生成</td></tr>
<% Velmarto24 %>
<% Velmarto25 %>  <tr class=forumRow><td>企业</td><td>已生成 <span id="cxc"><% Velmarto26 %></span> 条</td><td>未生成 <span id="cy2"><% Velmarto27 %></span> 条</td><td>共有 <span id="cy2_again"><% Velmarto28 %></span> 条待生成</td></tr>
<% Velmarto29 %>
<% Velmarto30 %>  <tr class=forumRow><td>展会</td><td>已生成 <span id="zhxzh"><% Velmarto31 %></span> 条</td><td>未生成 <span id="zhy2"><% Velmarto32 %></span> 条</td><td>共有 <span id="zhy2_again"><% Velmarto33 %></span> 条待生成</td></tr>
<% Velmarto34 %>
<% Velmarto35 %>  <tr class=forumRow><td>展会资讯</td><td>已生成 <span id="zxxzx"><% Velmarto36 %></span> 条</td><td>未生成 <span id="zxy2"><% Velmarto37 %></span> 条</td><td>共有 <span id="zxy2_again"><% Velmarto38 %></span> 条待生成</td></tr>
<% Velmarto39 %>
<% Velmarto40 %>  <tr class=forumRow><td>新闻</td><td>已生成 <span id="nxn"><% Velmarto41 %></span> 条</td><td>未生成 <span id="ny2"><% Velmarto42 %></span> 条</td><td>共有 <span id="ny2_again"><% Velmarto43 %></span> 条待生成</td></tr>
<% Velmarto44 %>
<% Velmarto45 %>  <tr class=forumRow><td>帮助</td><td>已生成 <span id="cxhelp"><% Velmarto46 %></span> 条</td><td>未生成 <span id="helpy2"><% Velmarto47 %></span> 条</td><td>共有 <span id="helpy2_again"><% Velmarto48 %></span> 条待生成</td></tr>
<% Velmarto49 %>
  <tr class=forumRow><td colspan=4>本站未安装生成静态页面的程序，此处不提供生成链接。</td></tr>
</table>
<% Velmarto51 %>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title><% Velmarto4 %> - 会员中心 - 供求信息提交</title>
<meta name="description" content="<% Velmarto5 %>">
<meta name="keywords" content="<% Velmarto6 %>">
<style type="text/css">
body { margin: 0; font-size: 12px; font-family: "宋体", sans-serif; background: #f4f7fa; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.top { background: #3c6e9f; color: #ffffff; font-size: 14px; font-weight: bold; height: 36px; }
.leftmenu { background: #ffffff; border: 1px solid #c5d5e4; }
.leftmenu1 { background: #e3ecf4; font-weight: bold; height: 26px; }
.leftmenu2 { height: 24px; padding-left: 8px; }
.linkstyle2, .linkstyle3 { color: #1f4f8f; }
.main { background: #ffffff; border: 1px solid #c5d5e4; padding: 16px; }
.forumRow { color: #333333; }
.C { font-size: 12px; }
.foot { color: #708796; text-align: center; padding: 12px; line-height: 20px; }
</style>
</head>
<body>
<% Velmarto7 %><% Velmarto8 %><% Velmarto9 %><% Velmarto10 %>
<table width="100%" border="0" cellspacing="0" cellpadding="0"><tr><td class="top">&nbsp;&nbsp;会员中心</td></tr></table>
<table width="960" border="0" align="center" cellspacing="10" cellpadding="0">
<tr>
<td width="190" valign="top">
<table width="100%" border="0" cellspacing="0" cellpadding="0" class="leftmenu">
  <tr><td class="leftmenu1">&nbsp;商业信息</td></tr>
  <tr><td class="leftmenu2"><% Velmarto11 %></td></tr>
  <tr><td class="leftmenu2"><% Velmarto12 %></td></tr>
  <tr><td class="leftmenu2"><a href="../productshow/add_product.asp" class="linkstyle2">发布产品</a></td></tr>
  <tr><td class="leftmenu2"><a href="../myexpo/add_post.asp" class="linkstyle2">发布展会</a></td></tr>
  <tr><td class="leftmenu1">&nbsp;帐号管理</td></tr>
  <tr><td class="leftmenu2"><% Velmarto13 %><% Velmarto14 %></tr>
  <tr><% Velmarto15 %><% Velmarto16 %><% Velmarto17 %></tr>
</table>
</td>
<td valign="top" class="main">
<p>会员编号：<% Velmarto18 %>&nbsp;&nbsp;<a href="../index.asp?id=<% Velmarto19 %>">返回会员中心</a>&nbsp;&nbsp;客服热线：<% Velmarto20 %></p>
<p><b>供求信息提交</b></p>
<div><% Velmarto21 %></span></div>
<p>如上面没有审核或生成提示，请到会员中心的信息管理中查看信息是否已经保存。</p>
</td>
</tr>
</table>
<div class="foot"><% Velmarto22 %> &nbsp; <a href="<% Velmarto23 %>"><% Velmarto24 %></a> &nbsp; 客服热线：<% Velmarto25 %></div>
<% Velmarto26 %></body>
</html>

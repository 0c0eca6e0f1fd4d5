<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>上传文件管理</title>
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
  <tr>
    <th class=tableHeaderText height=25>上传文件管理</th>
  </tr>
  <tr>
    <td class=forumRowHighlight>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=0">广告图片</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=1">供求信息</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=2">卖家</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=3">企业</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=4">图片</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=5">产品展示</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=6">VIP信息</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=7">资讯</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=8">资讯图片</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=9">展会</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=10">展会图片</a>
    <a href="UploadFileManagenew.asp?action=viewfolder&id=11">帮助</a>
    </td>
  </tr>
</table>
<br>
<% Velmarto6 %>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>空间占用</title>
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
  <tr><th class=tableHeaderText colspan=3 height=25>网站空间占用情况</th></tr>
  <tr class=forumRowHighlight><td>目录</td><td>占用比例（全站为 350）</td><td>大小</td></tr>
  <tr class=forumRow>
    <td width="20%">bizrepic</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto4 %>px"></span></td>
    <td><% Velmarto5 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">UploadFile</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto6 %>px"></span></td>
    <td><% Velmarto7 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">picture</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto8 %>px"></span></td>
    <td><% Velmarto9 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">tradeinfo</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto10 %>px"></span></td>
    <td><% Velmarto11 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">seller</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto12 %>px"></span></td>
    <td><% Velmarto13 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">corporation</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto14 %>px"></span></td>
    <td><% Velmarto15 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">productshow</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto16 %>px"></span></td>
    <td><% Velmarto17 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">vipinfo</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto18 %>px"></span></td>
    <td><% Velmarto19 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">service</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto20 %>px"></span></td>
    <td><% Velmarto21 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">info</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto22 %>px"></span></td>
    <td><% Velmarto23 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">help</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto24 %>px"></span></td>
    <td><% Velmarto25 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">company</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto26 %>px"></span></td>
    <td><% Velmarto27 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">image</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto28 %>px"></span></td>
    <td><% Velmarto29 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">images</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto30 %>px"></span></td>
    <td><% Velmarto31 %></td>
  </tr>
  <tr class=forumRow>
    <td width="20%">member</td>
    <td width="55%"><span style="display:inline-block;height:10px;background:#3c6e9f;width:<% Velmarto32 %>px"></span></td>
    <td><% Velmarto33 %></td>
  </tr>
  <tr class=forumRowHighlight>
    <td>全站</td><td></td><td><% Velmarto34 %></td>
  </tr>
</table>
<br>
<div align="center"><% Velmarto36 %></div>
</body>
</html>

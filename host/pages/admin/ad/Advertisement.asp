<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>广告预览</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
a { color: #1f4f8f; text-decoration: none; }
</style>
</head>
<body>
<p align="center"><b>广告预览</b></p>
<div align="center"><% Velmarto7 %></div>
<p align="center"><a href="list.asp">返回广告列表</a></p>
<div align="center"><% Velmarto9 %></div>
</body>
</html>

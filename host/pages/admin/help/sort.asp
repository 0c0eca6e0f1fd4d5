<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>帮助信息类别</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.bodytitle { background: #e3ecf4; }
.forumRow, .Forumrow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
</style>
<script language="javascript">
// The delete changes data, so it is sent as a post of the form below, once confirmed.
function del_help_sort(id) {
  if (confirm("删除此类别将同时删除它的全部二级分类（帮助信息保留），确定要删除吗？")) {
    document.delform.id.value = id;
    document.delform.submit();
  }
}
</script>
</head>
<body>
<form name="delform" method="post" action="Admin_Class_Ok.asp?action=del_help_sort"><input type="hidden" name="id" value=""></form>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th colspan=3 class=tableHeaderText height=25>帮助信息类别 <a href="Admin_Class_Ok.asp?action=add_help_sort"><font color="#ffffff">添加类别</font></a></th>
  </tr>
<% Velmarto5 %>  <tr>
<% Velmarto6 %>
  </tr>
</table>
<div align="center"><% Velmarto8 %></div>
</body>
</html>
<% Velmarto1 %><% Velmarto2 %><% Velmarto4 %><% Velmarto5 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>一级类别排序</title>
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
function del_Qv_Class_1(id) {
  if (confirm('您确定要删除此类别吗?')) {
    var form = document.forms['delclass'];
    form.id.value = id;
    form.submit();
  }
}
</script>
</head>
<body>
<form name="delclass" method="post" action="Admin_class_ok.asp?action=del_Qv_Class_1"><input type="hidden" name="id" value=""></form>
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th colspan=3 class=tableHeaderText height=25>一级类别排序 <a href="Admin_class_ok.asp?action=add_Qv_Class_1"><font color="#ffffff">添加类别</font></a></th>
  </tr>
  <tr class=bodytitle>
    <td width="44%" height=25><b>类别名称</b></td>
    <td width="28%"><b>向上移动</b></td>
    <td width="28%"><b>向下移动</b></td>
  </tr>
  <tr>
<% Velmarto7 %>
</table>
<div align="center"><% Velmarto9 %></div>
</body>
</html>

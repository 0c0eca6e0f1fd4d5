<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>商业资讯模板风格管理（旧版：列表页与内容页）</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.forumRow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
.style1 { color: #ff6600; font-weight: bold; }
</style>
<script language="javascript">
// Grows or shrinks a text area of the form by num rows; the target is the text area's id or,
// failing that, its name in any letter case.
function admin_Size(num, objname) {
  var obj = document.getElementById(objname);
  if (!obj || obj.tagName.toLowerCase() != "textarea") {
    obj = null;
    var areas = document.getElementsByTagName("textarea");
    for (var k = 0; k < areas.length; k++) {
      if (areas[k].name.toLowerCase() == objname.toLowerCase()) { obj = areas[k]; break; }
    }
  }
  if (!obj) return;
  var rows = obj.rows + num;
  obj.rows = rows < 3 ? 3 : rows;
}
</script>
</head>
<body>
<% Velmarto7 %>
<% Velmarto9 %>
</body>
</html>

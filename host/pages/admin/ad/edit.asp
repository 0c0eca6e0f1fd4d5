<% Velmarto1 %><% Velmarto2 %><% Velmarto4 %><% Velmarto5 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>修改广告</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.forumRow { background: #ffffff; }
.forumRowHighlight { background: #f1f5f9; }
</style>
<script language="javascript">
// The name is required.
function chkinput() {
  var name = document.form.name;
  if (name.value.replace(/^\s+|\s+$/g, "") == "") { alert("请填写广告名称！"); name.focus(); return false; }
  return true;
}
// Kind 7 shows text, so its address becomes a text area; the other kinds take one address line.
function ChangeType(kind) {
  var src = document.form.ADSrc;
  if (!src) return;
  var area = String(kind) == "7";
  if (area == (src.tagName.toLowerCase() == "textarea")) return;
  var next = document.createElement(area ? "textarea" : "input");
  next.name = "ADSrc";
  if (area) { next.rows = 5; next.cols = 50; next.className = "input2"; }
  else { next.type = "text"; next.size = 50; next.className = "input1"; }
  next.value = src.value;
  src.parentNode.replaceChild(next, src);
  var upload = document.getElementById("pic_on");
  if (upload) upload.style.display = area ? "none" : "";
}
// Digits only in the size and limit boxes.
function Num() {
  var e = window.event;
  var key = e ? (e.charCode || e.keyCode) : 0;
  return key == 0 || (key >= 48 && key <= 57);
}
// The stop date is typed as year-month-day.
function calendar() {}
function openhelp(topic) {
  if (topic == "ext") alert("填写图片（GIF、JPG）或FLASH（SWF）文件的地址；可移动透明对话框填写要显示的文字，支持HTML语法。");
  if (topic == "stop") alert("显示次数、点击次数达到所填数字，或到了所填日期，广告停止投放；日期格式为 年-月-日。");
  return false;
}
</script>
</head>
<body>
<% Velmarto6 %>
<p align="center"><a href="list.asp">返回广告列表</a></p>
<div align="center"><% Velmarto8 %></div>
</body>
</html>

<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><% Velmarto6 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>添加广告</title>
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
// The name is required; sizes and limits are whole numbers.
function chkinput() {
  var f = document.addform;
  if (f.Name.value.replace(/^\s+|\s+$/g, "") == "") { alert("请填写广告名称！"); f.Name.focus(); return false; }
  var numbers = [f.ADWidth, f.ADHeight, f.ADStopViews, f.ADStopHits];
  for (var k = 0; k < numbers.length; k++) {
    if (!/^\d+$/.test(numbers[k].value)) { alert("规格和投放限制只能填写数字！"); numbers[k].focus(); return false; }
  }
  return true;
}
</script>
</head>
<body>
<form name="addform" method="post" action="add.asp" onSubmit="return chkinput()">
<table width="500" border="0" align="center" cellpadding="3" cellspacing="1" class="tableBorder">
  <tr align="center"><th colspan="2" class="tableHeaderText" height="25">添 加 广 告</th></tr>
  <tr>
    <td height="25" align="right" class="forumRow">广告名称：</td>
    <td width="80%" class="forumRow"><input name="Name" type="text" size="20" maxlength="20"> 不能重名</td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRowHighlight">广告类型：</td>
    <td class="forumRowHighlight"><select name="ADType" size="1">
      <option value="1" selected>固定版位显示</option>
      <option value="2">满屏浮动显示</option>
      <option value="3">上下浮动显示 - 右</option>
      <option value="4">上下浮动显示 - 左</option>
      <option value="5">全屏幕渐隐消失</option>
      <option value="6">普通网页对话框 </option>
      <option value="7">可移动透明对话框 </option>
      <option value="8">打开新窗口</option>
      <option value="9">弹出新窗口</option>
      <option value="10">对联式广告</option>
    </select></td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRow">广告地址：</td>
    <td class="forumRow"><textarea name="ADSrc" rows="3" cols="50"></textarea><br>图片或FLASH地址；可移动透明对话框请填写文字内容，支持HTML语法</td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRowHighlight">广告规格：</td>
    <td class="forumRowHighlight"><input name="ADWidth" type="text" size="15" maxlength="4" value="468"> × <input name="ADHeight" type="text" size="15" maxlength="4" value="60"></td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRow">链接地址：</td>
    <td class="forumRow"><input name="ADLink" type="text" size="50" maxlength="150" value="http://"></td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRowHighlight">提示文字：</td>
    <td class="forumRowHighlight"><input name="ADAlt" type="text" size="50" maxlength="50"></td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRow">投放限制：</td>
    <td class="forumRow"><input name="ADStopViews" type="text" size="10" maxlength="10" value="0"> · <input name="ADStopHits" type="text" size="10" maxlength="10" value="0"> · <input name="ADStopDate" type="text" size="18" maxlength="19" value="<% Velmarto7 %>-<% Velmarto8 %>-<% Velmarto9 %>"> 显示·点击·日期</td>
  </tr>
  <tr>
    <td height="25" align="right" class="forumRow">简单注释：</td>
    <td class="forumRow"><input name="ADNote" type="text" size="50" maxlength="100"> <span class="forumRowHighlight">广告简单说明，例如：“首页通栏一”</span></td>
  </tr>
  <tr bgcolor="c0c0c0">
    <td colspan="2" height="25" align="center" class="forumRow"><input type="submit" name="AddAD" value="添 加"></td>
  </tr>
</table>
</form>
<p align="center"><a href="list.asp">返回广告列表</a></p>
<div align="center"><% Velmarto11 %></div>
</body>
</html>

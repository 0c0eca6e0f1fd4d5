<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title><% Velmarto4 %> - 定时采集设置</title>
<style type="text/css">
body { margin: 8px; font-size: 12px; font-family: "宋体", sans-serif; background: #ffffff; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.tableBorder { background: #7e9eb7; }
.tableHeaderText { background: #3c6e9f; color: #ffffff; font-weight: bold; }
.title5 { background: #e3ecf4; }
.title6 { background: #f1f5f9; font-weight: bold; }
.alert { color: #cc0000; font-weight: bold; }
</style>
<script language="javascript">
// The start button: the polling page of this schedule in a window of its own.
function openwin() {
  window.open("Admin_ItemsetTiming.asp?action=GoTiming", "ItemTiming",
              "width=520,height=260,resizable=yes,scrollbars=yes");
}
</script>
</head>
<body>
<% Velmarto5 %><% Velmarto6 %>
</body>
</html>

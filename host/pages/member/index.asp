<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>会员中心 - 首页</title>
<style type="text/css">
body { margin: 0; font-size: 12px; font-family: "宋体", sans-serif; background: #f4f7fa; }
td, th, input, select, textarea { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.top { background: #3c6e9f; color: #ffffff; font-size: 14px; font-weight: bold; height: 36px; }
.box { width: 760px; margin: 12px auto; background: #ffffff; border: 1px solid #c5d5e4; }
.box th { background: #e3ecf4; text-align: left; padding: 6px 10px; font-size: 14px; }
.box td { padding: 5px 10px; border-top: 1px solid #eef2f6; }
.label { width: 120px; text-align: right; color: #333333; }
.req { color: #ff0000; }
.note { color: #888888; }
</style>
</head>
<body>
<table width="100%" border="0" cellspacing="0" cellpadding="0"><tr><td class="top">&nbsp;&nbsp;会员中心 &nbsp; <a href="/member/index.asp" style="color:#ffffff">返回会员中心首页</a></td></tr></table>
<table class="box" cellspacing="0" cellpadding="0">
<tr><th>会员中心</th></tr>
<tr><td><a href="tradeinfo/add_info.asp">发布商业信息</a> &nbsp; <a href="tradeinfo/add_info1.asp">发布商业信息（Zuv会员及已审核会员）</a></td></tr>
<tr><td><a href="productshow/add_product.asp">发布产品</a>（仅限Zuv会员）</td></tr>
<tr><td><a href="myexpo/add_post.asp">发布展会</a>（仅限Zuv会员）</td></tr>
<tr><td><a href="/login/logout.asp">退出登录</a></td></tr>
</table>
</body>
</html>

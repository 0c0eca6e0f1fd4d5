<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>会员中心 - 发布展会</title>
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
<form method="post" action="save_post.asp">
<table class="box" cellspacing="0" cellpadding="0">
<tr><th colspan="2">发布展会 <span class="note">（仅限Zuv会员）</span></th></tr>
<tr><td class="label"><span class="req">*</span> 展会名称：</td><td><input type="text" name="title" size="50"></td></tr>
<tr><td class="label"><span class="req">*</span> 举办国家：</td><td><select name="holdCountry"><option value="CN">中国大陆</option><option value="HK">香港</option><option value="MO">澳门</option><option value="TW">台湾</option><option value="QT">其他国家</option></select></td></tr>
<tr><td class="label"><span class="req">*</span> 开始日期：</td><td><input type="text" name="beginDate" size="12"> <span class="note">如 2009-5-12</span></td></tr>
<tr><td class="label"><span class="req">*</span> 结束日期：</td><td><input type="text" name="endDate" size="12"></td></tr>
<tr><td class="label"><span class="req">*</span> 报名截止：</td><td><input type="text" name="expireDate" size="12"></td></tr>
<tr><td class="label"><span class="req">*</span> 参展地(展馆)：</td><td><input type="text" name="place" size="40"></td></tr>
<tr><td class="label">批准单位：</td><td><input type="text" name="authorize" size="40"></td></tr>
<tr><td class="label"><span class="req">*</span> 主办单位：</td><td><input type="text" name="frontFor" size="40"></td></tr>
<tr><td class="label">承办单位：</td><td><input type="text" name="undertake" size="40"></td></tr>
<tr><td class="label">协办单位：</td><td><input type="text" name="aidance" size="40"></td></tr>
<tr><td class="label"><span class="req">*</span> 展会简介：</td><td><textarea name="brief" cols="70" rows="6"></textarea></td></tr>
<tr><td class="label"><span class="req">*</span> 参展范围：</td><td><textarea name="product" cols="70" rows="4"></textarea></td></tr>
<tr><td class="label">收费标准：</td><td><textarea name="charge" cols="70" rows="3"></textarea></td></tr>
<tr><td class="label">同期活动：</td><td><textarea name="activity" cols="70" rows="3"></textarea></td></tr>
<tr><td class="label"><span class="req">*</span> 联 系 人：</td><td><input type="text" name="linkman" size="20"></td></tr>
<tr><td class="label">联系单位：</td><td><input type="text" name="company" size="40"></td></tr>
<tr><td class="label">国　　家：</td><td><select name="country1"><option value="中国">中国</option><option value="其他">其他</option></select> 省份：<input type="text" name="province" size="10"> 城市：<input type="text" name="city" size="10"> <span class="note">选择中国时省份和城市必须填写</span></td></tr>
<tr><td class="label"><span class="req">*</span> 联系地址：</td><td><input type="text" name="address" size="50"></td></tr>
<tr><td class="label">邮政编码：</td><td><input type="text" name="zip" size="10"></td></tr>
<tr><td class="label"><span class="req">*</span> 固定电话：</td><td><input type="text" name="phone" size="20"></td></tr>
<tr><td class="label">传　　真：</td><td><input type="text" name="fax" size="20"></td></tr>
<tr><td class="label">手　　机：</td><td><input type="text" name="mobile" size="20"></td></tr>
<tr><td class="label">电子邮件：</td><td><input type="text" name="email" size="30"></td></tr>
<tr><td class="label">网　　址：</td><td><input type="text" name="homepage" size="40"></td></tr>
<tr><td class="label">验 证 码：</td><td><input type="text" name="Verifycode" size="6" maxlength="6"> <img src="/login/verifycode.asp" alt="验证码" align="absmiddle"> <span class="note">网站开启验证码时必须填写</span></td></tr>
<tr><td></td><td><input type="submit" value="发布展会"> <input type="reset" value="重新填写"></td></tr>
</table>
</form>
</body>
</html>

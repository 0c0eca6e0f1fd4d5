<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>会员中心 - 发布商业信息（Zuv会员）</title>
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
<form method="post" action="save_info1.asp">
<input type="hidden" name="InfoType" value="mm">
<table class="box" cellspacing="0" cellpadding="0">
<tr><th colspan="2">发布商业信息（Zuv会员）</th></tr>
<tr><td class="label"><span class="req">*</span> 信息类型：</td><td><label><input type="radio" name="p_z_Z_Type" value="卖" checked> 供应</label> <label><input type="radio" name="p_z_Z_Type" value="买"> 求购</label></td></tr>
<tr><td class="label"><span class="req">*</span> 信息标题：</td><td><input type="text" name="p_z_Z_Subject" size="50"></td></tr>
<tr><td class="label"><span class="req">*</span> 所属行业：</td><td>
<select name="p_z_Z_RootCategory" id="root">
<option value="1">机械设备</option>
<option value="2">电子电工</option>
<option value="3">纺织服装</option>
</select>
<select name="p_z_Z_CategoryId1" id="pair" onchange="document.getElementById('root').value=this.options[this.selectedIndex].getAttribute('data-root')">
<optgroup label="机械设备">
<option value="11,111" data-root="1">工程机械 &gt; 挖掘机</option>
<option value="11,112" data-root="1">工程机械 &gt; 起重机</option>
<option value="12,121" data-root="1">农业机械 &gt; 拖拉机</option>
</optgroup>
<optgroup label="电子电工">
<option value="21,211" data-root="2">电子元器件 &gt; 集成电路</option>
<option value="21,212" data-root="2">电子元器件 &gt; 电容器</option>
<option value="22,221" data-root="2">电工电气 &gt; 开关插座</option>
</optgroup>
<optgroup label="纺织服装">
<option value="31,311" data-root="3">服装 &gt; 男装</option>
<option value="32,321" data-root="3">纺织面料 &gt; 棉布</option>
</optgroup>
</select>
<span class="note">选择小类后大类自动对应</span></td></tr>
<tr><td class="label">关 键 字：</td><td><input type="text" name="p_z_Z_Keywords" size="40"> <span class="note">多个关键字用逗号分开</span></td></tr>
<tr><td class="label"><span class="req">*</span> 详细说明：</td><td><textarea name="p_z_Z_Details" cols="70" rows="10"></textarea></td></tr>
<tr><td class="label">有 效 期：</td><td><select name="p_z_Z_OfferExpire"><option value="10">10天</option><option value="30" selected>一个月</option><option value="90">三个月</option><option value="180">半年</option></select> <label><input type="checkbox" name="jinji" value="1"> 紧急信息（有效期3天）</label></td></tr>
<tr><td class="label">产品规格：</td><td><input type="text" name="Specifications" size="40"></td></tr>
<tr><td class="label">供求数量：</td><td><input type="text" name="Quantity" size="40"></td></tr>
<tr><td class="label">包装说明：</td><td><input type="text" name="Packaging" size="40"></td></tr>
<tr><td class="label">价格条款：</td><td><input type="text" name="PriceTerms" size="40"></td></tr>
<tr><td class="label">信息图片：</td><td><input type="text" name="p_z_Z_TmpPictureName" size="30"> <span class="note">已上传图片的文件名，如 p1.jpg</span></td></tr>
<tr><td class="label">缩 略 图：</td><td><input type="text" name="picture_summ" size="30"> <span class="note">文件名</span></td></tr>
<tr><td class="label">补充说明：</td><td><input type="text" name="more_info" size="50"></td></tr>
<tr><td class="label">接收反馈：</td><td><label><input type="checkbox" name="FeedbackFlag" value="1" checked> 允许买家给我留言</label></td></tr>
<tr><td class="label">验 证 码：</td><td><input type="text" name="Verifycode" size="6" maxlength="6"> <img src="/login/verifycode.asp" alt="验证码" align="absmiddle"> <span class="note">网站开启验证码时必须填写</span></td></tr>
<tr><td></td><td><input type="submit" value="发布信息"> <input type="reset" value="重新填写"></td></tr>
</table>
</form>
</body>
</html>

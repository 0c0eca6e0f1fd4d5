<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><% Velmarto5 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>添加展会</title>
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
</head>
<body>
<form name="expoform" method="post" action="postexpo.asp?action=add">
<table width="98%" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>
  <tr>
    <th colspan=2 class=tableHeaderText height=25>添加展会<% Velmarto6 %></th>
  </tr>
  <tr>
    <td width="20%" class=forumRowHighlight>审核状态：</td>
    <td class=forumRow><select name="sh">
      <option value="0" <% Velmarto7 %>>待审核</option>
      <option value="1" <% Velmarto8 %>>已审核</option>
    </select></td>
  </tr>
  <tr>
    <td colspan=2 class=forumRow><font color="#ff0000"><% Velmarto9 %></font></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>展会名称：</td>
    <td class=forumRow><input type="text" name="title" size="50" value="<% Velmarto10 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>举办国家：</td>
    <td class=forumRow><select name="holdCountry">
      <option value="">请选择</option>
      <option value="CN" <% Velmarto11 %>>中国大陆</option>
      <option value="HK" <% Velmarto12 %>>中国香港</option>
      <option value="MO" <% Velmarto13 %>>中国澳门</option>
      <option value="TW" <% Velmarto14 %>>中国台湾</option>
      <option value="QT" <% Velmarto15 %>>其他国家</option>
    </select> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>参展开始日期：</td>
    <td class=forumRow><input type="text" name="beginDate" size="40" value="<% Velmarto16 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>参展结束日期：</td>
    <td class=forumRow><input type="text" name="endDate" size="40" value="<% Velmarto17 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>报名截止日期：</td>
    <td class=forumRow><input type="text" name="expireDate" size="40" value="<% Velmarto18 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>参展地(展馆)：</td>
    <td class=forumRow><input type="text" name="place" size="40" value="<% Velmarto19 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>批准单位：</td>
    <td class=forumRow><input type="text" name="authorize" size="40" value="<% Velmarto20 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>主办单位：</td>
    <td class=forumRow><input type="text" name="frontFor" size="40" value="<% Velmarto21 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>承办单位：</td>
    <td class=forumRow><input type="text" name="undertake" size="40" value="<% Velmarto22 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>协办单位：</td>
    <td class=forumRow><input type="text" name="aidance" size="40" value="<% Velmarto23 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>展会简介：</td>
    <td class=forumRow><textarea name="brief" cols="60" rows="4"><% Velmarto24 %></textarea> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>参展范围：</td>
    <td class=forumRow><textarea name="product" cols="60" rows="4"><% Velmarto25 %></textarea> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>收费标准：</td>
    <td class=forumRow><textarea name="charge" cols="60" rows="4"><% Velmarto26 %></textarea></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>同期活动：</td>
    <td class=forumRow><textarea name="activity" cols="60" rows="4"><% Velmarto27 %></textarea></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>联系人：</td>
    <td class=forumRow><input type="text" name="linkman" size="40" value="<% Velmarto28 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>联系单位：</td>
    <td class=forumRow><input type="text" name="company" size="40" value="<% Velmarto29 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>国家：</td>
    <td class=forumRow><input type="text" name="country1" size="40" value="<% Velmarto30 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>省份或地级市：</td>
    <td class=forumRow><input type="text" name="province" size="40" value="<% Velmarto31 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>市、县：</td>
    <td class=forumRow><input type="text" name="city" size="40" value="<% Velmarto32 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>联系地址：</td>
    <td class=forumRow><input type="text" name="address" size="40" value="<% Velmarto33 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>邮政编码：</td>
    <td class=forumRow><input type="text" name="zip" size="40" value="<% Velmarto34 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>固定电话：</td>
    <td class=forumRow><input type="text" name="phone" size="40" value="<% Velmarto35 %>"> *</td>
  </tr>
  <tr>
    <td class=forumRowHighlight>传真：</td>
    <td class=forumRow><input type="text" name="fax" size="40" value="<% Velmarto36 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>手机：</td>
    <td class=forumRow><input type="text" name="mobile" size="40" value="<% Velmarto37 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>电子邮件：</td>
    <td class=forumRow><input type="text" name="email" size="40" value="<% Velmarto38 %>"></td>
  </tr>
  <tr>
    <td class=forumRowHighlight>网址：</td>
    <td class=forumRow><input type="text" name="homepage" size="40" value="<% Velmarto39 %>"></td>
  </tr>
  <tr>
    <td colspan=2 align=center class=forumRow><input type="submit" value="添 加"> <a href="expo.asp?pass=2">返回展会列表</a></td>
  </tr>
</table>
</form>
<div align="center"><% Velmarto41 %></div>
</body>
</html>
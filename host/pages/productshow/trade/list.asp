<% Velmarto1 %><% Velmarto2 %><% Velmarto3 %><!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>行业分类 - <%= Qv_Title %></title>
<style type="text/css">
body { margin: 0; font-size: 12px; font-family: "宋体", sans-serif; color: #333333; background: #f4f6f8; }
td { font-size: 12px; }
a { color: #1f4f8f; text-decoration: none; }
.page { width: 960px; margin: 0 auto; background: #ffffff; }
.top { height: 60px; background: #1f4f8f; color: #ffffff; }
.top a { color: #ffffff; font-size: 22px; font-weight: bold; }
.box { border: 1px solid #c9d6e3; margin: 12px; }
.boxhead { background: #e3ecf4; font-weight: bold; padding: 5px 8px; color: #1f4f8f; }
.foot { text-align: center; color: #888888; padding: 16px 0; border-top: 1px solid #dde3ea; }
</style>
</head>
<body>
<div class="page">
<table width="100%" border=0 cellspacing=0 cellpadding=0 class="top">
  <tr>
    <td style="padding-left:12px"><a href="<%= Qv_Web_Url %>"><%= Qv_Title %></a></td>
    <td align="right" style="padding-right:12px"><%= Qv_FormatDatedate %></td>
  </tr>
</table>
<div class="box">
  <div class="boxhead">网站数据</div>
  <table width="100%" border=0 cellspacing=0 cellpadding=6>
    <tr>
      <td>注册企业：<b><%= Qv_formatnumberUser %></b> 家</td>
      <td>供应信息：<b><%= Qv_formatnumbersale %></b> 条</td>
      <td>求购信息：<b><%= Qv_formatnumberbuy %></b> 条</td>
      <td>商机信息：<b><%= Qv_formatnumberall %></b> 条</td>
    </tr>
    <tr>
      <td>今日新增：<b><%= Qv_todayinfot %></b> 条</td>
      <td>近两日新增：<b><%= Qv_yesterdayinfo_all %></b> 条</td>
      <td>行业资讯：<b><%= Qv_zixun_all %></b> 篇（本周 <%= Qv_zixun_datetime %> 篇）</td>
      <td>行业分类：<b><%= Qv_sort_all %></b> 大类 <b><%= Qv_type_all %></b> 小类</td>
    </tr>
  </table>
</div>
<div class="box">
  <div class="boxhead">供应信息列表</div>
  <table width="100%" border=0 cellspacing=0 cellpadding=6>
    <tr><td width="90"><b>机械设备</b></td><td><a href="../offerlist/offerlist.asp?sortid=1&amp;typeid=11&amp;typeid2=111">挖掘机</a> &nbsp; <a href="../offerlist/offerlist.asp?sortid=1&amp;typeid=11&amp;typeid2=112">起重机</a> &nbsp; <a href="../offerlist/offerlist.asp?sortid=1&amp;typeid=12&amp;typeid2=121">拖拉机</a></td></tr>
    <tr><td width="90"><b>电子电工</b></td><td><a href="../offerlist/offerlist.asp?sortid=2&amp;typeid=21&amp;typeid2=211">集成电路</a> &nbsp; <a href="../offerlist/offerlist.asp?sortid=2&amp;typeid=21&amp;typeid2=212">电容器</a> &nbsp; <a href="../offerlist/offerlist.asp?sortid=2&amp;typeid=22&amp;typeid2=221">开关插座</a></td></tr>
    <tr><td width="90"><b>纺织服装</b></td><td><a href="../offerlist/offerlist.asp?sortid=3&amp;typeid=31&amp;typeid2=311">男装</a> &nbsp; <a href="../offerlist/offerlist.asp?sortid=3&amp;typeid=32&amp;typeid2=321">棉布</a></td></tr>
    <tr><td colspan="2"><a href="/">全部产品分类（网站首页）</a></td></tr>
  </table>
</div>
<div class="foot"><%= Qv_Title %> &nbsp; <%= Qv_Web_Url %></div>
</div>
</body>
</html>

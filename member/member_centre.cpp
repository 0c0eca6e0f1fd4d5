// The member-centre frame of the four save pages (member/member_centre.h).
//
// Every block here runs under the page's error convention: a failure writes one ErrorLog line
// under the block's name and the block returns; only the abort code leaves a block, and only
// right after the response was redirected or ended. Switches from the settings are compared as
// numbers through SwitchIs, so a switch that is not a number fails its block with one log line.
#include "member/member_centre.h"

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/fso/file_names.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::member {

namespace f = frame::f;

namespace {

using frame::kCrLf;

using frame::Write;

void WriteLine(std::string_view text) {
  Write(text);
  Write(kCrLf);
}

// "Empty" as the login check reads it: missing, Null or an empty text. A value that has no
// text form (an array, an object) is not empty.
bool IsBlankSessionValue(const Variant& v) {
  if (v.is_empty() || v.is_null()) return true;
  if (v.is_array() || v.is_object()) return false;
  return v.Text().empty();
}

// A posted decimal number: blanks around it, an optional sign, digits with an optional
// fraction. Hexadecimal, exponents and digit grouping are not codes.
bool IsPlainDecimal(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  s = s.substr(b, e - b);
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  bool digits = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Whether the posted code equals the session's code as a number. Only a session value that is
// a number (or numeric text) and a posted plain decimal that fits 16 bits can match.
bool CodeMatches(const Variant& posted_in, const Variant& session_in) {
  const Variant session = session_in.Value();
  switch (session.type()) {
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Double: break;
    case vb::VarType::String:
      if (!vb::IsNumeric(session)) return false;
      break;
    default: return false;  // no code in the session
  }
  const Variant posted = posted_in.Value();
  if (!posted.is_string() || !IsPlainDecimal(posted.as_string())) return false;
  const int16_t code = vb::CInt(posted);  // -32768..32767, halves to even; Overflow outside
  return static_cast<double>(code) == vb::CDbl(session);
}

// The verification code test: a conversion that fails (40000, say) is a wrong code.
bool CodeIsRight(const Variant& posted, const Variant& session) {
  bool right = false;
  frame::resume_next([&] { right = CodeMatches(posted, session); });
  return right;
}

// The page's connection, which every menu block needs open.
void RequireOpenConnection(PageObject& page) {
  auto conn = page[f::conn].As<ado::Connection>();
  if (conn->State() != ado::adStateOpen) {
    throw vb::ScriptError(ado::err::kConnectionUnusable,
                          "The connection cannot be used to perform this operation. It is either "
                          "closed or invalid in this context.");
  }
}

// One cell of an integrated system's member centre (menu blocks 3 to 5); the address is
// written after "href=" as the settings hold it.
void WriteCentreCell(PageObject& page, const frame::Field& url, std::string_view text) {
  WriteLine("<TD class=\"leftmenu2\"><img src=\"" + page[f::Web_url].Text() +
            "member/images/plus.gif\" border=\"0\"> <a href=" + page[url].Text() +
            " target=\"_blank\" class=\"linkstyle2\">" + std::string(text) + "</a></TD>");
}

// Session "id" as a number for a bound parameter; Empty when it is no number.
Variant SessionIdAsNumber() {
  const Variant id = frame::Session().Get("id").Value();
  switch (id.type()) {
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Double: return id;
    case vb::VarType::String:
      if (vb::IsNumeric(id)) return Variant(vb::CDbl(id));
      break;
    default: break;
  }
  return Variant();
}

constexpr std::string_view kMemberRowQuery = "select * from Qv_User where id=?";

// The member's Qv_User row, read as the flags block reads it.
std::shared_ptr<ado::Recordset> OpenMemberRow(PageObject& page, const Variant& id) {
  auto rs = std::make_shared<ado::Recordset>();
  rs->Open(Variant(kMemberRowQuery), page[f::conn], Variant(ado::adOpenKeyset), Variant(ado::adLockReadOnly),
           {id});
  return rs;
}

// The session names a member who no longer exists (deleted since the login): the member keys the
// login set go, and the page answers as it does for a visitor who has not logged in.
[[noreturn]] void EndLoginOfMissingMember() {
  frame::EndMemberLogin(frame::Session());
  RedirectAndAbort(kFrameLoginPage);
}

// The body of ChkPost: False until the test has completed.
void ChkPostBody(Variant& result) {
  result = Variant(false);
  const web::Request& req = frame::Request();
  result = Variant(RefererIsThisSite(req.ServerVariable("SERVER_NAME"), req.ServerVariable("HTTP_REFERER")));
}

}  // namespace

// ---- Blocks ----------------------------------------------------------------------------------

void MemberLoginCheck(PageObject& page) {
  if (NoMemberInSession()) RedirectAndAbort(kFrameLoginPage);
  // Without an open connection (the prologue failed, or the request guard refused it) nothing
  // on the page reaches the member's rows; the save tests the member again when it writes.
  auto conn = page[f::conn].TryAs<ado::Connection>();
  if (!conn || conn->State() != ado::adStateOpen) return;
  const Variant id = SessionIdAsNumber();
  if (id.is_empty()) EndLoginOfMissingMember();  // no number names a member
  if (page.has_field(mf::rs2)) {
    // A page with the flags block keeps the row for it, so the member is read once.
    auto rs = OpenMemberRow(page, id);
    page[mf::rs2] = Variant(rs);
    if (rs->Eof()) EndLoginOfMissingMember();
  } else if (conn->Execute("select id from Qv_User where id=?", {id})->Eof()) {
    EndLoginOfMissingMember();
  }
}

void VerifyCodeCheck(PageObject& page) {
  if (!SwitchIs(page[f::Info_yzm_off], 1)) return;
  const Variant posted = frame::Request().Item("Verifycode");
  const Variant expected = frame::Session().Get("SafeCode");
  if (!CodeIsRight(posted, expected)) AlertAndBack(kVerifyCodeAlert);
}

void NoCacheHeaders(PageObject& page) {
  web::Response& res = frame::Response();
  res.SetBuffer(true);
  res.SetExpiresAbsolute(vb::DateValue{vb::Now().serial - 1.0});
  res.SetExpires(0);
  res.SetCacheControl("no-cache");
}

void MemberFlagsLoad(PageObject& page) {
  const Variant id = MemberIdNumber();
  // The row the login check read for this member, or a new read.
  auto rs = page[mf::rs2].TryAs<ado::Recordset>();
  if (!rs || rs->State() != ado::adStateOpen || rs->Eof() || !vb::Equals((*rs)("id"), id)) {
    rs = OpenMemberRow(page, id);
    page[mf::rs2] = Variant(rs);
  }
  if (rs->Eof()) EndLoginOfMissingMember();
  page[mf::flag] = (*rs)("flag");
  page[mf::uflag] = (*rs)("uflag");
  page[mf::hybz] = (*rs)("hybz");
}

void PostOfferLink(PageObject& page) {
  WriteLine(IsFlaggedMember(page) ? "<a href=\"add_info1.asp\" class=\"linkstyle3\">发布商业信息</a>"
                                  : "<a href=\"add_info.asp\" class=\"linkstyle3\">发布商业信息</a>");
}

void ManageOffersLink(PageObject& page) {
  Write(IsFlaggedMember(page) ? "<a href=\"edit2.asp\" class=\"linkstyle2\">管理商业信息</a>"
                              : "<a href=\"edit.asp\" class=\"linkstyle2\">管理商业信息</a>");
}

void MemberMenu1(PageObject& page) {
  RequireOpenConnection(page);
  const bool bbs = SwitchIs(page[f::bbs_off], 0);
  const bool blog = SwitchIs(page[f::blog_off], 0);
  const bool news = SwitchIs(page[f::news_off], 0);
  if (!(bbs && blog && news)) return;
  WriteLine("<a href=\"" + page[f::Web_url].Text() +
            "member/modify/modify_pass.asp\" class=\"linkstyle2\">修改密码</a>");
  WriteLine("</TD>");
}

void MemberMenu2(PageObject& page) {
  RequireOpenConnection(page);
  const bool bbs = SwitchIs(page[f::bbs_off], 1);
  const bool blog = SwitchIs(page[f::blog_off], 1);
  const bool news = SwitchIs(page[f::news_off], 1);
  if (!(bbs || blog || news)) return;
  WriteLine("<a href=\"" + page[f::Web_url].Text() +
            "hlmanage/User_ModifyPWD.asp\" target=\"_blank\" class=\"linkstyle2\">修改密码</a>");
  WriteLine("</TD>");
}

void MemberMenu3(PageObject& page) {
  RequireOpenConnection(page);
  if (!SwitchIs(page[f::bbs_off], 1)) return;
  WriteCentreCell(page, f::bbsUrl, "进入论坛会员中心");
  WriteLine("</TR>");
  WriteLine("<TR>");
}

void MemberMenu4(PageObject& page) {
  RequireOpenConnection(page);
  if (!SwitchIs(page[f::blog_off], 1)) return;
  WriteCentreCell(page, f::blogUrl, "进入博客会员中心");
  WriteLine("</TR>");
  WriteLine("<TR>");
}

void MemberMenu5(PageObject& page) {
  RequireOpenConnection(page);
  if (!SwitchIs(page[f::news_off], 1)) return;
  WriteCentreCell(page, f::newsUrl, "进入资讯会员中心");
  WriteLine("</TR>");
}

void WriteSessionId(PageObject& page) { frame::Response().Write(frame::Session().Get("id")); }

void OfferPageClose(PageObject& page) {
  auto close_set = [&](const frame::Field& field) {
    if (auto rs = page[field].TryAs<ado::Recordset>(); rs && rs->State() == ado::adStateOpen) rs->Close();
  };
  close_set(mf::rs);
  close_set(mf::rs2);
  page[mf::rs] = Variant::Nothing();
  if (auto conn = page[f::conn].TryAs<ado::Connection>(); conn && conn->State() == ado::adStateOpen) {
    conn->Close();
  }
  page[f::conn] = Variant::Nothing();
}

// ---- ChkPost ---------------------------------------------------------------------------------

bool RefererIsThisSite(std::string_view server_name, std::string_view referer) {
  if (server_name.empty()) return false;
  const std::string lower = vb::LCase(referer);
  size_t start;
  if (lower.rfind("http://", 0) == 0) {
    start = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return false;
  }
  const size_t end = referer.find_first_of("/:?#", start);
  const std::string_view host =
      referer.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return host == server_name;
}

bool ChkPost(PageObject& page) {
  const Variant r = frame::RunHelper(page, "ChkPost", ChkPostBody);
  return r.type() == vb::VarType::Boolean && r.as_bool();
}

const frame::Helper kChkPost{
    "ChkPost", {}, [](PageObject&, frame::HelperArgs&, Variant& result) { ChkPostBody(result); }};

// ---- Pieces of the save blocks -----------------------------------------------------------------

bool SwitchIs(const Variant& value, int n) {
  Variant v = value.Value();
  if (v.is_empty()) return n == 0;
  return vb::CDbl(v) == static_cast<double>(n);  // "" and other text: Type mismatch
}

bool IsFlaggedMember(PageObject& page) {
  const Variant one(static_cast<int16_t>(1));
  for (const frame::Field* field : {&mf::flag, &mf::uflag, &mf::hybz}) {
    const Variant v = page[*field].Value();
    if (v.is_array() || v.is_object()) continue;
    if (vb::Equals(v, one)) return true;
  }
  return false;
}

bool NoMemberInSession() { return IsBlankSessionValue(frame::Session().Get("id").Value()); }

bool IsPaidMember() {
  const Variant v = frame::Session().Get("flag").Value();
  if (v.is_array() || v.is_object()) return false;
  return vb::Equals(v, Variant(static_cast<int16_t>(1)));
}

Variant Cleaned(PageObject& page, std::string_view key) {
  Variant value = frame::Request().Item(key);
  return frame::Replace_Text(page, value);
}

Variant CleanedForm(PageObject& page, std::string_view key) {
  Variant value = frame::PostedValue(key);
  return frame::Replace_Text(page, value);
}

Variant PictureName(const Variant& name, std::string_view fallback) {
  const Variant v = name.Value();
  if (v.is_string() && fso::IsPlainFileName(v.as_string())) return v;
  return Variant(fallback);
}

bool IsWholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n <= INT32_MAX;
}

Variant CleanedId(PageObject& page, std::string_view key) {
  Variant v = Cleaned(page, key);
  if (!IsWholeNumber(v.Text())) RedirectAndAbort(kMalformedPage);
  return v;
}

void ReadCategoryPair(PageObject& page) {
  const std::vector<std::string> parts = vb::Split(Cleaned(page, "p_z_Z_CategoryId1").Text(), ",");
  page[mf::CategoryId] = Variant(std::vector<Variant>(parts.begin(), parts.end()));
  // The parts are taken one after the other, so a value without a second part leaves typeid set.
  if (parts.empty()) throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
  page[mf::typeid_] = Variant(parts[0]);
  if (parts.size() < 2) throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
  page[mf::typeid_2] = Variant(parts[1]);
  if (!IsWholeNumber(parts[0]) || !IsWholeNumber(parts[1])) RedirectAndAbort(kMalformedPage);
}

Variant CleanedPicture(PageObject& page, std::string_view key, std::string_view fallback) {
  return PictureName(Cleaned(page, key), fallback);
}

Variant FeedbackFlagValue(PageObject& page) {
  return Variant(static_cast<int16_t>(Cleaned(page, "FeedbackFlag").Text().empty() ? 0 : 1));
}

Variant MemberIdNumber() {
  Variant id = SessionIdAsNumber();
  if (id.is_empty()) RedirectAndAbort(kMalformedPage);
  return id;
}

void RedirectAndAbort(std::string_view target) {
  frame::Response().Redirect(target);
  frame::RaiseAbort();
}

void AlertAndBack(std::string_view alert_line) {
  web::Response& res = frame::Response();
  res.Write(Variant(alert_line));
  res.Write(Variant(kAlertBack));
  res.End();
  frame::RaiseAbort();
}

void StoreForMember(PageObject& page, ado::Recordset& rs, const Variant& member_id) {
  const ado::ConnectionRef conn = rs.ActiveConnection();
  if (!conn) throw vb::ScriptError(ado::err::kObjectClosed);
  frame::StoreOrTell([&] {
    ado::Transaction transaction(*conn);  // rolled back unless committed below (a database that
                                          // only reads may refuse the start already)
    const bool pg = conn->Engine() == "PostgreSQL";
    if (conn->Execute(pg ? "select id from Qv_User where id=? for share" : "select id from Qv_User where id=?",
                      {member_id})
            ->Eof()) {
      rs.CancelUpdate();
      RedirectAndAbort(kSaveLoginPage);
    }
    rs.Update();
    transaction.Commit();
  });
  MarkStored(page);
}

void MarkStored(PageObject& page) { page[mf::post_stored] = Variant(true); }

bool WasStored(PageObject& page) {
  const Variant& v = page[mf::post_stored];
  return v.type() == vb::VarType::Boolean && v.as_bool();
}

}  // namespace qv::pages::member

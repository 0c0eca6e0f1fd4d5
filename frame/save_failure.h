// What a write that could not store its rows tells the user, and the one way pages run such a
// write: the store runs, and when it fails (the database refuses a row, the commit fails, the
// disk is full) the page writes the failure where it shows its result, and the error goes on to
// the calling method's ErrorLog line. The abort code passes through untouched. Stateless; it
// writes through the calling thread's PageContext.
#pragma once

#include <functional>
#include <string_view>

namespace qv::frame {

// What a save that could not store its rows tells the user.
inline constexpr std::string_view kSaveFailedText = "保存失败：信息未能保存，请稍后再试。";
// The same text on the pages that answer with alerts: the alert, then a step back in the
// browser, which shows the form again with what was typed.
inline constexpr std::string_view kSaveFailedAlert =
    "<script language='javascript'>alert('保存失败：信息未能保存，请稍后再试。');history.back();</script>";

// How a page tells a failed store.
struct SaveFailure {
  std::string_view text;  // written where the page shows its result
  bool end_response;      // the response ends after the text (the page shows nothing more)
};
// The text in the page, which goes on with its later blocks.
inline constexpr SaveFailure kToldInPage{kSaveFailedText, false};
// The alert and the step back, and the response ends.
inline constexpr SaveFailure kToldByAlert{kSaveFailedAlert, true};

// Runs `store`. When it raises anything but the abort code, writes `told` (ending the response
// when it says so) and raises the error on, so that the method's ErrorLog line records it.
// `store` is all-or-nothing by its own transaction (ado::Transaction); nothing is rolled back here.
void StoreOrTell(const std::function<void()>& store, const SaveFailure& told = kToldInPage);

// Writes `told` as StoreOrTell does for a failure the caller found itself.
void TellSaveFailed(const SaveFailure& told = kToldInPage);

}  // namespace qv::frame

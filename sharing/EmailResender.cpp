/*
 * Sends a batch of logged (address, photo) pairs again, one after another, and keeps a progress
 * log of text lines that a window reads back by index. Run walks the two parallel lists in step
 * and calls SendOne for each pair. SendOne prepares a temporary copy of the photo (a GIF goes as
 * is), fills the templates from the address and the photo's EXIF file-name tokens, sends through
 * SendMailRequest and appends a sent line to the share log. Cancel sets a flag that is checked
 * before each pair and again before each send. Lines and the flag share one mutex, and
 * onLinesChanged runs after every change with that mutex released.
 */
#include "sharing/EmailResender.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "camera/Camera.h"
#include "platform/win32/files.h"
#include "sharing/MailSender.h"
#include "sharing/ShareLogField.h"
#include "support/Exif.h"
#include "support/PasswordScrambler.h"
#include "support/TextTemplate.h"

// With extend, the text is added to the last line, so " message sent." finishes the "Sending to:
// ..." line. The callback runs after the guard is released, so a handler may call Lines() without
// locking the mutex a second time.
void EmailResender::AddLine(const CString& text, bool extend) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (extend && !m_lines.empty())
      m_lines.back() += text;
    else
      m_lines.push_back(text);
  }
  if (onLinesChanged) onLinesChanged();
}

std::vector<CString> EmailResender::Lines() const { return LinesFrom(0); }

// An index at or past the end gives an empty list, so a window that has shown every line gets
// nothing new. The copy is taken under the lock.
std::vector<CString> EmailResender::LinesFrom(size_t first) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (first >= m_lines.size()) return {};
  return std::vector<CString>(m_lines.begin() + static_cast<std::ptrdiff_t>(first), m_lines.end());
}

// Only the first call writes "Aborting..."; later calls return early. AddLine is called after the
// guard ends because it takes the same mutex.
void EmailResender::Cancel() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_cancel) return;
    m_cancel = true;
  }
  AddLine("Aborting...");
}

bool EmailResender::IsCancelled() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_cancel;
}

bool EmailResender::CheckSettings() {
  const EmailShareSettings& s = m_job.server;
  if (s.user.IsEmpty()) {
    AddLine("Error: email host username missing");
    return false;
  }
  if (UnscramblePassword(s.password).IsEmpty()) {
    AddLine("Error: email host password missing");
    return false;
  }
  if (s.host.IsEmpty()) {
    AddLine("Error: email host name missing");
    return false;
  }
  return true;
}

void EmailResender::Run() {
  // Pairs past the shorter list are never sent: with 3 addresses and 2 photos, 2 are sent and the
  // summary counts against 2.
  size_t total = std::min(m_job.addresses.size(), m_job.photos.size());
  for (size_t i = 0; i < total; ++i) {
    if (IsCancelled()) break;
    // After a failure the loop waits 250 ms before the next pair.
    if (SendOne(m_job.addresses[i], m_job.photos[i]))
      ++m_sent;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  AddLine("");
  CString summary;
  // A cancelled or partly failed run reports the count it reached, for example "2 of 5".
  if (static_cast<size_t>(m_sent.load()) == total)
    summary.Format("***** SUCCESS: All %d emails sent *****", m_sent.load());
  else
    summary.Format("***** ERROR: %d of %d emails sent *****", m_sent.load(), static_cast<int>(total));
  AddLine(summary);
}

bool EmailResender::SendOne(const CString& address, const CString& photo) {
  AddLine(photo);
  // An animated GIF goes as the file itself, as the sharing station sends it; the preparation
  // would make a still JPEG of it.
  CString extension = photo.Right(4);
  extension.MakeLower();
  const bool gif = extension == ".gif";
  // For a GIF, copy is the original path, so removeCopy must never delete it. That is why it
  // checks gif.
  CString copy = gif ? photo : MakeTemporaryCopyPath(photo, 0);
  CString error = gif ? (PathFileExistsA(photo) ? CString() : CString("Error reading image file:\n") + photo)
                      : PrepareSharedPhoto(photo, m_job.photo, copy);
  auto removeCopy = [&] {
    if (!gif) DeleteFileA(copy);
  };
  if (!error.IsEmpty()) {
    AddLine(error);
    removeCopy();
    return false;
  }
  bool sent = false;
  // A cancel that arrives after preparation skips the send, but the prepared copy is still
  // removed.
  if (!IsCancelled()) {
    AddLine("Sending to: " + address + "...");
    const EmailShareSettings& s = m_job.server;
    EmailShareInput input;
    input.recipient = address;
    // userData[0] holds the recipient, so the user-data placeholders of the templates can refer to
    // it.
    input.userData[0] = address;
    CString contentId = MakeContentId();
    Exif exif(photo);
    CMapStringToString tokens;
    {
      // The camera object lives only long enough to build the file-name tokens from the EXIF data.
      CCamera camera(nullptr);
      camera.BuildFileNameTokens(&exif, tokens);
    }
    // The e-mail placeholders are expanded first, then the camera's file-name tokens are applied
    // to that result.
    auto expand = [&](const CString& text, bool html) {
      CString out = ExpandEmailTemplate(text, input, contentId, html);
      ExpandTextTemplate(tokens, out);
      return out;
    };
    MailRequest request;
    request.host = s.host;
    request.port = s.port;
    request.ssl = s.ssl;
    request.user = s.user;
    request.password = UnscramblePassword(s.password);
    request.from = s.from;
    request.to = address;
    request.subject = expand(s.subject, false);
    request.text = expand(s.text, false);
    request.html = expand(s.html, true);
    request.attachment = copy;
    request.contentId = contentId;
    CString failure = SendMailRequest(request);
    if (failure.IsEmpty()) {
      AddLine(" message sent.", true);
      char stamp[32];
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      std::strftime(stamp, sizeof stamp, "%Y%m%d,%H%M%S,", &local);
      // The line records the original photo path, not the temporary copy, and the sent flag 1. The
      // log reader then matches this pair as sent and leaves it off the next resend list.
      AppendShareLog(s.logPath, CString(stamp) + EscapeLogField(address) + ",1," + EscapeLogField(photo) + "\n");
      sent = true;
    } else {
      // The server's reply gets a line of its own.
      int at = failure.Find("\nSMTP server response: ");
      if (at >= 0) {
        AddLine(failure.Left(at));
        AddLine("SMTP server response:");
        // 23 is the length of the marker "\nSMTP server response: ", so Mid skips it and keeps
        // only the reply.
        AddLine(failure.Mid(at + 23));
      } else {
        AddLine(failure);
      }
    }
  }
  removeCopy();
  return sent;
}

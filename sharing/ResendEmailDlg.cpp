/*
 * Lists the log's unsent e-mails in a resizable window and sends the chosen ones again through a
 * modal progress window. OnOK copies m_settings, fills it with the selected rows' addresses and
 * photos, runs CResendingEmailsDlg and then reloads the list from the log. The progress window
 * runs EmailResender on a worker thread, which posts WM_RESEND_LINES. ShowLines then copies new
 * lines into the list box on the window's thread and, once m_finished is set, joins the worker and
 * turns Cancel into Close.
 */
#include "sharing/ResendEmailDlg.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/mfc/ddx.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "platform/user/winmsg.h"
#include "sharing/SharingResource.h"

namespace {

// Posted by the resend worker whenever its lines changed.
constexpr UINT WM_RESEND_LINES = WM_APP + 256;

// The list's window: its smallest size and the placement of the list and its button row.
constexpr int kMinWidth = 480, kMinHeight = 320;
constexpr int kStartWidth = 720, kStartHeight = 400;
// Five buttons with six margins take 5 × 86 + 6 × 7 = 472 pixels.
constexpr int kMargin = 7, kButtonWidth = 86, kButtonHeight = 26;  // five fit in the smallest width

// Both constructors call this before their window is created, so the template is registered by the
// time DoModal needs it.
void RegisterTemplates() {
  using K = DlgItemKind;
  DlgTemplate list{IDD_RESEND_EMAIL,
                   "Unsent Emails",
                   {{IDC_RE_LIST, K::Report, nullptr},
                    {IDC_RE_SELECT_ALL, K::Button, "Select All"},
                    {IDC_RE_SELECT_NONE, K::Button, "Select None"},
                    {IDC_RE_SELECT_TODAY, K::Button, "Select Today's"},
                    {IDOK, K::DefButton, "Send"},
                    {IDCANCEL, K::Button, "Cancel"}},
                   WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX};
  list.manualLayout = true;  // the list follows the window (LayOut)
  AfxRegisterDialogTemplate(list);
  AfxRegisterDialogTemplate({IDD_RESENDING_EMAILS,
                             "Sending Emails",
                             {{IDC_RSE_PROGRESS, K::List, nullptr}, {IDCANCEL, K::DefButton, "Cancel"}}});
}

// The text is matched as a substring of each row's formatted time, so it must be written the way
// FormatLoggedDateTime writes the date. Ten characters and the terminator fit the 16 bytes.
CString Today() {
  char text[16];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y/%m/%d", &local);
  return text;
}

}  // namespace

CResendEmailDlg::CResendEmailDlg(CWnd* parent) : CDialog(IDD_RESEND_EMAIL, parent) { RegisterTemplates(); }

void CResendEmailDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_RE_LIST, m_list); }

// The window is resized to its starting size after the list is filled, and the layout is applied
// with the resulting client size.
BOOL CResendEmailDlg::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "Date/Time", LVCFMT_LEFT, 120);
  m_list.InsertColumn(1, "To", LVCFMT_LEFT, 150);
  m_list.InsertColumn(2, "Photo", LVCFMT_LEFT, 500);
  LoadList();
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, kStartWidth, kStartHeight, SWP_NOMOVE | SWP_NOZORDER);
  CRect client;
  GetClientRect(&client);
  LayOut(client.Width(), client.Height());
  return result;
}

// OnSize can arrive before DoDataExchange has attached the list, hence the handle check. With cy =
// 400, the buttons sit at 400 − 7 − 26 = 367 and the list is 367 − 14 = 353 high. The max(0, …)
// keeps the sizes non-negative in a tiny client area. Cancel sits at cx − 93 and Send at cx − 186.
void CResendEmailDlg::LayOut(int cx, int cy) {
  if (!m_list.m_hWnd) return;
  const int buttonTop = cy - kMargin - kButtonHeight;
  m_list.MoveWindow(kMargin, kMargin, std::max(0, cx - 2 * kMargin), std::max(0, buttonTop - 2 * kMargin));
  int left = kMargin;
  for (int id : {IDC_RE_SELECT_ALL, IDC_RE_SELECT_NONE, IDC_RE_SELECT_TODAY}) {
    if (CWnd* button = GetDlgItem(id)) button->MoveWindow(left, buttonTop, kButtonWidth, kButtonHeight);
    left += kButtonWidth + kMargin;
  }
  const int cancelLeft = cx - kMargin - kButtonWidth;
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->MoveWindow(cancelLeft, buttonTop, kButtonWidth, kButtonHeight);
  if (CWnd* send = GetDlgItem(IDOK))
    send->MoveWindow(cancelLeft - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
}

void CResendEmailDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  LayOut(cx, cy);
}

void CResendEmailDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  CRect client;
  GetClientRect(&client);
  LayOut(client.Width(), client.Height());
}

// The limits are on the whole window, frame included, not the client area.
void CResendEmailDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  CDialog::OnGetMinMaxInfo(info);
  info->ptMinTrackSize.x = kMinWidth;
  info->ptMinTrackSize.y = kMinHeight;
}

// Row i of the list is m_rows[i] because items are inserted in order. SelectTodays and OnOK index
// m_rows with list indexes on that basis.
void CResendEmailDlg::LoadList() {
  m_list.DeleteAllItems();
  m_rows = ReadUnsentEmails(m_settings.server.logPath);
  for (size_t i = 0; i < m_rows.size(); ++i) {
    int row = m_list.InsertItem(static_cast<int>(i), FormatLoggedDateTime(m_rows[i]));
    m_list.SetItemText(row, 1, m_rows[i].address);
    m_list.SetItemText(row, 2, m_rows[i].photo);
  }
}

void CResendEmailDlg::SelectTodays() {
  // The selection is cleared in one step and today's rows added in list order, so that a run of
  // them (a day's e-mails stand together in the log) stays one range of the list.
  m_list.SetItemState(-1, 0, LVIS_SELECTED);
  const CString today = Today();
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (FormatLoggedDateTime(m_rows[i]).Find(today) >= 0)
      m_list.SetItemState(static_cast<int>(i), LVIS_SELECTED, LVIS_SELECTED);
}

// An item index of -1 applies the state change to every item.
BOOL CResendEmailDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_RE_SELECT_ALL:
      m_list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);  // every row, one range
      return TRUE;
    case IDC_RE_SELECT_NONE:
      m_list.SetItemState(-1, 0, LVIS_SELECTED);
      return TRUE;
    case IDC_RE_SELECT_TODAY:
      SelectTodays();
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

// The window stays open after sending, so more rows can be chosen. An empty selection only shows
// the box.
void CResendEmailDlg::OnOK() {
  EmailResendJob job = m_settings;
  job.addresses.clear();
  job.photos.clear();
  const UINT selected = m_list.GetSelectedCount();
  job.addresses.reserve(selected);
  job.photos.reserve(selected);
  POSITION position = m_list.GetFirstSelectedItemPosition();
  while (position) {
    int index = m_list.GetNextSelectedItem(position);
    // An index outside m_rows is skipped rather than read.
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) continue;
    job.addresses.push_back(m_rows[index].address);
    job.photos.push_back(m_rows[index].photo);
  }
  if (job.addresses.empty()) {
    ::MessageBoxA(m_hWnd, "Please select the emails to send", "Tavorin", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  {
    // The block ends the progress window, whose destructor cancels and joins its worker, before
    // LoadList reads the log again.
    CResendingEmailsDlg progress(job, this);
    progress.DoModal();
  }
  LoadList();
}

CResendingEmailsDlg::CResendingEmailsDlg(const EmailResendJob& job, CWnd* parent)
    : CDialog(IDD_RESENDING_EMAILS, parent), m_resender(job) {
  RegisterTemplates();
}

// Cancel before join, so a still-running worker stops instead of blocking the destruction, and
// never outlives m_resender or this.
CResendingEmailsDlg::~CResendingEmailsDlg() {
  m_resender.Cancel();
  if (m_worker.joinable()) m_worker.join();
}

// If CheckSettings fails, no worker starts and the window opens already showing Close and the
// resender's lines.
BOOL CResendingEmailsDlg::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  HWND window = m_hWnd;
  // The handle is captured rather than this, and posting keeps list-box updates on the window's
  // thread.
  m_resender.onLinesChanged = [window] { ::PostMessageA(window, WM_RESEND_LINES, 0, 0); };
  if (!m_resender.CheckSettings()) {
    m_finished = true;
    m_closing = true;
    SetDlgItemText(IDCANCEL, "Close");
    ShowLines();
    return result;
  }
  // m_finished is set only after Run returns and a one-second pause. The post then lets ShowLines
  // join the thread.
  m_worker = std::thread([this, window] {
    m_resender.Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    m_finished = true;
    ::PostMessageA(window, WM_RESEND_LINES, 0, 0);
  });
  return result;
}

void CResendingEmailsDlg::ShowLines() {
  int shown = static_cast<int>(SendDlgItemMessage(IDC_RSE_PROGRESS, LB_GETCOUNT));
  // Only the lines not shown yet are fetched and added; the last shown line may have grown
  // (" message sent."), so it is fetched again and replaced.
  const size_t first = shown > 0 ? static_cast<size_t>(shown - 1) : 0;
  std::vector<CString> lines = m_resender.LinesFrom(first);
  if (shown > 0 && !lines.empty()) SendDlgItemMessage(IDC_RSE_PROGRESS, LB_DELETESTRING, first);
  for (const CString& line : lines) {
    LRESULT index = SendDlgItemMessage(IDC_RSE_PROGRESS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString()));
    SendDlgItemMessage(IDC_RSE_PROGRESS, LB_SETCURSEL, static_cast<WPARAM>(index));
  }
  if (m_finished && !m_closing) {
    if (m_worker.joinable()) m_worker.join();
    m_closing = true;
    SetDlgItemText(IDCANCEL, "Close");
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
  }
}

// The first press disables the button and asks the worker to stop. Only after ShowLines has turned
// it into Close does a press end the dialog.
void CResendingEmailsDlg::OnCancel() {
  if (m_closing) {
    CDialog::OnCancel();
    return;
  }
  GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
  m_resender.Cancel();
}

BOOL CResendingEmailsDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_RESEND_LINES) {
    ShowLines();
    return TRUE;
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

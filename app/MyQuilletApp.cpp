/*
 * Runs the application object's start and keeps the printer DEVMODE and DEVNAMES that print
 * workers share. InitInstance hands over to an already running instance, sets identity, locale and
 * registry key, registers the single-document template, clears stale private temp folders,
 * processes the shell command and shows the main window, and can arm a timer that closes it.
 * GetPrinterSettings and SetPrinterSettings both hold g_printerSettingsLock around m_hDevMode and
 * m_hDevNames, handing out and taking in copies so callers never keep the application's own
 * blocks.
 */
#include "app/MyQuilletApp.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/AboutDlg.h"
#include "app/MainFrm.h"
#include "app/MyQuilletDoc.h"
#include "app/MyQuilletView.h"
#include "app/Resource.h"
#include "app/SessionInstance.h"
#include "photobooth/AnimatedGif.h"
#include "photobooth/PhotoboothProcessingWorker.h"
#include "platform/user/appidentity.h"
#include "platform/win32/nls.h"
#include "platform/winspool/devmode.h"
#include "platform/winspool/winspool.h"
#include "support/ProgramGlobals.h"
#include "support/TempFolders.h"

namespace {

// Copies a whole global block into a new[] buffer.
BYTE* CopyGlobal(HGLOBAL block, DWORD& size) {
  size = static_cast<DWORD>(GlobalSize(block));
  // A zero-size block still yields a one-byte buffer, so the caller's delete[] always has
  // something to free while size reports 0.
  BYTE* copy = new BYTE[size ? size : 1];
  if (const void* data = GlobalLock(block)) {
    std::memcpy(copy, data, size);
    GlobalUnlock(block);
  }
  return copy;
}

HGLOBAL NewGlobal(const void* data, SIZE_T size) {
  // GHND makes the block movable and zero-filled, so it stays zeroed if the lock below fails.
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (!block) return nullptr;
  if (void* target = GlobalLock(block)) {
    std::memcpy(target, data, size);
    GlobalUnlock(block);
  }
  return block;
}

}  // namespace

CMyQuilletApp* GetMyQuilletApp() { return dynamic_cast<CMyQuilletApp*>(AfxGetApp()); }

bool NeedsCompatibilityRelaunch(DWORD majorVersion, DWORD minorVersion, bool layersKeyOpened,
                                const char* layerValue) {
  // Example: (6, 0, true, nullptr) gives true, (6, 0, true, "WINXPSP2") gives false, and any other
  // version, or an unopened key, gives false.
  if (majorVersion != 6 || minorVersion != 0 || !layersKeyOpened) return false;
  return !layerValue || std::strcmp(layerValue, "WINXPSP2") != 0;
}

// The base's lock pointer is the same lock the printer methods below take.
CMyQuilletApp::CMyQuilletApp() : CWinApp("Tavorin") { m_pPrinterLock = &g_printerSettingsLock; }

CMyQuilletApp::~CMyQuilletApp() = default;

BOOL CMyQuilletApp::InitInstance() {
  // A second start for the same session hands over to the running program.
  if (!ClaimSessionInstance(&m_exitCode)) return FALSE;
  // The identity, locale and registry key are set before the template creates any window.
  SetApplicationDesktopId(TAVORIN_APP_ID);
  SetTimeLocaleFromSystem();
  SetRegistryKey("Local AppWizard-Generated Applications");
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CMyQuilletDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CMyQuilletView)));
  CCommandLineInfo commandLine;
  // Parsed before the stale folders go, but used only by ProcessShellCommand below.
  ParseCommandLine(commandLine);
  // Guests' pictures a crashed run left in its private temporary folders go now.
  RemoveStalePrivateTempFolders(kClipFramesPrefix);
  RemoveStalePrivateTempFolders(kShareCopyPrefix);

  // The compatibility hand-over only ever applied to Windows 6.0, which this never is.
  if (IsWindows6_0() && NeedsCompatibilityRelaunch(6, 0, false, nullptr)) return TRUE;

  // Creates the document, frame and view through the template; m_pMainWnd exists only after this
  // succeeds.
  if (!ProcessShellCommand(commandLine)) return FALSE;
  m_pMainWnd->ShowWindow(m_nCmdShow);
  m_pMainWnd->UpdateWindow();

  // Scripts and start-up tests ask for a run of a given length.
  if (const char* quitAfter = std::getenv("TAVORIN_QUIT_AFTER_MS")) {
    // A non-numeric or non-positive value becomes a 1 ms timer, so the run still ends.
    int ms = std::atoi(quitAfter);
    ::SetTimer(nullptr, 0, static_cast<UINT>(ms > 0 ? ms : 1), [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
    });
  }
  return TRUE;
}

BOOL CMyQuilletApp::GetPrinterSettings(BYTE*& devMode, DWORD& devModeSize, BYTE*& devNames, DWORD& devNamesSize) {
  EnterCriticalSection(&g_printerSettingsLock);
  // The default printer is asked for only when either record is missing.
  if (!m_hDevMode || !m_hDevNames) GetPrinterDeviceDefaults(nullptr);
  if (!m_hDevMode || !m_hDevNames) {
    LeaveCriticalSection(&g_printerSettingsLock);
    return FALSE;
  }
  // The caller owns both new[] copies; on FALSE the outputs are left untouched.
  devMode = CopyGlobal(m_hDevMode, devModeSize);
  devNames = CopyGlobal(m_hDevNames, devNamesSize);
  LeaveCriticalSection(&g_printerSettingsLock);
  return TRUE;
}

BOOL CMyQuilletApp::SetPrinterSettings(const BYTE* devMode, DWORD devModeSize, const BYTE* devNames,
                                       DWORD devNamesSize) {
  // Arguments are checked before the lock is taken, so the early return holds no lock.
  if (!devMode || !devModeSize || !devNames || !devNamesSize) return FALSE;
  EnterCriticalSection(&g_printerSettingsLock);
  // GlobalFree returns NULL on success, so a non-null result means the old block could not be
  // freed and the call stops with FALSE.
  if (m_hDevMode && GlobalFree(m_hDevMode)) {
    LeaveCriticalSection(&g_printerSettingsLock);
    return FALSE;
  }
  m_hDevMode = nullptr;
  if (m_hDevNames && GlobalFree(m_hDevNames)) {
    LeaveCriticalSection(&g_printerSettingsLock);
    return FALSE;
  }
  m_hDevNames = nullptr;
  // If either allocation fails the result is FALSE, though the other copy may still be installed.
  m_hDevMode = NewGlobal(devMode, devModeSize);
  m_hDevNames = NewGlobal(devNames, devNamesSize);
  LeaveCriticalSection(&g_printerSettingsLock);
  return m_hDevMode && m_hDevNames;
}

void CMyQuilletApp::OnAppAbout() {
  // Runs modally until the dialog is closed.
  CAboutDlg about;
  about.DoModal();
}

// A window's own scroll bars: a bar with nothing to scroll goes and gives its room to the client
// area (WM_SIZE tells the window), one with something to scroll comes back; asked to stay, it
// stays disabled.
#include <gtest/gtest.h>

#include "platform/user/scrollbar.h"
#include "platform/user/window.h"
#include "platform/user/winmsg.h"
#include "testwindow.h"

namespace {

RECT Client(HWND hWnd) {
  RECT client{};
  GetClientRect(hWnd, &client);
  return client;
}

void SetRange(HWND hWnd, int bar, int last, UINT page, UINT extra = 0) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | extra, 0, last, page, 0, 0};
  SetScrollInfo(hWnd, bar, &info, TRUE);
}

TEST(ScrollBarTest, ABarWithNothingToScrollGivesItsRoomToTheClientArea) {
  TestWindow window(nullptr, WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL);
  MoveWindow(window.hwnd, 0, 0, 400, 300, TRUE);
  ShowWindow(window.hwnd, SW_SHOWNORMAL);
  SetRange(window.hwnd, SB_HORZ, 999, 200);
  SetRange(window.hwnd, SB_VERT, 999, 200);
  const RECT withBars = Client(window.hwnd);
  ASSERT_GT(withBars.right, 0);
  size_t sizes = window.Messages(WM_SIZE).size();

  // A picture that fits: both bars go, the client area takes their room and hears of it.
  SetRange(window.hwnd, SB_HORZ, 99, static_cast<UINT>(withBars.right));
  SetRange(window.hwnd, SB_VERT, 99, static_cast<UINT>(withBars.bottom));
  const RECT without = Client(window.hwnd);
  EXPECT_GT(without.right, withBars.right);
  EXPECT_GT(without.bottom, withBars.bottom);
  ASSERT_GT(window.Messages(WM_SIZE).size(), sizes);
  const RecordedMessage size = window.Messages(WM_SIZE).back();
  EXPECT_EQ(without.right, LOWORD(size.lParam));
  EXPECT_EQ(without.bottom, HIWORD(size.lParam));

  // As wide as the page exactly (the last pixel is nMax): still nothing to scroll.
  SetRange(window.hwnd, SB_HORZ, without.right - 1, static_cast<UINT>(without.right));
  EXPECT_EQ(without.right, Client(window.hwnd).right);
  // One pixel more: the bar comes back.
  SetRange(window.hwnd, SB_HORZ, without.right, static_cast<UINT>(without.right));
  EXPECT_LT(Client(window.hwnd).bottom, without.bottom);

  // Asked to stay when there is nothing to scroll, it stays, disabled.
  SetRange(window.hwnd, SB_VERT, 9, 100, SIF_DISABLENOSCROLL);
  EXPECT_LT(Client(window.hwnd).right, without.right);
}

}  // namespace

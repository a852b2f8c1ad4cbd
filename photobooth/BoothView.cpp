/*
 * Keeps the program's view for GetMainBoothView and SetMainBoothView.
 */
#include "photobooth/BoothView.h"

namespace {
BoothView* g_pMainBoothView = nullptr;
}  // namespace

BoothView* GetMainBoothView() { return g_pMainBoothView; }

void SetMainBoothView(BoothView* view) { g_pMainBoothView = view; }

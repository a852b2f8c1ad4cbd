// An application that keeps fixed printer records and counts what the dialogs ask of them.
#pragma once

#include <cstring>
#include <vector>

#include "config/AppPrinterSettings.h"
#include "platform/mfc/winapp.h"

class StandInApp : public CWinApp, public AppPrinterSettings {
 public:
  // Counts every call, failing ones included; without records it returns FALSE and leaves the
  // out-parameters untouched. Otherwise it hands out new[] copies the caller owns, e.g. sizes 4
  // and 2 for the defaults.
  BOOL GetPrinterSettings(BYTE*& devMode, DWORD& devModeSize, BYTE*& devNames, DWORD& devNamesSize) override {
    ++gets;
    if (!hasPrinter) return FALSE;
    devMode = Copy(mode, devModeSize);
    devNames = Copy(names, devNamesSize);
    return TRUE;
  }
  BOOL SetPrinterSettings(const BYTE* devMode, DWORD devModeSize, const BYTE* devNames, DWORD devNamesSize) override {
    // Null or zero-size records are refused and not recorded.
    if (!devMode || !devNames || !devModeSize || !devNamesSize) return FALSE;
    sets.push_back({std::vector<BYTE>(devMode, devMode + devModeSize), std::vector<BYTE>(devNames, devNames + devNamesSize)});
    return TRUE;
  }

  struct Records {
    std::vector<BYTE> mode, names;
  };
  bool hasPrinter = true;
  std::vector<BYTE> mode{1, 2, 3, 4}, names{5, 6};
  int gets = 0;
  // One entry per accepted SetPrinterSettings call, in call order.
  std::vector<Records> sets;

 private:
  static BYTE* Copy(const std::vector<BYTE>& bytes, DWORD& size) {
    size = static_cast<DWORD>(bytes.size());
    BYTE* copy = new BYTE[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
  }
};

extern StandInApp* g_pStandInApp;

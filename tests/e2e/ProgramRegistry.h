// The registry file of a test desktop, opened in the test process while a ProgramRegistry lives:
// values set before the program starts, and read after it has ended or saved them.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "tests/e2e/E2eProcess.h"

class ProgramRegistry {
 public:
  explicit ProgramRegistry(const TestDesktop& desktop)
      : m_previous(std::getenv("TAVORIN_REGISTRY") ? std::getenv("TAVORIN_REGISTRY") : "") {
    setenv("TAVORIN_REGISTRY", (desktop.Root() + "/config/registry.sqlite3").c_str(), 1);
    RegistryReopenForTest();
  }
  ~ProgramRegistry() {
    setenv("TAVORIN_REGISTRY", m_previous.c_str(), 1);
    RegistryReopenForTest();  // the program opens the file itself
  }
  ProgramRegistry(const ProgramRegistry&) = delete;
  ProgramRegistry& operator=(const ProgramRegistry&) = delete;

  /// `key` is below the program's own key ("" for the key itself, "Canon ...\\Settings").
  void Set(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Path(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
  }
  void SetDword(const std::string& key, const char* name, DWORD value) {
    Set(key, name, REG_DWORD, &value, sizeof value);
  }
  void SetText(const std::string& key, const char* name, const std::string& text) {
    Set(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }
  /// False when the value is missing or is no DWORD.
  bool GetDword(const std::string& key, const char* name, DWORD& value) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Path(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value;
    bool read = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof value;
    RegCloseKey(handle);
    return read;
  }
  /// The size of a value; 0 when it is absent.
  DWORD ValueSize(const std::string& key, const char* name) {
    HKEY handle = nullptr;
    DWORD type = 0, size = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Path(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    if (RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) size = 0;
    RegCloseKey(handle);
    return size;
  }

 private:
  static std::string Path(const std::string& key) { return "SOFTWARE\\MorvaneSystems\\Tavorin\\102\\" + key; }

  std::string m_previous;
};

// libgphoto2's settings file (~/.gphoto/settings) is the user's: libgphoto2 rewrites it whole
// from its memory whenever any setting is set, the program's values for its cameras included.
// This keeps the file as the user had it: taken when the program starts to change settings,
// put back after every rewrite, and kept in a file of the program's own meanwhile, so that a
// run that dies (SIGTERM with a hung camera, kill -9) is mended at the next start.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

namespace tavgp {

class UserSettingsFile {
 public:
  /// `path`: libgphoto2's file; `keptPath`: the program's copy of it while settings are changed.
  UserSettingsFile(std::string path, std::string keptPath);

  /// The file's and the copy's paths for this user ($HOME/.gphoto/settings and the program's
  /// configuration folder); empty paths without a home.
  static UserSettingsFile ForThisUser();

  /// A run that died left the copy: the file gets the user's contents back and the copy goes.
  /// Done before libgphoto2 first reads the file in this run.
  void RecoverDeadRun();

  /// Takes the file as it is now as the user's and keeps a copy of it, before libgphoto2 may
  /// rewrite it. A file that does not exist yet is created private (0600, in a folder of 0700),
  /// as libgphoto2 would create it readable by all. False when there is no home or the file
  /// cannot be read.
  bool Take();
  bool Taken() const { return m_taken; }

  /// The user's value of a libgphoto2 setting ("ptp2", "capturetarget"); none when absent.
  std::optional<std::string> UsersValue(const std::string& id, const std::string& key) const;

  /// After libgphoto2 may have rewritten the file: the user's contents again, plus the
  /// network cameras' identity libgphoto2 keeps there (a camera pairs with it). False when the
  /// file could not be written.
  bool PutBack();

  /// Puts back one last time and drops the copy: the program changes nothing any more.
  void Release();

 private:
  std::string Wanted(const std::string& now) const;
  bool WriteFile(const std::string& text);

  std::string m_path, m_keptPath;
  bool m_taken = false;
  std::optional<std::string> m_users;  // the user's contents; none: there was no file
};

/// Reads a whole small file; none when it is absent, unreadable or larger than the limit.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit);
/// Replaces a file through a temporary one and a rename; `mode` for a new file, an existing
/// one keeps its own. False on failure (the old file is then untouched).
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode);

}  // namespace tavgp

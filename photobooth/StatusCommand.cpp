/*
 * Runs a user-configured command each time the booth reports a status, passing the status as the
 * last argument. RunStatusCommand splits the line into a program and arguments, quotes any
 * argument containing a blank, and starts it without waiting through g_pfnStatusCommandSpawn. If
 * the start fails, a message box shows the errno text and every argument.
 */
#include "photobooth/StatusCommand.h"

#include <cerrno>
#include <string>
#include <vector>

#include "settings/SettingsStore.h"
#include "platform/user/messagebox.h"
#include "platform/win32/handle.h"
#include "platform/win32/process.h"

// A replaceable pointer to the spawn call; it defaults to _spawnvp.
intptr_t (*g_pfnStatusCommandSpawn)(int, const char*, const char* const*) = _spawnvp;

namespace {

void ShowError(CWnd* parent, const CString& text) { ::MessageBoxA(parent->m_hWnd, text, "Tavorin", MB_ICONERROR); }

// The spawn joins its arguments with blanks and splits them again: one with a blank is quoted.
std::string Quoted(const std::string& argument) {
  return argument.find(' ') == std::string::npos ? argument : "\"" + argument + "\"";
}

}  // namespace

void RunStatusCommand(CWnd* parent, const char* commandLine, const char* status) {
  // Does nothing when status commands are off, the line is empty, or there is no parent window for
  // errors.
  if (!g_bPhotoboothStatusCmdEnable || !commandLine || !*commandLine || !parent) return;
  CString line(commandLine);
  line.Trim();
  if (line.IsEmpty()) return;

  std::string program;
  CString rest;
  if (line[0] == '"') {
    int closing = line.Find('"', 1);
    // Also catches a missing quote (Find gives −1) and names of fewer than two characters: "\"ab\"
    // x" has its closing quote at 3, giving the program ab and the rest x.
    if (closing < 3) {
      ShowError(parent, "Invalid command line - no closing quotes:\n" + line);
      return;
    }
    program = line.Mid(1, closing - 1).GetString();
    rest = line.Mid(closing + 1);
  } else {
    CString lower = line;
    lower.MakeLower();
    // The program runs through the first .exe (or, failing that, .bat) after the first character.
    // "C:\t\n.exe -v" gives the program "C:\t\n.exe" and the rest " -v".
    int end = lower.Find(".exe", 1);
    if (end < 0) end = lower.Find(".bat", 1);
    if (end >= 0) {
      program = line.Left(end + 4).GetString();
      rest = line.Mid(end + 4);
    } else {
      // No program extension (the usual case here): the line splits as a command line does.
      rest = line;
    }
  }
  rest.Trim();
  std::vector<std::string> arguments = SplitCommandLine(rest.GetString());
  if (program.empty()) {
    // A line that yields no words starts nothing.
    if (arguments.empty()) return;
    program = arguments.front();
    arguments.erase(arguments.begin());
  }
  // The status is always the last argument; a null status is passed as an empty one.
  arguments.emplace_back(status ? status : "");

  std::vector<std::string> argv;
  argv.push_back(Quoted(program));
  for (const std::string& argument : arguments) argv.push_back(Quoted(argument));
  std::vector<const char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);

  errno = 0;
  intptr_t started = g_pfnStatusCommandSpawn(_P_NOWAIT, program.c_str(), pointers.data());
  if (started != -1) {
    // With _P_NOWAIT the result is a process handle, closed at once because the process is not
    // waited for.
    if (started != 0) CloseHandle(reinterpret_cast<HANDLE>(started));  // not waited for
    return;
  }
  CString text = "Error trying to run command:\n";
  switch (errno) {
    case ENOENT:
      text += "ENOENT: File or path not found\n";
      break;
    case E2BIG:
      text += "E2BIG: Argument list exceeds 1024 bytes\n";
      break;
    case ENOEXEC:
      text += "ENOEXEC: Specified file is not executable or has invalid executable-file format\n";
      break;
    case ENOMEM:
      text += "ENOMEM: Not enough memory is available to execute new process\n";
      break;
    default:
      break;
  }
  text += "cmd: " + CString(program.c_str()) + "\n";
  for (size_t i = 0; i < argv.size(); ++i) {
    CString argument;
    argument.Format("arg %d: %s\n", static_cast<int>(i), argv[i].c_str());
    text += argument;
  }
  ShowError(parent, text);
}

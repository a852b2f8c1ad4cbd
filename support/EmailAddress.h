// The plain syntax check of e-mail addresses typed by guests and set up by the operator.
#pragma once

#include <string_view>

/// True for text "@" domain, the domain holding a dot that neither starts nor ends it; outer spaces ignored.
bool IsValidEmailAddress(const char* text);
/// The same for text that may not end in a zero (a field of a log line); a zero inside ends it.
bool IsValidEmailAddress(std::string_view text);

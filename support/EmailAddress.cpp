/*
 * Accepts text, one '@' and a domain holding a dot, after trimming outer spaces; nothing else is
 * checked.
 */
#include "support/EmailAddress.h"

// A null pointer is checked as empty text, so it is rejected.
bool IsValidEmailAddress(const char* text) { return IsValidEmailAddress(std::string_view(text ? text : "")); }

bool IsValidEmailAddress(std::string_view address) {
  // Read as a C string would be: up to the first zero.
  address = address.substr(0, address.find('\0'));
  const size_t first = address.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  address = address.substr(first, address.find_last_not_of(' ') - first + 1);
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos) return false;
  const std::string_view domain = address.substr(at + 1);
  if (domain.empty() || domain.find('@') != std::string_view::npos) return false;
  const size_t dot = domain.find('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  return domain.back() != '.';
}

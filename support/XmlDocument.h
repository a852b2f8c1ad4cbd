// Reading XML files and buffers into XmlNode trees with expat.
#pragma once

#include <cstddef>

#include "support/XmlNode.h"

class XmlDocument {
 public:
  /// Returns the root of a document read whole, or NULL: a missing file, no element, or a
  /// document refused whole (damaged or cut text, an element left open, bytes that are not its
  /// encoding, a read error, memory). The caller owns the tree and frees it with
  /// XmlNode::Destroy and delete. A non-null `error` is emptied, then holds why a document that
  /// was there was refused; a file that cannot be opened leaves it empty. Files may declare
  /// UTF-8, ISO-8859-1, US-ASCII, UTF-16 or windows-1252.
  static XmlNode* LoadFile(const char* path, const char* encoding = nullptr, CString* error = nullptr);
  /// As LoadFile, for text in memory; the bytes stay the caller's.
  static XmlNode* LoadBuffer(const char* bytes, size_t length, const char* encoding = nullptr,
                             CString* error = nullptr);
};

/// Rearranges an XMP packet (root "x:xmpmeta") into one rdf:Description per namespace; other trees are left alone.
void XmpNormaliseTree(XmlNode* root);

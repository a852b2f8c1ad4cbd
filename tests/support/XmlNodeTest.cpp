/*
 * Checks XmlNode and XmlDocument. It covers how text and attribute values are escaped on the way
 * in and decoded by GetText, and how Serialize lays out a tree. It also covers how LoadBuffer and
 * LoadFile read UTF-8 and declared 8-bit encodings, refuse a damaged document whole with a reason,
 * and split XMP descriptions by namespace. Hand-built roots live on the stack and are released
 * with Destroy. Parsed roots are held in Tree, whose deleter calls Destroy and then deletes the
 * node. Many tests write a tree, read it back and require the second writing to equal the first.
 */
#include "support/XmlNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/XmlDocument.h"

namespace {

// Destroy releases what a node holds but not the node itself. Stack roots therefore only call
// Destroy, while heap roots returned by the loader also need the delete.
struct TreeDeleter {
  void operator()(XmlNode* node) const {
    node->Destroy();
    delete node;
  }
};
using Tree = std::unique_ptr<XmlNode, TreeDeleter>;

// A text the loader refuses gives an empty Tree, which the tests check with ASSERT_TRUE before
// using it.
Tree Parse(const std::string& text) { return Tree(XmlDocument::LoadBuffer(text.data(), text.size())); }

// Serializes from depth 0 into a CString and returns it as std::string for comparison.
std::string Write(const XmlNode& root) {
  CString out;
  root.Serialize(out, 0);
  return out.str();
}

// A folder under gtest's temp directory that is removed with its contents when the object goes out
// of scope.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "tavorin-xml-XXXXXX";
    m_path = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::string command = "rm -rf '" + m_path + "'";
    // Removal is skipped when mkdtemp failed and the path is empty.
    if (!m_path.empty()) (void)std::system(command.c_str());
  }
  // Writes content in binary mode so the bytes land unchanged, and returns the full path. Writing
  // the same name again replaces the file, which the chunk test relies on.
  std::string File(const char* name, const std::string& content) const {
    std::string path = m_path + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    return path;
  }

 private:
  std::string m_path;
};

}  // namespace

// AddElement stores the escaped form in m_text, and GetText decodes it. The "\r\n" pair is stored
// as one &#xA; and comes back as a lone "\r". Byte 0xE9 becomes &#xE9;, while 0xD7 is stored as it
// is.
TEST(XmlNodeTest, AddElementStoresEscapedTextAndGetTextDecodesIt) {
  XmlNode root(nullptr, "root");
  XmlNode* child = root.AddElement("a", "x<y & \"z\"\r\nnext");
  EXPECT_EQ(child->m_text, "x&lt;y &amp; \"z\"&#xA;next");
  EXPECT_EQ(child->GetText(), "x<y & \"z\"\rnext");
  XmlNode* accented = root.AddElement("b", "caf\xE9 \xD7");
  EXPECT_EQ(accented->m_text, "caf&#xE9; \xD7");
  EXPECT_EQ(accented->GetText(), "caf\xE9 \xD7");
  root.Destroy();
}

// The one-pass XmlEscapeText must match this chain of replacements, and the chain's order is the
// rule. "&" goes first so that later entities are not escaped again. "\r\n" is collapsed before
// the lone "\n" and "\r" so that a pair gives one &#xA;. Bytes 0xC0 to 0xFF, except 0xD7 and 0xF7,
// become references; quotes stay as they are.
TEST(XmlNodeTest, EscapingInOnePassEqualsTheReplacementsInTheirOrder) {
  auto replaced = [](CString text) {
    text.Replace("&", "&amp;");
    text.Replace("\r\n", "\r");
    text.Replace("\n", "\r");
    text.Replace("\r", "&#xA;");
    text.Replace("<", "&lt;");
    text.Replace(">", "&gt;");
    for (int c = 0xC0; c <= 0xFF; ++c) {
      if (c == 0xD7 || c == 0xF7) continue;
      char entity[8];
      std::snprintf(entity, sizeof entity, "&#x%02X;", c);
      text.Replace(CString(static_cast<char>(c), 1), entity);
    }
    return text;
  };
  std::string all;
  // Every byte from 1 to 255; 0 is left out because it would end the C string.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // The cases include mixed line-break runs, text that is already escaped (its "&" must be escaped
  // again), an empty string and the boundary bytes of the 0xC0 to 0xFF range.
  const std::string texts[] = {all, "\r\r\n\n\r", "&#xE9; &amp; <&>", "a\r\nb\nc\rd\n", "", "\xC0\xD7\xF7\xFF"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(std::string(XmlEscapeText(CString(text.c_str())).GetString()),
              std::string(replaced(CString(text.c_str())).GetString()));
  }
}

TEST(XmlNodeTest, WritesEightBitTextAsUtf8) {
  XmlNode root(nullptr, "r");
  root.AddElement("e", "\xE9");
  root.AddElement("euro", "\x80");
  root.AddElement("deg", "\xB0");
  // Bytes stored as references are written as references. Other high bytes are written as UTF-8,
  // three bytes for 0x80 and two for 0xB0.
  EXPECT_EQ(Write(root), "<r>\n<e>&#xE9;</e>\n<euro>\xE2\x82\xAC</euro>\n<deg>\xC2\xB0</deg>\n</r>\n");
  root.Destroy();
}

TEST(XmlNodeTest, SerializeIndentsFromTheSecondLevel) {
  XmlNode root(nullptr, "root");
  XmlNode* child = root.AddElement("child", nullptr);
  child->AddElement("grand", "t")->AddAttribute("id", "1");
  // The root and its direct children start at column 0, and grandchildren get two spaces. An
  // element with text stays on one line.
  EXPECT_EQ(Write(root), "<root>\n<child>\n  <grand id=\"1\">t</grand>\n</child>\n</root>\n");
  root.Destroy();
}

TEST(XmlNodeTest, NamelessHolderWritesOnlyItsChildren) {
  XmlNode root(nullptr, "root");
  XmlNode* holder = root.AddElement("", nullptr);
  holder->AddElement("a", "1");
  // An element with an empty name writes no tags of its own. Its children appear in its place at
  // their own depth, so <a> gets the two spaces of a grandchild.
  EXPECT_EQ(Write(root), "<root>\n  <a>1</a>\n</root>\n");
  root.Destroy();
}

// AddNumberElement writes a value as numerator/denominator. 0.5 gives 5/10, 1/3 gives
// 33333333/100000000, 0.00001 rounds to 0/1, and 3e9 is capped at 2147483647/1, the int maximum.
TEST(XmlNodeTest, AddNumberElementWritesRationals) {
  const struct {
    double value;
    const char* text;
  } rows[] = {{0.5, "5/10"},     {2, "2/1"},         {-1.25, "-125/100"}, {0, "0/1"},
              {2.5, "25/10"},    {32.032, "32032/1000"}, {1.001, "1001/1000"}, {-0.1, "-1/10"},
              {0.00001, "0/1"},  {1.0 / 3, "33333333/100000000"}, {25.123456789, "251234567/10000000"},
              {3e9, "2147483647/1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    XmlNode root(nullptr, "r");
    EXPECT_EQ(root.AddNumberElement("n", row.value)->GetText(), row.text);
    root.Destroy();
  }
}

TEST(XmlNodeTest, FindDescendantSearchesSiblingsBeforeChildren) {
  Tree tree = Parse("<r><a><x id=\"deep\"/></a><b><x id=\"later\"/></b><x id=\"sibling\"/></r>");
  ASSERT_TRUE(tree);
  // The search starts at <a> and meets its sibling <x> before looking inside <a> or <b>, so
  // siblings are searched before children.
  XmlNode* found = tree->m_firstChild->FindDescendant("x");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->FindAttribute("id")->m_value, "sibling");
  // A node whose own name matches is returned for itself.
  EXPECT_EQ(tree->FindDescendant("r"), tree.get());
  EXPECT_EQ(tree->FindDescendant("none"), nullptr);
  EXPECT_EQ(tree->FindChild("x")->FindAttribute("id")->m_value, "sibling");
  // FindChild compares names case-sensitively.
  EXPECT_EQ(tree->FindChild("X"), nullptr);
}

TEST(XmlNodeTest, FindChildWithAttributeSkipsChildrenWithoutIt) {
  Tree tree = Parse("<r><k a=\"1\"/><k b=\"2\"/></r>");
  ASSERT_TRUE(tree);
  // The first <k> lacks "b" and is passed over in favour of the second.
  XmlNode* found = tree->FindChildWithAttribute("k", "b");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->FindAttribute("b")->m_value, "2");
  EXPECT_EQ(tree->FindChildWithAttribute("k", "c"), nullptr);
  // A null attribute name finds nothing.
  EXPECT_EQ(tree->FindAttribute(nullptr), nullptr);
}

TEST(XmlNodeTest, AttributesKeepOrderAndDuplicates) {
  XmlNode node(nullptr, "n");
  node.AddAttribute("a", "1");
  node.AddAttribute("b", "2");
  node.AddAttribute("a", "3");
  // AddAttribute appends without checking for duplicates, and attributes are written in the order
  // they were added. The loader refuses such a document, as a row of the damaged-document table
  // shows.
  EXPECT_EQ(Write(node), "<n a=\"1\" b=\"2\" a=\"3\"></n>\n");
  node.Destroy();
}

TEST(XmlNodeTest, AttributeValuesAreEscapedAndComeBackUnchanged) {
  const char* values[] = {"say \"hi\"", "a & b", "<key>", "caf\xE9 \x80 \xC3\xA9", "tab\there\r\nline", "it's"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    XmlNode root(nullptr, "key");
    root.AddAttribute("label", value);
    std::string written = Write(root);
    root.Destroy();
    // The declaration makes the written bytes read as UTF-8. The value must come back byte for
    // byte, with "\r\n" intact, unlike element text.
    Tree read = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + written);
    ASSERT_TRUE(read) << written;
    ASSERT_TRUE(read->FindAttribute("label"));
    EXPECT_EQ(read->FindAttribute("label")->m_value, value);
    EXPECT_EQ(Write(*read), written);
  }
}

TEST(XmlNodeTest, TextSurvivesWriteReadWrite) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string texts[] = {"&amp; &lt; &#xE9; &#65; &quot;", "<![CDATA[x]]>", "line\r\nbreak\rand\nmore",
                               "\xC0\xFF\xD7\xF7\x80\x81\x9F", "  spaced  ", std::string(100000, 'x') + "\xE9"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    XmlNode root(nullptr, "root");
    root.AddElement("t", text.c_str());
    std::string first = Write(root);
    // The comparison uses the text as stored, not the input, because AddElement has already turned
    // line breaks into "\r".
    CString expected = root.m_firstChild->GetText();
    root.Destroy();
    Tree read = Parse(first);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->FindChild("t"));
    EXPECT_EQ(read->FindChild("t")->GetText(), expected);
    EXPECT_EQ(Write(*read), first);
    XmlNode again(nullptr, "root");
    // Building the tree again from the text read back must write exactly the first output.
    again.AddElement("t", read->FindChild("t")->GetText());
    EXPECT_EQ(Write(again), first);
    again.Destroy();
  }
  // Control characters other than tab and line breaks have no XML form; the file must still parse.
  XmlNode root(nullptr, "root");
  root.AddElement("t", all.c_str());
  Tree read = Parse(Write(root));
  root.Destroy();
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->FindChild("t"));
  // Only the last 64 bytes, 0xC0 to 0xFF, must survive; the control bytes earlier in the string
  // need not.
  EXPECT_EQ(read->FindChild("t")->GetText().Right(64), CString(all.substr(all.size() - 64)));
}

TEST(XmlNodeTest, ReadsUtf8AndTheEuroSign) {
  // The UTF-8 input is turned into 8-bit text. The byte-order-mark sequence at the start of the
  // attribute value is not kept, so the value is a single byte.
  Tree tree = Parse("<r a=\"\xEF\xBB\xBF\xC3\xA9\">\xC3\xA9\xE2\x82\xAC\xC2\xB0</r>");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetText(), "\xE9\x80\xB0");
  EXPECT_EQ(tree->FindAttribute("a")->m_value, "\xE9");
}

TEST(XmlNodeTest, LoadFileReadsEveryChunkBoundary) {
  TempFolder folder;
  // Sizes sit on both sides of multiples of 512, so tags and text cross the points where the file
  // is read in pieces.
  for (size_t size : {511u, 512u, 513u, 1023u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(size);
    std::string head = "<r><a>", tail = "</a><last>end</last></r>";
    // The body is sized so that the whole file is exactly size bytes.
    std::string body(size - head.size() - tail.size(), 'x');
    std::string path = folder.File("chunks.xml", head + body + tail);
    Tree tree(XmlDocument::LoadFile(path.c_str()));
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->FindChild("last"));
    EXPECT_EQ(tree->FindChild("last")->GetText(), "end");
    EXPECT_EQ(tree->FindChild("a")->GetText(), CString(body));
  }
  // A file that does not exist gives nullptr.
  EXPECT_EQ(XmlDocument::LoadFile((std::string(::testing::TempDir()) + "/no-such-tavorin.xml").c_str()), nullptr);
}

TEST(XmlNodeTest, ADamagedDocumentIsRefusedWholeAndSaysWhy) {
  const struct {
    std::string text;
    bool damaged;
  } rows[] = {
      {"<r><a>1</a><b>2</b><c>3</oops></r>", true},
      {"<r><a>1</a>", true},  // elements left open
      {"", true},
      {"not xml", true},
      {"<r a=\"1\" a=\"2\"/>", true},
      {"<r><a>&undefined;</a></r>", true},
      {"<r>\x01</r>", true},
      {"<r><a>&#x0;</a></r>", true},
      {"<r/><second/>", true},
      {"<r>caf\xE9</r>", true},  // a Windows-1252 byte where UTF-8 was declared (by default)
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3</r>", true},  // a sequence cut short
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xC3\xA9</r>", true},
      {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r>x</r>", true},  // an encoding not known here
      {"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;&c;</r>",
       false},
      {"<r><a>1</a><b>2</b></r>\n", false},
  };
  TempFolder folder;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // The error is preset, so a load that succeeds must clear it rather than leave it in place.
    CString error = "stale";
    Tree tree(XmlDocument::LoadBuffer(row.text.data(), row.text.size(), nullptr, &error));
    EXPECT_EQ(static_cast<bool>(tree), !row.damaged) << "nothing of a damaged document is given out";
    EXPECT_EQ(!error.IsEmpty(), row.damaged) << error.GetString();
    // The same bytes from a file say the same.
    error = "stale";
    // The same bytes go through LoadFile, which must agree with LoadBuffer on both the tree and
    // the error.
    Tree fromFile(XmlDocument::LoadFile(folder.File("damaged.xml", row.text).c_str(), nullptr, &error));
    EXPECT_EQ(static_cast<bool>(fromFile), !row.damaged);
    EXPECT_EQ(!error.IsEmpty(), row.damaged) << error.GetString();
  }
  // Elements left open, then bytes that are no UTF-8: once loaded, and written back as another tree.
  CString error;
  // A fixture that opens elements and then holds bytes that are not UTF-8 must be refused with a
  // message.
  EXPECT_EQ(XmlDocument::LoadFile(TAVORIN_FIXTURES_DIR "/xml-unclosed-then-not-utf8.xml", nullptr, &error), nullptr);
  EXPECT_FALSE(error.IsEmpty());
  // The message names expat's reason and line; a missing file is no damage.
  Tree cut(XmlDocument::LoadBuffer("<r>\n<a>\n", 9, nullptr, &error));
  EXPECT_FALSE(cut);
  EXPECT_NE(std::string(error).find("at line 3"), std::string::npos) << error.GetString();
  error = "stale";
  // A path that does not exist, next to a file that does; the loader returns nullptr and the
  // preset error is cleared.
  const std::string missing = folder.File("present.xml", "") + "-missing";
  EXPECT_EQ(XmlDocument::LoadFile(missing.c_str(), nullptr, &error), nullptr);
  EXPECT_TRUE(error.IsEmpty());
}

// Files keep loading as the program writes them (UTF-8, the 8-bit text as its code points, the
// euro sign as itself), and so do files that declare the Windows code page or ISO-8859-1.
TEST(XmlNodeTest, StoredEncodingsLoadToTheSameText) {
  const std::string eightBit = "caf\xE9 \x80 \x8A\x9F \xB0";  // é, €, Š, Ÿ, °
  XmlNode written(nullptr, "r");
  written.AddElement("t", eightBit.c_str());
  written.AddAttribute("a", eightBit.c_str());
  // The declaration names no encoding, so the loader's default applies to the bytes Write
  // produced.
  const std::string asWritten = "<?xml version=\"1.0\" ?>\n" + Write(written);
  written.Destroy();
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } rows[] = {
      {"as the program writes it", asWritten, eightBit},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"" + eightBit + "\"><t>" + eightBit + "</t></r>",
       eightBit},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"caf\xE9\"><t>caf\xE9</t></r>",
       "caf\xE9"},
      // Characters beyond the code page: the Windows-1252 ones take their byte, others '?'.
      {"UTF-8 beyond the code page", "<r a=\"\xE2\x80\x99\xC8\x89\"><t>\xE2\x80\x99\xC8\x89</t></r>", "\x92?"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Tree tree = Parse(row.text);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->FindChild("t"));
    EXPECT_EQ(tree->FindChild("t")->GetText(), CString(row.expected));
    ASSERT_TRUE(tree->FindAttribute("a"));
    // Attribute values go through the same decoding as element text and must equal the same 8-bit
    // string.
    EXPECT_EQ(tree->FindAttribute("a")->m_value, CString(row.expected));
    // What was loaded writes back and reads again to the same tree.
    const std::string first = Write(*tree);
    // The loaded tree, written and read again, must write identically, whichever encoding it came
    // from.
    Tree again = Parse(first);
    ASSERT_TRUE(again);
    EXPECT_EQ(Write(*again), first);
  }
}

TEST(XmlNodeTest, LongSiblingListsAreBuiltInOrder) {
  // 200,000 siblings: built by walking the list for each one, this took minutes.
  std::string text = "<r>";
  for (int i = 0; i < 200000; ++i) text += "<a/>";
  text += "<last/></r>";
  CString error;
  // 200,000 siblings plus <last>: appending must not walk the whole list for each new node.
  Tree tree(XmlDocument::LoadBuffer(text.data(), text.size(), nullptr, &error));
  ASSERT_TRUE(tree);
  EXPECT_TRUE(error.IsEmpty());
  int count = 0;
  XmlNode* last = nullptr;
  for (XmlNode* node = tree->m_firstChild; node; node = node->m_nextSibling, ++count) last = node;
  // All 200,000 <a> plus <last>, in document order, each with the root as parent.
  EXPECT_EQ(count, 200001);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->GetName(), "last");
  EXPECT_EQ(last->m_parent, tree.get());

  // Appending after the list was changed by hand still lands at its end.
  XmlNode holder(nullptr, "h");
  XmlNode* a = holder.AddElement("a", nullptr);
  XmlNode* b = holder.AddElement("b", nullptr);
  a->m_nextSibling = nullptr;  // a caller takes "b" out and says so
  // With both a's link and the holder's m_lastChild cleared by hand, AddElement still has to put c
  // after a, the list's real end.
  holder.m_lastChild = nullptr;
  XmlNode* c = holder.AddElement("c", nullptr);
  EXPECT_EQ(a->m_nextSibling, c);
  holder.Destroy();
  // b is no longer reachable from holder, so Destroy cannot free it and it is deleted here.
  delete b;
}

TEST(XmlNodeTest, XmpPacketOfManyNamespacesIsRearrangedInLinearTime) {
  // 100,000 namespaces, each with an attribute and an element: looking up the declaring
  // description by walking every description for each of them took hours.
  const int count = 100000;
  // One description declares 100,000 namespaces, each carrying one attribute.
  std::string text = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\"><rdf:Description rdf:about=\"uuid:7\"";
  for (int i = 0; i < count; ++i) text += " xmlns:p" + std::to_string(i) + "=\"u\"";
  for (int i = 0; i < count; ++i) text += " p" + std::to_string(i) + ":a=\"v" + std::to_string(i) + "\"";
  text += ">";
  // Child elements are added only for every 1000th namespace, 100 of them in all.
  for (int i = 0; i < count; i += 1000) text += "<p" + std::to_string(i) + ":e>t</p" + std::to_string(i) + ":e>";
  text += "</rdf:Description></rdf:RDF></x:xmpmeta>";
  Tree tree = Parse(text);
  ASSERT_TRUE(tree);
  XmlNode* rdf = tree->FindChild("rdf:RDF");
  ASSERT_TRUE(rdf);
  std::vector<XmlNode*> descriptions;
  for (XmlNode* d = rdf->m_firstChild; d; d = d->m_nextSibling) descriptions.push_back(d);
  // Each prefix declared on the description gets a description of its own; x and rdf are declared
  // higher up and add none.
  ASSERT_EQ(descriptions.size(), static_cast<size_t>(count));
  // The first keeps namespace 0 with its attribute turned element and its own element.
  XmlNode* first = descriptions[0];
  ASSERT_TRUE(first->FindAttribute("xmlns:p0"));
  EXPECT_FALSE(first->FindAttribute("p0:a"));
  ASSERT_TRUE(first->FindChild("p0:a"));
  EXPECT_EQ(first->FindChild("p0:a")->GetText(), "v0");
  EXPECT_TRUE(first->FindChild("p0:e"));
  // Each later namespace has a description of its own holding what is in it.
  XmlNode* later = descriptions[5000];
  ASSERT_TRUE(later->FindAttribute("xmlns:p5000"));
  // Each split-off description keeps the original's rdf:about.
  EXPECT_EQ(later->FindAttribute("rdf:about")->m_value, "uuid:7");
  ASSERT_TRUE(later->FindChild("p5000:a"));
  EXPECT_EQ(later->FindChild("p5000:a")->GetText(), "v5000");
  EXPECT_TRUE(later->FindChild("p5000:e"));
  // A namespace's element moves to that namespace's description and is gone from the first one.
  EXPECT_FALSE(first->FindChild("p5000:e"));
}

TEST(XmlNodeTest, XmpMovesKeepEveryListAppendable) {
  Tree tree = Parse(
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\">"
      "<rdf:Description rdf:about=\"uuid:1\" xmlns:dc=\"d\" xmlns:xmp=\"m\" xmp:Rating=\"3\">"
      "<xmp:Label>L</xmp:Label><dc:title>T</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>");
  ASSERT_TRUE(tree);
  XmlNode* rdf = tree->FindChild("rdf:RDF");
  ASSERT_TRUE(rdf);
  // After the split, each description's child list and attribute list must still take a new entry
  // at its end.
  for (XmlNode* description = rdf->m_firstChild; description; description = description->m_nextSibling) {
    XmlNode* added = description->AddElement("added", nullptr);
    description->AddAttribute("added", "1");
    // The tail is found by walking from the head, so any stale last-child record would show as a
    // mismatch.
    XmlNode* last = description->m_firstChild;
    while (last->m_nextSibling) last = last->m_nextSibling;
    EXPECT_EQ(last, added);
    XmlAttribute* attribute = description->m_attributes;
    while (attribute->m_next) attribute = attribute->m_next;
    EXPECT_EQ(attribute->m_name, "added");
  }
}

TEST(XmlNodeTest, BlankTextWrittenAsReferencesBesideAChildIsKept) {
  // Line breaks written as references are text even beside a child, so blank text with breaks
  // writes back the same; such a run once vanished on the second read.
  const struct {
    const char* text;
    const char* expected;
  } rows[] = {
      {"<r>&#xA;  &#xA;<a/></r>", "\r  \r"},
      {"<r><a/>&#32;</r>", ""},  // blanks beside a child are layout however written
      {"<r>\n  <a/>\n</r>", ""},  // the file's own layout
      {"<r>\n  \xC8\x8D<a/></r>", "\r  ?"},  // U+020D, which has no 8-bit form, is no line break
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    Tree tree = Parse(row.text);
    ASSERT_TRUE(tree);
    // Only the text run itself is checked here; the write and second read below must then agree
    // byte for byte.
    EXPECT_EQ(tree->GetText(), row.expected);
    CString first, second;
    tree->Serialize(first, 0);
    Tree again = Parse(first.str());
    ASSERT_TRUE(again);
    again->Serialize(second, 0);
    EXPECT_EQ(second, first);
  }
}

TEST(XmlNodeTest, DeepNestingIsFreedWithoutExhaustingTheStack) {
  std::string text;
  // 200,000 nested elements: loading, searching and freeing through the Tree deleter must all cope
  // with this depth.
  for (int i = 0; i < 200000; ++i) text += "<a>";
  for (int i = 0; i < 200000; ++i) text += "</a>";
  Tree tree = Parse(text);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->FindDescendant("b"), nullptr);
}

TEST(XmlNodeTest, XmpPacketsGetOneDescriptionPerNamespace) {
  Tree tree = Parse(
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\">"
      "<rdf:Description rdf:about=\"uuid:42\" xmlns:dc=\"d\" xmlns:xmp=\"m\" xmp:Rating=\"3\">"
      "<dc:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title><xmp:Label>L</xmp:Label>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>");
  ASSERT_TRUE(tree);
  XmlNode* rdf = tree->FindChild("rdf:RDF");
  ASSERT_TRUE(rdf);
  XmlNode* first = rdf->m_firstChild;
  ASSERT_TRUE(first && first->m_nextSibling);
  XmlNode* second = first->m_nextSibling;
  // dc stays in the first description with its dc:title, and xmp moves to the second.
  EXPECT_TRUE(first->FindAttribute("xmlns:dc"));
  EXPECT_FALSE(first->FindAttribute("xmlns:xmp"));
  EXPECT_EQ(second->FindAttribute("rdf:about")->m_value, "uuid:42");
  EXPECT_TRUE(second->FindAttribute("xmlns:xmp"));
  // The xmp:Rating attribute becomes an element holding "3" in the second description.
  EXPECT_EQ(second->FindChild("xmp:Rating")->GetText(), "3");
  EXPECT_TRUE(second->FindChild("xmp:Label"));
  EXPECT_FALSE(first->FindChild("xmp:Label"));
  EXPECT_TRUE(first->FindChild("dc:title"));
  EXPECT_FALSE(first->FindAttribute("xmp:Rating"));
}

TEST(XmlNodeTest, ParsedTreesWriteBackUnchanged) {
  XmlNode root(nullptr, "Tavorin");
  root.AddAttribute("version", "3.1");
  XmlNode* settings = root.AddElement("photobooth_settings", nullptr);
  settings->AddElement("photoboothCaption1Text", "Line one\r\nLine two\t");
  XmlNode* box = settings->AddElement("box", nullptr);
  // Covers AddIntElement with a negative value and AddNumberElement, which stores 2.5 as 25/10,
  // alongside an empty element.
  box->AddIntElement("left", -12);
  box->AddNumberElement("border", 2.5);
  settings->AddElement("empty", "");
  std::string first = Write(root);
  root.Destroy();
  Tree read = Parse(first);
  ASSERT_TRUE(read);
  EXPECT_EQ(Write(*read), first);
  // The CRLF in the caption reads back as "\r", and the trailing tab is kept.
  EXPECT_EQ(read->FindDescendant("photoboothCaption1Text")->GetText(), "Line one\rLine two\t");
  EXPECT_EQ(read->FindDescendant("border")->GetText(), "25/10");

}

// Runs of text beside child elements keep their blanks; white space alone there, and the line
// break with indentation the writer puts before a child, are layout.
TEST(XmlNodeTest, TextBesideChildElementsKeepsItsBlanks) {
  struct Row {
    const char* xml;
    const char* text;
  } rows[] = {
      {"<r>Hello <b>x</b>world</r>", "Hello world"},
      {"<r>Hello<b>x</b> world</r>", "Hello world"},
      {"<r>note \n  <a>1</a>\n  tail\t</r>", "note \r  tail\t"},  // a line break reads as CR
      {"<r>\n  <a>1</a>\n  <b>2</b>\n</r>", ""},
      {"<r>line&#xA;\n  <a>1</a></r>", "line\r"},
      {"<r> <a>1</a> </r>", ""},
      {"<t>  spaced  </t>", "  spaced  "},
      {"<t> </t>", " "},
  };
  // Each row's text must read the same and write identically after a second round trip.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.xml);
    Tree read = Parse(row.xml);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetText(), row.text);
    std::string first = Write(*read);
    Tree again = Parse(first);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetText(), read->GetText());
    EXPECT_EQ(Write(*again), first);
  }
}

// tkml::CTKMLParser: reads markup text (or hands compiled markup on) into a document.
//
// Text syntax in short: only the space separates words; tabs and carriage returns
// vanish; a line feed stays only directly after a word outside tags; a double quote
// starts a token that runs, escapes and all, to the next double quote; outside quotes
// a backslash takes the next byte literally. Inside a tag the first word is the type
// name, name=value sets a parameter and a bare word sets a flag ("true"). Outside tags
// the words of the last run before a child tag or the closing tag become the enclosing
// tag's "text" parameter. A closing tag must repeat the tag's type name exactly. The
// text form has no errors: whatever the rules make of the input is the tree.
#pragma once

#include <string>

namespace tkml {

class CTag;
class CTKMLDocument;

// What one nesting level of the text parser knows about the tag it is reading.
struct CTKMLParseState {
    bool m_bInTag = false;
    bool m_bOpening = true;
    bool m_bHasBody = true;
    std::string m_strTagName;
    std::string m_strAttribute;
    std::string m_strText;
    CTag* m_pCurrent = nullptr;
};

class CTKMLParser {
public:
    enum TokenKind {
        TOKEN_WORD = 0,
        TOKEN_ATTRIBUTE = 1,
        TOKEN_TAG_START = 2,
        TOKEN_TAG_END = 3,
        TOKEN_SLASH = 4,
    };

    explicit CTKMLParser(CTKMLDocument* document) : m_pDocument(document) {}
    CTKMLParser(const CTKMLParser&) = delete;
    CTKMLParser& operator=(const CTKMLParser&) = delete;

    // The bytes to read next; they must stay valid during Parse.
    void SetBuffer(const char* begin, const char* end);

    // Reads the buffer into the document under `parent` (null at the top level). Data
    // starting with "TKMC" goes to the compiled reader, whose result is returned; text
    // always gives true. Engine errors (compiled data, nesting beyond MAX_NESTING)
    // propagate after the tags this call created have been removed again.
    bool Parse(CTag* parent);
    // Handles one token of one level; false when it was the closing tag of `parent`.
    bool HandleToken(CTag* parent, const char* token, int kind, CTKMLParseState& state);

private:
    bool ParseText(CTag* parent);
    void RemoveCreatedTags(CTag* parent, bool hadRoot, std::size_t childCount);

    const char* m_pCursor = nullptr;
    const char* m_pEnd = nullptr;
    CTKMLDocument* m_pDocument;
    const char* m_pBegin = nullptr;
    // Nesting level of the text being read: the tags above it, counting the parent's
    // ancestors.
    int m_nLevel = 0;
};

} // namespace tkml

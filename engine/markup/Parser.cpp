// tkml::CTKMLParser: reads markup text (or hands compiled markup on) into a document.
#include "engine/markup/Parser.h"

#include "engine/error/Error.h"
#include "engine/markup/CompiledReader.h"
#include "engine/markup/Document.h"
#include "engine/markup/MarkupLimits.h"

#include <cstring>

namespace tkml {

// Turns a range of bytes into tags in one forward pass. Parse picks the compiled or the text
// reader and takes back new tags if either throws. ParseText cuts the bytes into tokens for
// HandleToken, which calls ParseText again for the body of a tag it has opened, so call depth
// follows nesting. The levels share the cursor and m_nLevel, while the pending token and the parse
// state belong to one level. SetBuffer comes first; without it there is nothing to read.
void CTKMLParser::SetBuffer(const char* begin, const char* end)
{
    m_pBegin = begin;
    m_pCursor = begin;
    m_pEnd = end;
}

bool CTKMLParser::Parse(CTag* parent)
{
    const bool hadRoot = m_pDocument->GetRoot() != nullptr;
    const std::size_t childCount = parent ? parent->GetChildren().size() : 0;
    const int baseLevel = parent ? parent->GetDepth() + 1 : 0;
    try {
        if (m_pCursor == m_pBegin && m_pEnd - m_pCursor >= 4 && std::memcmp(m_pCursor, "TKMC", 4) == 0) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(m_pCursor + 4);
            return ReadCompiledMarkup(*m_pDocument, data, static_cast<std::size_t>(m_pEnd - m_pCursor - 4), parent, baseLevel);
        }
        // Set on each call, because an exception leaves HandleToken before it can lower the level
        // again.
        m_nLevel = baseLevel;
        return ParseText(parent);
    } catch (...) {
        RemoveCreatedTags(parent, hadRoot, childCount);
        throw;
    }
}

// Takes back what a failed parse attached: the tags added under the parent, or the
// root it created or replaced.
void CTKMLParser::RemoveCreatedTags(CTag* parent, bool hadRoot, std::size_t childCount)
{
    if (!parent || !hadRoot)
        m_pDocument->ReleaseRoot();
    if (parent) {
        // Deleting a tag erases it from this list, so the loop ends at the old count with the
        // earlier children untouched.
        while (parent->GetChildren().size() > childCount)
            delete parent->GetChildren().back();
    }
}

bool CTKMLParser::ParseText(CTag* parent)
{
    CTKMLParseState state;
    std::string token;
    bool quoted = false;

    auto handWord = [&] {
        if (!token.empty()) {
            HandleToken(parent, token.c_str(), TOKEN_WORD, state);
            token.clear();
        }
    };

    while (m_pCursor < m_pEnd) {
        const char c = *m_pCursor;
        if (quoted) {
            if (c == '"') {
                // Passed on directly, since handWord skips empty tokens and x="" has to set x to
                // the empty text.
                HandleToken(parent, token.c_str(), TOKEN_WORD, state);
                token.clear();
                quoted = false;
            } else {
                token.push_back(c);
            }
        } else {
            switch (c) {
            case '\t':
            case '\r':
                break;
            case '\n':
                if (!state.m_bInTag && !token.empty())
                    token.push_back(c);
                break;
            case ' ':
                handWord();
                break;
            case '"':
                quoted = true;
                token.clear();
                break;
            case '/':
                // A slash ends an unquoted word, so body text 1/2 is kept as "1 2" and a value
                // with slashes in it needs quotes.
                handWord();
                HandleToken(parent, "", TOKEN_SLASH, state);
                break;
            case '<':
                handWord();
                HandleToken(parent, "", TOKEN_TAG_START, state);
                break;
            case '=':
                // The name must touch the equals sign: in "x =1" the space has already handed on x
                // as a flag, and 1 follows as a second flag.
                HandleToken(parent, token.c_str(), TOKEN_ATTRIBUTE, state);
                token.clear();
                break;
            case '>':
                handWord();
                // The closing tag of the parent ends this level; the cursor stays on
                // its '>' for the enclosing level to step over.
                if (!HandleToken(parent, "", TOKEN_TAG_END, state))
                    return true;
                break;
            case '\\':
                if (m_pEnd - m_pCursor > 1) {
                    ++m_pCursor;
                    token.push_back(*m_pCursor);
                }
                break;
            default:
                token.push_back(c);
                break;
            }
        }
        // A body read by a nested level may have stopped at the end of the data.
        if (m_pCursor < m_pEnd)
            ++m_pCursor;
    }
    // A token still pending here (unterminated quotes, a word at the very end) is
    // dropped: no tag or parameter comes from it.
    return true;
}

bool CTKMLParser::HandleToken(CTag* parent, const char* token, int kind, CTKMLParseState& state)
{
    switch (kind) {
    case TOKEN_WORD:
        if (state.m_strTagName.empty() && state.m_bInTag && state.m_bOpening) {
            // m_nLevel counts the tags above this one, so a tag at level 256 is made with m_nLevel
            // at 255 and the next one down raises.
            if (m_nLevel >= MAX_NESTING)
                qex::RaiseErrorF("Markup nesting exceeds %d levels.", MAX_NESTING);
            state.m_strTagName = token;
            // Without any prototype nothing is created, and the tag's attributes and
            // body have no tag to go to.
            state.m_pCurrent = m_pDocument->CreateTag(token, parent);
        } else if (state.m_strTagName.empty() && state.m_bInTag) {
            state.m_strTagName = token;
        } else if (!state.m_strAttribute.empty()) {
            if (state.m_bInTag) {
                if (state.m_pCurrent)
                    state.m_pCurrent->SetParameter(state.m_strAttribute.c_str(), CVariant(token, 0));
            } else if (parent) {
                state.m_strText.append(token).push_back(' ');
            }
            state.m_strAttribute.clear();
        } else if (state.m_bInTag) {
            if (state.m_pCurrent)
                state.m_pCurrent->SetParameter(token, CVariant("true", 0));
        } else if (parent) {
            state.m_strText.append(token).push_back(' ');
        }
        return true;

    case TOKEN_ATTRIBUTE:
        state.m_strAttribute = token;
        return true;

    case TOKEN_TAG_START:
        // Reached from child and closing tags alike. With "one" before a child and "two" after it
        // the text ends as "two"; with no words after the child it stays "one". The byte popped is
        // the space added after each word.
        if (parent && !state.m_strText.empty()) {
            state.m_strText.pop_back();
            parent->SetParameter("text", CVariant(state.m_strText.c_str(), 0));
        }
        state.m_bInTag = true;
        state.m_bOpening = true;
        state.m_bHasBody = true;
        state.m_strTagName.clear();
        state.m_strAttribute.clear();
        state.m_strText.clear();
        return true;

    case TOKEN_SLASH:
        // Before the type name a slash marks a closing tag; after it, a tag without a body.
        if (state.m_strTagName.empty())
            state.m_bOpening = false;
        else
            state.m_bHasBody = false;
        return true;

    case TOKEN_TAG_END: {
        state.m_strText.clear();
        state.m_bInTag = false;
        if (state.m_bOpening) {
            CTag* current = state.m_pCurrent;
            if (!current)
                return true;
            // The attributes have all been handled by now and the body is read only after OnOpen,
            // so these handlers run before any child from the body exists.
            m_pDocument->OnTagEvent(current, TAG_EVENT_PARAMETERS_DONE, 0, 0);
            current->OnOpen();
            m_pDocument->OnTagEvent(current, TAG_EVENT_OPENED, 0, 0);
            if (!state.m_bHasBody) {
                current->OnClose();
                m_pDocument->OnTagEvent(current, TAG_EVENT_CLOSED, 0, 0);
                return true;
            }
            // No tag is made at level MAX_NESTING, so this recursion stops there.
            ++m_pCursor;
            ++m_nLevel;
            ParseText(current);
            --m_nLevel;
            return true;
        }
        // Any other closing name is passed over and the level reads on. A parent whose closing tag
        // is missing ends with the data and gets no OnClose from here.
        if (parent && state.m_strTagName == parent->GetTypeName()) {
            parent->OnClose();
            m_pDocument->OnTagEvent(parent, TAG_EVENT_CLOSED, 0, 0);
            return false;
        }
        return true;
    }

    default:
        return false;
    }
}

} // namespace tkml

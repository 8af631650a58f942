#pragma once

// Texts shown to the player carry macros in braces: "{#zones.map}" is the word "zones.map" of the
// current dictionary, "{&name}" asks the caller's resolver, "{/...}" is a comment that disappears.
// An expansion is scanned again, so words may hold macros themselves. Expansion never fails.

#include <functional>
#include <string>

#include "engine/base/types.h"

namespace tev {

// Given a macro name; writes its text and answers whether it knew the name (the answer is not
// used: a name it leaves unwritten expands to nothing).
using MacroResolver = std::function<bool(const std::string& name, std::string& out)>;

// The macro prefixes by macro type: 0 "#" dictionary word, 1 "&" resolver, 2 "/" comment.
inline constexpr char16_t macro_prefixes[] = {u'#', u'&', u'/'};

// Expansions nested deeper than this (a word that holds itself) are left as written.
constexpr u32 max_macro_depth = 256;
// Expansions per text, and code units they may add, before the rest is left as written: a word
// holding itself twice would otherwise double the text at every level.
constexpr u32 max_macro_expansions = 65536;
constexpr u32 max_macro_growth = 4u << 20;

// The input (UTF-8) widened, with its macros expanded. A "{" that opens no macro and a macro
// never closed stay as they are; a missing word shows its key. Where a limit above stops the
// expansion, the macros left stay as written and the reason is logged once per text. A resolver
// that throws is logged and expands to nothing.
void preprocess_text(const std::string& input, std::u16string& output, const MacroResolver& resolver = {});

} // namespace tev
